// How names reach arj on its command line. arj reads every name as a pattern, with a backslash
// as its escape; it takes a name beginning with "!" for a list file (even after "--"); and a
// name without "-p" matches in every folder. Members named on a command line therefore go
// after "-p" and "--", escaped.
#ifndef _ARJ_NAMES_H
#define _ARJ_NAMES_H

#include <Message.h>
#include <String.h>

#include <string>
#include <vector>

// A member or file name as a pattern that matches that name only. arj matches only a path's
// last part as a pattern and takes its folders as they stand (it finds no "w\[1\]/in", and
// "w[1]/in" is that very member): a backslash before each of \ * ? [ ] of the last part, and
// before a leading "!".
BString ArjExactName(const char* name);
// Whether arj, given ArjExactName(name) after "-p" and "--", finds that member. arj reads an empty
// name or one ending in "/" as every member of the archive's top folder, and finds a path with
// folders that begins with "!" neither as it stands (a list file) nor guarded ("\!top/in",
// "./!top/in").
bool ArjCanNameExactly(const char* name);

// A file on disk as an operand of arj's add: as ArjExactName, but a path with folders that
// begins with "!" gets "./" before it (arj finds no "\!top/in").
BString ArjFileOperand(const char* path);
// The same in the set form arj also reads ("[*]"), a backslash still doubled.
BString ArjExactNameSet(const char* name);

// The archive as arj's operand. arj adds ".arj" to a name without an extension and drops a
// final "." from one, so such a name gets a "." more: "notes" is passed "notes.", "odd." as
// "odd..".
BString ArjArchiveOperand(const char* path);

// The files to hand arj for the "path" strings of an add: each file as it is; each folder
// as the files inside it (with recurse, also those of its subfolders), never the folder itself,
// so that arj adds exactly what was asked. Paths are relative to folder (null: the working
// directory). A path that does not exist stays, for arj to report.
std::vector<std::string> FilesToAdd(const BMessage* files, const char* folder, bool recurse);

// The same files as arj's operands. arj reads a folder once for every name it is given (3,000
// names of one folder cost it 3 s, "FOLDER/*" 0.2 s), so all the files of a folder go as one
// pattern, which matches every file in it, hidden ones too, and no subfolder. expanded
// receives every file, as FilesToAdd gives them.
std::vector<BString> ArjAddOperands(const BMessage* files, const char* folder, bool recurse,
	std::vector<std::string>& expanded);

#endif
