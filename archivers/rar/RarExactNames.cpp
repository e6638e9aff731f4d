/*
 * Brings a chosen set of member names through tools that read some names in their own way.
 * RarFoldedNames shrinks the set to whole folders where it can, and RarNameList splits names
 * between a temporary list file and the command line. RarRequestedNames works at the other end,
 * ticking names off as extracted paths come in. RarScratchExtraction serves names that cannot be
 * passed exactly: Prepare, an extraction into Folder(), then MoveNamed, with the destructor
 * removing what is left. The classes share no state; they agree on names without a trailing "/".
 */
#include "RarExactNames.h"

#include "FileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

RarOverwrite RarOverwriteOf(const char* overwriteSwitch)
{
	if (strcmp(overwriteSwitch, "-o-") == 0)
		return RAR_OVERWRITE_NEVER;
	if (strcmp(overwriteSwitch, "-u") == 0)
		return RAR_OVERWRITE_UPDATE;
	if (strcmp(overwriteSwitch, "-f") == 0)
		return RAR_OVERWRITE_FRESHEN;
	// "-o+" ends here, and so does any switch not known above.
	return RAR_OVERWRITE_ALWAYS;
}

bool IsRarPattern(const char* name)
{
	return strpbrk(name, "*?") != nullptr;
}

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
	// Stops at one character, so "dir//" gives "dir" while "/" stays "/" and does not become
	// empty.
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

// Meant for one call per object: fOnCommandLine grows with each call, and fPath can hold one file
// for the destructor to remove. After false the lists may be half filled.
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
	// Kept before writing, so that the destructor removes the file even when the write fails.
	fPath = path;
	bool written = WriteAll(fd, list.data(), list.size());
	// close comes first in the test so that the descriptor is released after a failed write too.
	return close(fd) == 0 && written;
}

std::string RarNameList::ListArgument() const
{
	return fListed ? "@" + fPath : std::string();
}

// With "a/", "a/x", "a/y" and "b" listed and "a/x", "a/y" asked for, below["a"] becomes 2 of 2, so
// both names turn into one "a". "b" keeps the covered total at 3 of 4, so the result is not the
// empty list that stands for the whole archive.
std::vector<std::string> RarFoldedNames(const std::vector<std::string>& names,
	const std::vector<std::string>& listed)
{
	if (names.empty() || listed.empty())
		return names;
	std::unordered_set<std::string> asked(names.begin(), names.end());
	// A member is asked for when its name is, or a folder above it.
	auto covered = [&](const std::string& path) {
		if (asked.count(path) > 0)
			return true;
		for (size_t slash = path.find('/'); slash != std::string::npos;
				slash = path.find('/', slash + 1))
			if (asked.count(path.substr(0, slash)) > 0)
				return true;
		return false;
	};
	// Below each folder: how many members, and how many of them asked for. A folder's own
	// entry counts as asked for where all below it is, deepest folders first.
	std::unordered_map<std::string, std::pair<size_t, size_t>> below;
	std::unordered_set<std::string> members;
	std::vector<std::string> folders;
	size_t all = 0, coveredCount = 0;
	auto count = [&](const std::string& path, bool isCovered) {
		all++;
		coveredCount += isCovered ? 1 : 0;
		// "a/b/c" is counted under "a" and under "a/b", so a folder's tally takes in members at
		// any depth.
		for (size_t slash = path.find('/'); slash != std::string::npos;
				slash = path.find('/', slash + 1)) {
			std::pair<size_t, size_t>& counts = below[path.substr(0, slash)];
			counts.first++;
			counts.second += isCovered ? 1 : 0;
		}
	};
	for (const std::string& entry : listed) {
		std::string path = RarMemberArgument(entry.c_str()).String();
		members.insert(path);
		if (!entry.empty() && entry.back() == '/')
			folders.push_back(path);
		else
			count(path, covered(path));
	}
	// More slashes means deeper. A subfolder's own entry adds to the tallies of the folders above
	// it, so it must be settled before they are judged.
	std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
		return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
	});
	for (const std::string& folder : folders) {
		auto counts = below.find(folder);
		// A folder with nothing listed below it has no tally and counts as asked for only by its
		// own name or one above it.
		count(folder, covered(folder) || (counts != below.end()
			&& counts->second.first == counts->second.second));
	}
	// A name the listing lacks rules out the empty result, which would drop that name from the
	// request.
	bool allListed = true;
	for (const std::string& name : names)
		allListed = allListed && members.count(name) > 0;
	if (allListed && coveredCount == all)
		return std::vector<std::string>();	// the whole archive
	std::vector<std::string> folded;
	std::unordered_set<std::string> given;
	for (const std::string& name : names) {
		std::string use = name;
		// Going from the left, the first complete folder is the outermost one.
		if (members.count(name) > 0) {
			// The outermost folder above it whose members are all asked for.
			for (size_t slash = name.find('/'); slash != std::string::npos;
					slash = name.find('/', slash + 1)) {
				auto counts = below.find(name.substr(0, slash));
				if (counts != below.end() && counts->second.first == counts->second.second) {
					use = name.substr(0, slash);
					break;
				}
			}
		}
		// Names folded into the same folder, and repeated names, are given once, in the order of
		// their first use.
		if (given.insert(use).second)
			folded.push_back(use);
	}
	return folded;
}

RarRequestedNames::RarRequestedNames(const std::string& folder,
	const std::vector<std::string>& names)
	: fPrefix(folder), fNames(names), fAnswered(names.size(), false)
{
	// Ends the prefix in exactly one "/", so "/dst" and "/dst//" both give "/dst/" and a path in
	// "/dst2" does not match. An empty folder leaves it empty, which every path matches.
	while (!fPrefix.empty() && fPrefix.back() == '/')
		fPrefix.pop_back();
	if (!folder.empty())
		fPrefix += "/";
	for (size_t i = 0; i < fNames.size(); i++) {
		// unrar pads the name it prints: a name's own blanks at its end do not show.
		const std::string& name = fNames[i];
		fByName[name].push_back(i);
		// A name of blanks alone gets the empty key: npos + 1 wraps to 0.
		fByShown[name.substr(0, name.find_last_not_of(' ') + 1)].push_back(i);
	}
}

// Marks every place of a repeated name. taken is only ever raised here, so Take can gather several
// lookups in one flag.
void RarRequestedNames::Answer(const std::unordered_map<std::string, std::vector<size_t>>& index,
	const std::string& name, bool& taken)
{
	auto found = index.find(name);
	if (found == index.end())
		return;
	for (size_t i : found->second)
		fAnswered[i] = true;
	taken = true;
}

bool RarRequestedNames::Take(const char* extractedPath)
{
	std::string path(extractedPath);
	if (path.compare(0, fPrefix.size(), fPrefix) != 0)
		return false;
	std::string relative = path.substr(fPrefix.size());
	bool taken = false;
	Answer(fByName, relative, taken);
	Answer(fByShown, relative, taken);
	// A member below a named folder answers the folder.
	for (size_t slash = relative.find('/'); slash != std::string::npos;
			slash = relative.find('/', slash + 1))
		Answer(fByName, relative.substr(0, slash), taken);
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

// A name not found in the scratch folder is no failure. That also covers a name given twice, or
// one below a folder already moved, since its file has left by then. One failed move does not stop
// the others.
bool RarScratchExtraction::MoveNamed(RarOverwrite overwrite)
{
	bool moved = true;
	for (const std::string& name : fNames) {
		if (!StaysInside(name))
			continue;
		std::string from = fFolder + "/" + name;
		struct stat info;
		if (lstat(from.c_str(), &info) != 0)
			continue;	// unrar said what it did not find
		if (!Move(from, fDestination + "/" + name, overwrite))
			moved = false;
	}
	return moved;
}

// Ask before MoveNamed, which takes the files it moves out of the scratch folder.
bool RarScratchExtraction::Holds(const std::string& name) const
{
	struct stat info;
	return StaysInside(name) && lstat((fFolder + "/" + name).c_str(), &info) == 0;
}

// Works by lstat, so a symbolic link is moved as a link and its target is not touched.
bool RarScratchExtraction::Move(const std::string& from, const std::string& to,
	RarOverwrite overwrite)
{
	struct stat source, target;
	if (lstat(from.c_str(), &source) != 0)
		return false;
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
		// Set after the children are in, as each one moved in changes the folder's modification
		// time.
		struct timespec times[2] = {source.st_atim, source.st_mtim};
		utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
		return moved;
	}
	// Compares whole seconds, and equal times do not count as newer: with both at 100, update and
	// freshen leave the target alone.
	bool newer = !exists || target.st_mtime < source.st_mtime;
	// A file the mode holds back returns true, as it is no failure; it stays in the scratch folder
	// and goes with it.
	switch (overwrite) {
		case RAR_OVERWRITE_ALWAYS: break;
		case RAR_OVERWRITE_NEVER: if (exists) return true; break;
		case RAR_OVERWRITE_UPDATE: if (!newer) return true; break;
		case RAR_OVERWRITE_FRESHEN: if (!exists || !newer) return true; break;
	}
	if (exists && S_ISDIR(target.st_mode))
		return false;
	// rename replaces an existing file in one step. It works only within one file system, which is
	// why the scratch folder is made inside the destination.
	return MakeParents(to, 0777) && rename(from.c_str(), to.c_str()) == 0;
}
