/*
 * Finds the members an extraction would write through a symbolic link that leads out of its
 * destination. RefuseMembersThroughLinks comes before the tool runs: it reduces the member names
 * to their folders, walks each folder's path below the destination, and puts the members behind an
 * outward link into refused. ReportRefusedMembers comes afterwards with that same list and adjusts
 * the result. The answer describes the disk at the time of the check.
 */
#include "LinkedFolders.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "Requests.h"
#include "ToolRun.h"

#include <Archiver.h>
#include <List.h>

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// The character after the match must be a slash or the end: with resolved /a/b, the target /a/b/c
// is inside but /a/bc is not.
bool inside(const std::string& resolved, const std::string& target)
{
	return target.compare(0, resolved.size(), resolved) == 0
		&& (target.size() == resolved.size() || target[resolved.size()] == '/');
}

}	// namespace

bool LeadsThroughLink(const std::string& destination, const std::string& path)
{
	std::string resolved = ResolvedPath(destination.c_str());
	std::string folder = destination;
	size_t start = 0;
	for (;;) {
		size_t slash = path.find('/', start);
		// Only components followed by a slash are examined: for a/b/c that is a, then a/b; c
		// itself is not looked at.
		if (slash == std::string::npos)
			return false;
		if (slash > start) {
			folder += "/" + path.substr(start, slash - start);
			struct stat info;
			// A component that does not exist has nothing below it, so no link can follow.
			if (lstat(folder.c_str(), &info) != 0)
				return false;
			if (S_ISLNK(info.st_mode) && !inside(resolved, ResolvedPath(folder.c_str())))
				return true;
		}
		start = slash + 1;
	}
}

bool AnyThroughLink(const std::string& destination, const std::set<std::string>& folders)
{
	// The added slash makes the walk examine the folder's last component too.
	for (const std::string& folder : folders)
		if (LeadsThroughLink(destination, folder + "/"))
			return true;
	return false;
}

std::set<std::string> MemberFolders(const std::vector<std::string>& members)
{
	std::set<std::string> folders;
	for (const std::string& member : members) {
		size_t slash = member.find_last_of('/');
		if (slash == std::string::npos)
			continue;
		// A folder member "a/b/" is its own folder; a file "a/b/c" lies in "a/b".
		std::string folder = member.substr(0, slash);
		if (!folder.empty())
			folders.insert(folder);
	}
	return folders;
}

std::vector<std::string> MembersThroughLinks(const std::string& destination,
	const std::vector<std::string>& paths)
{
	std::vector<std::string> refused;
	std::set<std::string> folders = MemberFolders(paths);
	if (!AnyThroughLink(destination, folders))
		return refused;
	std::set<std::string> leading;
	for (const std::string& folder : folders)
		if (LeadsThroughLink(destination, folder + "/"))
			leading.insert(folder);
	for (const std::string& path : paths) {
		size_t slash = path.find_last_of('/');
		if (slash != std::string::npos && slash > 0
			&& leading.count(path.substr(0, slash)) > 0)
			refused.push_back(path);
	}
	return refused;
}

std::vector<std::string> ListedPaths(const BList& entries)
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < entries.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(entries.ItemAt(i));
		if (entry == nullptr || entry->fPathStr == nullptr)
			continue;
		// A folder member is named with its "/", so that its own path is looked at too.
		std::string path = entry->fPathStr;
		if (entry->fIsDir && !path.empty() && path.back() != '/')
			path += "/";
		paths.push_back(path);
	}
	return paths;
}

std::string RefusedThroughLinkText(const char* tool, const std::vector<std::string>& refused)
{
	std::string text;
	for (const std::string& name : refused)
		text += std::string(tool) + ": not extracted, its path leads outside the destination: "
			+ name + "\n";
	return text;
}

bool HoldsNothing(const std::string& folder)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return false;
	bool empty = true;
	while (dirent* entry = readdir(dir)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
			empty = false;
			break;
		}
	}
	closedir(dir);
	return empty;
}

bool RefuseMembersThroughLinks(const std::string& destination, BMessage*& request,
	BMessage& narrowed, const BList& listed, std::vector<std::string>& refused)
{
	std::vector<std::string> asked = PathStrings(request);
	refused = MembersThroughLinks(destination, request != nullptr ? asked : ListedPaths(listed));
	// A whole extraction has no request to narrow, so refused is the caller's only record of what
	// to leave out.
	if (refused.empty() || request == nullptr)
		return true;
	// Asked for a/x and l/y, with l leading outside, narrowed receives only a/x. It must arrive
	// empty, because the return value is read from it.
	for (const std::string& name : asked)
		if (std::find(refused.begin(), refused.end(), name) == refused.end())
			narrowed.AddString("path", name.c_str());
	// The request now points at the caller's narrowed message, which must stay alive as long as
	// the request is used.
	request = &narrowed;
	return !narrowed.IsEmpty();
}

int32 ReportRefusedMembers(Archiver& archiver, const char* tool,
	const std::vector<std::string>& refused, int32 result)
{
	if (result == RESULT_CANCELLED || result == -1 || refused.empty())
		return result;
	ReadErrorText(archiver, RefusedThroughLinkText(tool, refused).c_str());
	return result == RESULT_DONE ? RESULT_ERRORS_FOUND : result;
}
