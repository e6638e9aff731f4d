/*
 * Seeds a set with the paths already reported, then walks each requested path depth first,
 * appending to the same message whatever the set lacks.
 */
#include "z7Added.h"

#include "FileSystem.h"
#include "Requests.h"

#include <sys/stat.h>

void AddedPaths::AddUnreported(const char* folder, const BMessage* files)
{
	if (fReported == nullptr || files == nullptr)
		return;
	for (const std::string& path : PathStrings(fReported))
		fKnown.insert(path);
	std::string base = folder != nullptr && folder[0] != '\0' ? std::string(folder) + "/" : "";
	for (std::string requested : PathStrings(files)) {
		// "docs/" becomes "docs", so that Walk's own slash gives "docs/" and not "docs//"; a lone
		// "/" stays.
		while (requested.size() > 1 && requested.back() == '/')
			requested.pop_back();
		Walk(base, requested);
	}
}

void AddedPaths::Walk(const std::string& base, const std::string& path)
{
	std::string full = path[0] == '/' ? path : base + path;
	struct stat info;
	if (lstat(full.c_str(), &info) != 0)
		return;
	if (S_ISREG(info.st_mode)) {
		if (info.st_size == 0)
			AddOnce(path);
		return;
	}
	if (!S_ISDIR(info.st_mode))
		return;
	// Recorded as requested, without base.
	AddOnce(path + "/");
	for (const std::string& name : FolderEntries(full))
		Walk(base, path + "/" + name);
}

void AddedPaths::AddOnce(const std::string& path)
{
	if (fKnown.insert(path).second)
		fReported->AddString("path", path.c_str());
}
