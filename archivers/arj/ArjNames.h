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

// A member or file name as a pattern that matches that name only: a backslash before each of
// \ * ? [ ] and before a leading "!".
BString ArjExactName(const char* name);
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

#endif
