#include "ReplacementFile.h"

#include "FileSystem.h"
#include "KeptAttributes.h"

#include <CommitGuard.h>
#include <PipeMgr.h>
#include <ScratchFiles.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace {

// ".LEAF.new-" with a short stand-in for a leaf too long to extend.
std::string NewFileStem(const std::string& target)
{
	std::string leaf = LeafOf(target);
	if (leaf.size() > 200)
		leaf = "compressed";
	return "." + leaf + ".new-";
}

// Every extended attribute of the file at from onto the open file to; false when one cannot be
// read or set (a rename would then lose it).
bool CopyAttributes(const std::string& from, int to)
{
	KeptAttributes attributes(from);
	return attributes.Complete() && attributes.WriteTo(to);
}

// Gives the new file the old one's owner, permissions and attributes; false when one of them
// cannot be kept that way.
bool TakeIdentity(int file, const struct stat& old, const std::string& oldPath)
{
	struct stat now;
	if (fstat(file, &now) != 0)
		return false;
	if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
		&& fchown(file, old.st_uid, old.st_gid) != 0)
		return false;
	// After the owner: a change of owner clears the set-id bits.
	return fchmod(file, old.st_mode & 07777) == 0 && CopyAttributes(oldPath, file);
}

}	// namespace

bool MayCommit(volatile bool* cancel)
{
	return !(cancel != nullptr && *cancel) && !HostIsLeaving();
}

std::string MakeScratchEntry(const std::string& stem, int count,
	const std::function<bool(const std::string& path)>& make)
{
	static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
	std::random_device random;
	for (int attempt = 0; attempt < 100; attempt++) {
		std::string candidate = stem;
		for (int i = 0; i < count; i++)
			candidate += kLetters[random() % (sizeof(kLetters) - 1)];
		// A name that is taken is never noted: the next host would remove what it names.
		struct stat taken;
		if (lstat(candidate.c_str(), &taken) == 0)
			continue;
		NoteScratchFile(candidate);
		if (make(candidate))
			return candidate;
		int error = errno;
		ForgetScratchFile(candidate);
		if (error != EEXIST) {
			errno = error;
			return std::string();
		}
	}
	errno = EEXIST;
	return std::string();
}

ReplacementFile::ReplacementFile(const char* target, bool followLink,
	const char* fallbackFolder)
	// A dangling or missing link stays as given.
	: fTarget(followLink ? ResolvedPath(target) : std::string(target))
{
	// Until it is complete the new file is its writer's alone; one that replaces nothing takes
	// a new file's usual permissions at once.
	struct stat old;
	int mode = lstat(fTarget.c_str(), &old) == 0 ? 0600 : 0666;
	if (Create(FolderOf(fTarget), mode)) {
		fBesideTarget = true;
		return;
	}
	int error = errno;
	if (fallbackFolder != nullptr && IsRefusal(error) && Create(fallbackFolder, 0600))
		return;
	Fail("Cannot make a new file beside", fTarget, error, false);
}

ReplacementFile::~ReplacementFile()
{
	if (!fPath.empty() && !fKeep) {
		unlink(fPath.c_str());
		ForgetScratchFile(fPath);
	}
}

bool ReplacementFile::Create(const std::string& folder, int mode)
{
	// Exclusive creation never follows a link planted under the name. A later host removes the
	// file if this one is killed before it can.
	fPath = MakeScratchEntry(folder + "/" + NewFileStem(fTarget), 8,
		[mode](const std::string& path) {
			int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
			if (fd < 0)
				return false;
			close(fd);
			return true;
		});
	return !fPath.empty();
}

status_t ReplacementFile::Commit(volatile bool* cancel)
{
	if (fPath.empty())
		return B_ERROR;
	if (!MayCommit(cancel))
		return B_NOT_ALLOWED;
	int file = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0) {
		Fail("Cannot finish", fPath, errno, false);
		return B_ERROR;
	}

	struct stat old;
	bool replacing = lstat(fTarget.c_str(), &old) == 0;
	bool byRename = fBesideTarget;
	if (replacing && S_ISREG(old.st_mode))
		byRename = byRename && old.st_nlink == 1 && TakeIdentity(file, old, fTarget);
	close(file);
	// Once more at the last moment: a host that began to leave meanwhile keeps the old file;
	// one that begins to leave from here on waits until the new file is in place.
	CommitGuard guard;
	if (!guard.Admitted() || !MayCommit(cancel))
		return B_NOT_ALLOWED;
	if (byRename && rename(fPath.c_str(), fTarget.c_str()) == 0) {
		ForgetScratchFile(fPath);
		fPath.clear();
		return B_OK;
	}
	// From here the new file may be the only whole copy: a host killed while copying leaves it
	// for the user, not for the next host to remove.
	ForgetScratchFile(fPath);
	if (!CopyInPlace())
		return B_ERROR;
	unlink(fPath.c_str());
	fPath.clear();
	return B_OK;
}

bool ReplacementFile::CopyInPlace()
{
	int source = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
	int target = open(fTarget.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
	struct stat info;
	if (source < 0 || target < 0 || fstat(source, &info) != 0) {
		int error = errno;
		if (source >= 0)
			close(source);
		if (target >= 0)
			close(target);
		Fail("Cannot write", fTarget, error, true);
		return false;
	}
	// Room for all of it first, so that a full disk fails before the old content is touched
	// (where the file system cannot reserve, the copy finds out as it goes).
	bool done = true;
	if (info.st_size > 0 && fallocate(target, FALLOC_FL_KEEP_SIZE, 0, info.st_size) != 0 && errno != EOPNOTSUPP
		&& errno != ENOSYS && errno != EINVAL)
		done = false;
	std::vector<char> buffer(1 << 20);
	for (off_t at = 0; done && at < info.st_size;) {
		ssize_t got = pread(source, buffer.data(), buffer.size(), at);
		if (got < 0 && errno == EINTR)
			continue;
		// The target was opened at its start and is written in order.
		done = got > 0 && WriteAll(target, buffer.data(), got);
		at += got;
	}
	done = done && ftruncate(target, info.st_size) == 0 && fsync(target) == 0;
	int error = errno;
	close(source);
	if (close(target) != 0 && done) {
		error = errno;
		done = false;
	}
	if (!done)
		Fail("Cannot write", fTarget, error, true);
	return done;
}

void ReplacementFile::Fail(const char* what, const std::string& path, int error, bool keep)
{
	fError = std::string(what) + " " + path + ": " + strerror(error);
	// A complete new file is the user's data: it stays for them to find.
	if (keep && !fPath.empty()) {
		fKeep = true;
		fError += "; the complete new file is kept as " + fPath;
	}
	fError += "\n";
}
