// Symbolic links that already stand in an extraction's destination. A tool that writes a member
// "sub/b.bin" where the destination holds "sub -> /elsewhere" writes through the link, out of
// the destination; a link where a file goes is replaced by the tools, not written through.
#ifndef _LINKED_FOLDERS_H
#define _LINKED_FOLDERS_H

#include <SupportDefs.h>

#include <set>
#include <string>
#include <vector>

class Archiver;
class BList;
class BMessage;

// Whether a folder on the way to path in destination (destination/a, destination/a/b for a
// member a/b/c; also destination/a/b/c itself for a folder member a/b/c/) is a symbolic link
// that leads out of the destination.
bool LeadsThroughLink(const std::string& destination, const std::string& path);

// Whether the folder holds no entry at all (so no link either); false when it cannot be read.
bool HoldsNothing(const std::string& folder);

// Whether any of the folders (member folders, without their trailing "/") leads out so.
bool AnyThroughLink(const std::string& destination, const std::set<std::string>& folders);

// The folders the members lie in (and the folder members themselves), without trailing "/".
std::set<std::string> MemberFolders(const std::vector<std::string>& members);

// The members among paths that LeadsThroughLink refuses, asked of each member folder once.
std::vector<std::string> MembersThroughLinks(const std::string& destination,
	const std::vector<std::string>& paths);

// The paths of the listed entries (ArchiveEntry) of an add-on's listing.
std::vector<std::string> ListedPaths(const BList& entries);

// The text naming members refused for leading out of the destination, a line each, after the
// tool's name ("arj: not extracted, ...").
std::string RefusedThroughLinkText(const char* tool, const std::vector<std::string>& refused);

// An extraction's check before its tool runs: the members that would be written through a link
// leading out of destination go to refused: of the request's names, or of the listed entries
// for a whole extraction (request null). A request is narrowed to the other names, in
// narrowed, and request then points at it. False when every member asked for is refused.
bool RefuseMembersThroughLinks(const std::string& destination, BMessage*& request,
	BMessage& narrowed, const BList& listed, std::vector<std::string>& refused);

// The result of an extraction that left refused members out: their names go to the
// archiver's error text, and a success becomes RESULT_ERRORS_FOUND.
int32 ReportRefusedMembers(Archiver& archiver, const char* tool,
	const std::vector<std::string>& refused, int32 result);

#endif
