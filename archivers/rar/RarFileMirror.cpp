#include "RarFileMirror.h"

#include "FileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

RarFileMirror::RarFileMirror(const std::string& folder)
	: fFolder(folder.empty() ? "." : folder)
{
}

RarFileMirror::~RarFileMirror()
{
	RemoveTree(fMirror);
}

bool RarFileMirror::Build(const std::vector<std::string>& names)
{
	fMirror = MakePrivateFolder(fFolder, ".rar-add-");
	if (fMirror.empty())
		return false;
	struct stat info;
	if (stat(fMirror.c_str(), &info) != 0)
		return false;
	fMirrorDevice = info.st_dev;
	fMirrorNode = info.st_ino;
	for (std::string name : names) {
		while (name.size() > 1 && name.back() == '/')
			name.pop_back();
		if (!StaysInside(name) || !MakeParents(fMirror + "/" + name, 0700)
			|| !Link(fFolder + "/" + name, fMirror + "/" + name))
			return false;
	}
	return true;
}

bool RarFileMirror::Link(const std::string& from, const std::string& to)
{
	struct stat info;
	if (lstat(from.c_str(), &info) != 0)
		return false;
	if (!S_ISDIR(info.st_mode)) {
		// A link to a symbolic link, not to what it points at: rar keeps links as links.
		return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 || errno == EEXIST;
	}
	if (info.st_dev == fMirrorDevice && info.st_ino == fMirrorNode)
		return true;	// the mirror itself, inside a folder being mirrored
	if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST)
		return false;
	bool linked = true;
	for (const std::string& child : FolderEntries(from, &linked))
		if (!Link(from + "/" + child, to + "/" + child))
			linked = false;
	// The folder as rar stores it: its mode and times.
	chmod(to.c_str(), info.st_mode & 07777);
	struct timespec times[2] = {info.st_atim, info.st_mtim};
	utimensat(AT_FDCWD, to.c_str(), times, 0);
	return linked;
}
