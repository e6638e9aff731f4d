/*
 * Gets exact member names past a tool that reads patterns and list files, and sorts out what came
 * back. Names go into a temporary list file or, where they end in a blank, onto the command line;
 * extracted paths are then matched against the requested names. Where a pattern would catch too
 * much, extraction goes to a scratch folder: Prepare makes it, the tool fills it, and MoveNamed
 * carries over only the requested names before the destructor removes the rest.
 */
#include "RarExactNames.h"

#include "FileTree.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Any switch other than these three means that existing files are replaced.
RarOverwrite RarOverwriteOf(const char* overwriteSwitch)
{
	if (strcmp(overwriteSwitch, "-o-") == 0)
		return RAR_OVERWRITE_NEVER;
	if (strcmp(overwriteSwitch, "-u") == 0)
		return RAR_OVERWRITE_UPDATE;
	if (strcmp(overwriteSwitch, "-f") == 0)
		return RAR_OVERWRITE_FRESHEN;
	return RAR_OVERWRITE_ALWAYS;
}

bool IsRarPattern(const char* name)
{
	return strpbrk(name, "*?") != nullptr;
}

// A line feed would split the name into two list entries. A name ending in a blank has to go on
// the command line, where a leading "@" marks a list file, so a name with both fits neither way.
bool IsUnpassableRarName(const std::string& name)
{
	if (name.find('\n') != std::string::npos)
		return true;
	char last = name.empty() ? '\0' : name.back();
	return name[0] == '@' && (last == ' ' || last == '\t');
}

BString RarMemberArgument(const char* name)
{
	BString argument(name);
	while (argument.Length() > 1 && argument.EndsWith("/"))
		argument.Truncate(argument.Length() - 1);
	return argument;
}

RarNameList::RarNameList(const char* folder)
	: fFolder(folder != nullptr ? folder : "/tmp")
{
}

RarNameList::~RarNameList()
{
	if (!fPath.empty())
		unlink(fPath.c_str());
}

// Without a listable name no file is made and the result is still true; the caller then finds the
// names in fOnCommandLine alone.
bool RarNameList::Write(const std::vector<std::string>& names)
{
	std::string list;
	for (const std::string& name : names) {
		char last = name.empty() ? '\0' : name.back();
		if (IsUnpassableRarName(name))
			return false;
		if (last == ' ' || last == '\t')
			fOnCommandLine.push_back(name);
		else {
			list += name + "\n";
			fListed = true;
		}
	}
	if (!fListed)
		return true;
	std::string path = fFolder + "/rar-names-XXXXXX";
	int fd = mkstemp(&path[0]);
	if (fd < 0)
		return false;
	// Kept before the write, so that the destructor also removes a file that was only partly
	// written.
	fPath = path;
	bool written = WriteAll(fd, list.data(), list.size());
	return close(fd) == 0 && written;
}

std::string RarNameList::ListArgument() const
{
	return fListed ? "@" + fPath : std::string();
}

RarRequestedNames::RarRequestedNames(const std::string& folder,
	const std::vector<std::string>& names)
	: fPrefix(folder), fNames(names), fAnswered(names.size(), false)
{
	// "out//" becomes "out/" and "/" stays "/", while an empty folder leaves an empty prefix,
	// which every path matches.
	while (!fPrefix.empty() && fPrefix.back() == '/')
		fPrefix.pop_back();
	if (!folder.empty())
		fPrefix += "/";
}

bool RarRequestedNames::Take(const char* extractedPath)
{
	std::string path(extractedPath);
	if (path.compare(0, fPrefix.size(), fPrefix) != 0)
		return false;
	std::string relative = path.substr(fPrefix.size());
	bool taken = false;
	// No stop at the first match: with "a" and "a/b" both requested, the path "a/b" answers both.
	for (size_t i = 0; i < fNames.size(); i++) {
		// unrar pads the name it prints: a name's own blanks at its end do not show.
		std::string name = fNames[i];
		std::string shown = name.substr(0, name.find_last_not_of(' ') + 1);
		// The "/" is checked so that "a" takes "a/b" but not "ab".
		bool below = relative.size() > name.size() && relative.compare(0, name.size(), name) == 0
			&& relative[name.size()] == '/';
		if (relative == name || relative == shown || below) {
			fAnswered[i] = true;
			taken = true;
		}
	}
	return taken;
}

std::vector<std::string> RarRequestedNames::Missing() const
{
	std::vector<std::string> missing;
	for (size_t i = 0; i < fNames.size(); i++)
		if (!fAnswered[i])
			missing.push_back(fNames[i]);
	return missing;
}

RarScratchExtraction::RarScratchExtraction(const std::string& destination,
	const std::vector<std::string>& names)
	: fDestination(destination), fNames(names)
{
	while (fDestination.size() > 1 && fDestination.back() == '/')
		fDestination.pop_back();
}

RarScratchExtraction::~RarScratchExtraction()
{
	RemoveTree(fFolder);
}

bool RarScratchExtraction::Prepare()
{
	fFolder = MakePrivateFolder(fDestination, ".rar-extract-");
	return !fFolder.empty();
}

bool RarScratchExtraction::MoveNamed(RarOverwrite overwrite)
{
	bool moved = true;
	for (const std::string& name : fNames) {
		if (!StaysInside(name))
			continue;
		std::string from = fFolder + "/" + name;
		// A name below a folder that was requested too may have moved with it already; it is then
		// gone from here and is passed over.
		struct stat info;
		if (lstat(from.c_str(), &info) != 0)
			continue;	// unrar said what it did not find
		if (!Move(from, fDestination + "/" + name, overwrite))
			moved = false;
	}
	return moved;
}

bool RarScratchExtraction::Holds(const std::string& name) const
{
	struct stat info;
	return StaysInside(name) && lstat((fFolder + "/" + name).c_str(), &info) == 0;
}

bool RarScratchExtraction::Move(const std::string& from, const std::string& to,
	RarOverwrite overwrite)
{
	struct stat source, target;
	if (lstat(from.c_str(), &source) != 0)
		return false;
	// Both ends are looked at with lstat, so a link is handled as a link and what it points to
	// stays untouched.
	bool exists = lstat(to.c_str(), &target) == 0;
	if (S_ISDIR(source.st_mode)) {
		// A folder is merged member by member, so that what the destination holds beside it
		// stays.
		if (exists && !S_ISDIR(target.st_mode))
			return false;
		if (!exists && (!MakeParents(to, 0777) || mkdir(to.c_str(), source.st_mode & 07777) != 0))
			return false;
		bool moved = true;
		for (const std::string& child : FolderEntries(from))
			if (!Move(from + "/" + child, to + "/" + child, overwrite))
				moved = false;
		// Set after the children, since each one moved in changes the folder's modification time.
		struct timespec times[2] = {source.st_atim, source.st_mtim};
		utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
		return moved;
	}
	// Compared in whole seconds, and equal times do not count as newer: a target at 100 gives way
	// to a source at 101 but not to one at 100.
	bool newer = !exists || target.st_mtime < source.st_mtime;
	// A file held back by the rule counts as success and stays in the scratch folder.
	switch (overwrite) {
		case RAR_OVERWRITE_ALWAYS: break;
		case RAR_OVERWRITE_NEVER: if (exists) return true; break;
		case RAR_OVERWRITE_UPDATE: if (!newer) return true; break;
		case RAR_OVERWRITE_FRESHEN: if (!exists || !newer) return true; break;
	}
	if (exists && S_ISDIR(target.st_mode))
		return false;
	return MakeParents(to, 0777) && rename(from.c_str(), to.c_str()) == 0;
}
