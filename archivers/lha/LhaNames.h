// Member and file names as lha takes them. jlha matches a member name given on its command
// line literally and stores each name in Latin-1, turning any other character into "?"
// (and, in a level 0 header, a backslash into "/");
// lhasa reads "*" and "?" as wildcards and has no escape. Neither takes a folder's name for
// the members below it.
#ifndef _LHA_NAMES_H
#define _LHA_NAMES_H

#include <List.h>
#include <String.h>

class ArchiveEntry;

#include <string>
#include <vector>

// A name (UTF-8) that jlha stores as it is: every character is one of Latin-1.
bool IsLatin1Name(const char* name);

// The paths below folder (itself included) that jlha would store under another name: path as
// given, and everything below it when it is a folder. Links are not followed. With level0
// (header level 0, a DOS header) a backslash also changes: jlha stores it as "/".
void FindRenamedPaths(const char* folder, const char* path, bool level0,
	std::vector<std::string>& renamed);

// What a requested name stands for among the listed entries (ArchiveEntry*), as listed names:
// the member of that name; for a folder (named with or without its "/"), every member below
// it, and with folderEntries also the folder entries. Where no listed name matches, the names
// are compared without a leading "/", "./" or "../" ("a" finds "./a"). A name that stands for
// nothing goes to missing.
void ExpandRequestedName(const BList& entries, const std::string& name, bool folderEntries,
	std::vector<std::string>& members, std::vector<std::string>& missing);

// A listed member that is a file: neither flagged a folder nor named with a "/" at its end.
bool IsFileEntry(const ArchiveEntry* entry);

// A listed member that is a symbolic link: lhasa lists one as a file of the folders' method.
bool IsLinkEntry(const ArchiveEntry* entry);

// A member's name as both programs write it to disk: without leading "/", "./" and "../",
// which they strip or refuse.
std::string MemberKey(const char* name);

// Whether lhasa, reading name as a pattern, would also take a member other than name, of
// the names it knows them by.
bool PatternCatchesOthers(const std::vector<std::string>& names, const std::string& name);

// Whether lhasa's form of a name (each byte beyond ASCII, each control character, printed as
// "?") fits the stored bytes.
bool SameStoredName(const std::string& lhasa, const std::string& stored);

// Whether jlha's listing (writer) names the members lhasa's does (reader, the names as lhasa
// printed them), in its order: lhasa prints "?" for each byte beyond ASCII and each control
// character, jlha each byte beyond ASCII as the Latin-1 character of that value; the archive's
// top folder ("./"), which lhasa does not list, is left out. problems says what differs.
bool SameMembers(const std::vector<std::string>& reader, const BList& writer,
	BString& problems);

#endif
