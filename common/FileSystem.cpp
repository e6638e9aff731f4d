/*
 * Splits and checks paths, makes and removes folders, and reads, writes and copies files through
 * POSIX calls. The functions keep no state between calls and report failure by their return value.
 * FolderOf, LeafOf, HoldsParentStep and StaysInside look at the text of a path only, never at the
 * disk.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

int remove_one(const char* path, const struct stat*, int, struct FTW*)
{
	// The result is ignored and 0 returned, since any other value would end the walk at the first
	// entry that cannot be removed.
	remove(path);
	return 0;
}

}	// namespace

std::string FolderOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolvedPath(const char* path)
{
	char resolved[PATH_MAX];
	return realpath(path, resolved) != nullptr ? resolved : path;
}

bool IsRefusal(int error)
{
	return error == EACCES || error == EPERM || error == EROFS;
}

void RemoveTree(const std::string& path)
{
	// FTW_DEPTH visits the contents before their folder, which can only be removed once empty;
	// FTW_PHYS reports a link itself.
	if (!path.empty())
		nftw(path.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix)
{
	std::string folder = parent + "/" + prefix + "XXXXXX";
	// mkdtemp writes the chosen name over the six X in the string's own buffer.
	return mkdtemp(&folder[0]) != nullptr ? folder : "";
}

bool MakeFolders(const std::string& path, unsigned mode, LinksOnTheWay links)
{
	// From the top down: a link on the way is met before anything is made through it.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		// "/a/b" is tried as "/a", then "/a/b": the search starts at 1 to pass over a leading
		// slash, and at the end npos makes substr take the whole path.
		std::string folder = path.substr(0, slash);
		struct stat info;
		int found = links == REFUSE_LINKS ? lstat(folder.c_str(), &info)
			: stat(folder.c_str(), &info);
		if (found == 0) {
			if (!S_ISDIR(info.st_mode))
				return false;
		} else if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}

bool MakeParents(const std::string& path, unsigned mode)
{
	size_t last = path.rfind('/');
	return last == std::string::npos || last == 0
		|| MakeFolders(path.substr(0, last), mode, REFUSE_LINKS);
}

std::vector<std::string> FolderEntries(const std::string& folder, bool* read)
{
	std::vector<std::string> names;
	DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
	if (read != nullptr)
		*read = entries != nullptr;
	if (entries == nullptr)
		return names;
	while (struct dirent* entry = readdir(entries)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(entries);
	std::sort(names.begin(), names.end());
	return names;
}

bool WriteAll(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t put = write(fd, data, size);
		// A signal before any byte was written is no error; after a partial write the loop goes on
		// with the rest.
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		data += put;
		size -= put;
	}
	return true;
}

bool CopyFileData(const std::string& from, const std::string& to, int flags)
{
	int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0)
		return false;
	int out = open(to.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0600);
	bool copied = out >= 0;
	char buffer[65536];
	while (copied) {
		ssize_t got = read(in, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			// A read of 0 is the end of the file and a success; a negative one is an error.
			copied = got == 0;
			break;
		}
		copied = WriteAll(out, buffer, got);
	}
	// The reason of a failure survives the closing.
	int error = errno;
	close(in);
	// Closing can report a write error that was held back, so it counts as a failed copy, but an
	// earlier error keeps its own errno.
	if (out >= 0 && close(out) != 0 && copied) {
		error = errno;
		copied = false;
	}
	errno = error;
	return copied;
}

bool HoldsParentStep(const std::string& path)
{
	for (size_t start = 0; start <= path.size();) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		// Only a whole component counts: "a/../b" matches at offset 2, while "a..b" does not.
		if (path.compare(start, end - start, "..") == 0)
			return true;
		start = end + 1;
	}
	return false;
}

bool StaysInside(const std::string& name)
{
	return !name.empty() && name[0] != '/' && !HoldsParentStep(name);
}
