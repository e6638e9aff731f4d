/*
 * Builds a hidden name in the archive's own folder, counting up until one is free.
 */
#include "ScratchName.h"

#include <sys/stat.h>
#include <unistd.h>

std::string ScratchNameFor(const std::string& archive)
{
	size_t slash = archive.find_last_of('/');
	std::string folder = slash == std::string::npos ? "" : archive.substr(0, slash + 1);
	std::string leaf = archive.substr(slash == std::string::npos ? 0 : slash + 1);
	for (int attempt = 0;; attempt++) {
		std::string name = folder + ".archive-" + std::to_string(getpid()) + "-"
			+ std::to_string(attempt) + "-" + leaf;
		struct stat info;
		// A dangling link counts as taken; any lstat failure ends the search.
		if (lstat(name.c_str(), &info) != 0)
			return name;
	}
}
