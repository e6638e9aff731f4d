/*
 * Saves the files an extraction into a folder may overwrite, and can write them back. Keep has to
 * run before the files are touched: it picks the requested members, and KeepOne copies each into a
 * private folder and records it in fKept. PutBack works from that list and must run before the
 * destructor, which removes the copies.
 */
#include "KeptFiles.h"

#include "FileSystem.h"

#include <Archiver.h>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

namespace {

bool folder_is_empty(const char* path)
{
	DIR* folder = opendir(path);
	if (folder == nullptr)
		return true;
	bool empty = true;
	while (struct dirent* entry = readdir(folder))
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
			empty = false;
			break;
		}
	closedir(folder);
	return empty;
}

// Whether the request names the member, itself or a folder above it ("docs" or "docs/").
bool requested(const BMessage* request, const std::string& member)
{
	if (request == nullptr)
		return true;
	const char* path;
	for (int32 i = 0; request->FindString("path", i, &path) == B_OK; i++) {
		std::string named = path;
		while (named.size() > 1 && named.back() == '/')
			named.pop_back();
		// The added slash makes "docs" match "docs/a" but not "docs2/a".
		if (member == named || member.compare(0, named.size() + 1, named + "/") == 0)
			return true;
	}
	return false;
}

}	// namespace

KeptFiles::~KeptFiles()
{
	RemoveTree(fFolder);
}

bool KeptFiles::Keep(const char* destination, const BList& entries, const BMessage* request)
{
	// A fresh folder, the common case, holds nothing to replace.
	if (destination == nullptr || folder_is_empty(destination))
		return true;
	std::string base = std::string(destination) + "/";
	for (int32 i = 0; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		if (entry->fIsDir || !requested(request, entry->fPathStr))
			continue;
		if (!KeepOne(base + entry->fPathStr))
			return false;
	}
	return true;
}

bool KeptFiles::KeepOne(const std::string& path)
{
	struct stat info;
	// A missing file leaves nothing to save, and lstat sees a link as a link, so its target is not
	// copied.
	if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return true;
	if (fFolder.empty()) {
		fFolder = MakePrivateFolder(fParent, "7za-kept-");
		if (fFolder.empty())
			return false;
	}
	// The copy is named by its index in fKept, so equal leaf names from different folders cannot
	// collide.
	std::string copy = fFolder + "/" + std::to_string(fKept.size());
	if (!CopyFileData(path, copy, O_CREAT | O_EXCL))
		return false;
	fKept.push_back({path, copy, info.st_mode & 07777});
	return true;
}

void KeptFiles::PutBack()
{
	for (const Kept& kept : fKept) {
		// O_TRUNC rewrites a file that is still there, O_CREAT makes a removed one with mode 0600;
		// chmod then restores the recorded mode.
		if (CopyFileData(kept.copy, kept.file, O_CREAT | O_TRUNC))
			chmod(kept.file.c_str(), kept.mode);
	}
}
