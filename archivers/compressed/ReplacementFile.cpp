#include "ReplacementFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace {

// The target itself, or with followLink what a link there names (a dangling or missing target
// stays as given).
std::string ResolveTarget(const char* target, bool followLink)
{
	if (followLink) {
		char resolved[PATH_MAX];
		if (realpath(target, resolved) != nullptr)
			return resolved;
	}
	return target;
}

// ".LEAF.new-XXXXXX" beside the target, with a short stand-in for a leaf too long to extend.
std::string NewFileStem(const std::string& target)
{
	size_t slash = target.rfind('/');
	std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
	std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
	if (leaf.size() > 200)
		leaf = "compressed";
	return folder + "/." + leaf + ".new-";
}

}	// namespace

ReplacementFile::ReplacementFile(const char* target, bool followLink)
	: fTarget(ResolveTarget(target, followLink))
{
	static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
	std::random_device random;
	std::string stem = NewFileStem(fTarget);
	for (int attempt = 0; attempt < 100; attempt++) {
		std::string candidate = stem;
		for (int i = 0; i < 8; i++)
			candidate += kLetters[random() % (sizeof(kLetters) - 1)];
		// Exclusive creation never follows a link planted under the name; 0666 lets the
		// umask decide, as for any new file.
		int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (fd >= 0) {
			close(fd);
			fPath = candidate;
			return;
		}
		if (errno != EEXIST)
			return;
	}
}

ReplacementFile::~ReplacementFile()
{
	if (!fPath.empty())
		unlink(fPath.c_str());
}

status_t ReplacementFile::Commit()
{
	if (fPath.empty())
		return B_ERROR;
	struct stat old;
	if (lstat(fTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode))
		chmod(fPath.c_str(), old.st_mode & 07777);
	if (rename(fPath.c_str(), fTarget.c_str()) != 0)
		return B_ERROR;
	fPath.clear();
	return B_OK;
}
