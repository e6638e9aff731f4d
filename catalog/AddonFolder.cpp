/*
 * Derives the add-on folder from the running program's path as /proc/self/exe gives it, taking the
 * installed folder only when it exists.
 */
#include "AddonFolder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

std::string DefaultAddonFolder(const char* installedFromBin)
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return "addons";
	std::string path(self, length);
	std::string bin = path.substr(0, path.find_last_of('/') + 1);
	if (installedFromBin != nullptr) {
		std::string installed = bin + installedFromBin;
		char real[PATH_MAX];
		struct stat info;
		if (realpath(installed.c_str(), real) != nullptr && stat(real, &info) == 0
			&& S_ISDIR(info.st_mode))
			return real;
	}
	// The search starts before bin's own trailing slash, so /opt/x/bin/ becomes /opt/x/.
	std::string top = bin.substr(0, bin.find_last_of('/', bin.size() - 2) + 1);
	return top + "addons";
}
