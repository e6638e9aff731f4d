/*
 * Makes a path's missing folders from the top down, by recursing on the parent before making the
 * last part.
 */
#include "Folders.h"

#include <errno.h>
#include <sys/stat.h>

bool MakeFolders(const std::string& path, mode_t mode)
{
	struct stat info;
	if (stat(path.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode);
	size_t slash = path.find_last_of('/');
	if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode))
		return false;
	return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
