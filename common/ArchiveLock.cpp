#include "ArchiveLock.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"

#include <Archiver.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// What this thread holds, with how many nested holds share it: flock on a second open of the
// same file would wait for this thread itself.
struct HeldNode {
	dev_t device;
	ino_t node;
	int count;
};
thread_local std::vector<HeldNode> tHeld;

HeldNode* find_held(dev_t device, ino_t node)
{
	for (HeldNode& held : tHeld)
		if (held.device == device && held.node == node)
			return &held;
	return nullptr;
}

void forget_held(dev_t device, ino_t node)
{
	for (size_t i = 0; i < tHeld.size(); i++) {
		if (tHeld[i].device == device && tHeld[i].node == node) {
			tHeld.erase(tHeld.begin() + i);
			return;
		}
	}
}

// The archive with links resolved; for one that does not exist yet, its resolved folder and
// its leaf.
std::string resolve_archive(const char* path)
{
	char resolved[PATH_MAX];
	if (realpath(path, resolved) != nullptr)
		return resolved;
	std::string text(path);
	if (realpath(FolderOf(text).c_str(), resolved) == nullptr)
		return text;
	std::string result(resolved);
	if (result != "/")
		result += "/";
	return result + LeafOf(text);
}

bool cancelled(volatile bool* cancel)
{
	return cancel != nullptr && *cancel;
}

}	// namespace

bool ArchiveLock::Hold::Open(const char* path, bool folder)
{
	Release();
	int flags = O_CLOEXEC | O_NOCTTY | (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
	fFD = open(path, flags);
	// A file the user may write but not read is still locked through a write-only open.
	if (fFD < 0 && !folder && errno == EACCES)
		fFD = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
	if (fFD < 0)
		return false;
	struct stat info;
	if (fstat(fFD, &info) != 0) {
		int error = errno;
		Release();
		errno = error;
		return false;
	}
	fDevice = info.st_dev;
	fNode = info.st_ino;
	return true;
}

bool ArchiveLock::Hold::Lock(bool wait, volatile bool* cancel)
{
	if (fFD < 0 || fLocked)
		return fLocked;
	if (HeldNode* held = find_held(fDevice, fNode)) {
		held->count++;
		fNested = fLocked = true;
		return true;
	}
	for (;;) {
		if (flock(fFD, LOCK_EX | LOCK_NB) == 0)
			break;
		if (errno != EWOULDBLOCK && errno != EINTR) {
			// No locking on this file system: go on as a tool would, unlocked.
			return true;
		}
		if (!wait || cancelled(cancel))
			return false;
		usleep(kRetryMicroseconds);
	}
	tHeld.push_back({fDevice, fNode, 1});
	fLocked = true;
	return true;
}

bool ArchiveLock::Hold::StillAt(const char* path) const
{
	struct stat info;
	return fFD >= 0 && stat(path, &info) == 0 && info.st_dev == fDevice && info.st_ino == fNode;
}

void ArchiveLock::Hold::Release()
{
	if (fLocked) {
		HeldNode* held = find_held(fDevice, fNode);
		if (fNested) {
			if (held != nullptr)
				held->count--;
		} else
			forget_held(fDevice, fNode);
	}
	if (fFD >= 0)
		close(fFD);	// drops the flock with the last descriptor of this open
	fFD = -1;
	fLocked = fNested = false;
}

void ArchiveLock::Hold::Take(Hold& other)
{
	Release();
	fFD = other.fFD;
	fDevice = other.fDevice;
	fNode = other.fNode;
	fLocked = other.fLocked;
	fNested = other.fNested;
	other.fFD = -1;
	other.fLocked = other.fNested = false;
}

ArchiveLock::ArchiveLock(const Archiver& archiver, volatile bool* cancel)
	: fResult(RESULT_DONE)
{
	if (archiver.fArchivePath.Path() != nullptr)
		Acquire(archiver.fArchivePath.Path(), cancel);
}

ArchiveLock::ArchiveLock(const char* archivePath, volatile bool* cancel)
	: fResult(RESULT_DONE)
{
	if (archivePath != nullptr && *archivePath != '\0')
		Acquire(archivePath, cancel);
}

ArchiveLock::~ArchiveLock()
{
}

void ArchiveLock::Acquire(const char* archivePath, volatile bool* cancel)
{
	std::string archive = resolve_archive(archivePath);
	std::string folder = FolderOf(archive);
	// The cancel flag ends a wait only: a free archive is taken whatever it says, and the
	// operation answers the cancel itself.
	for (;;) {
		// The folder first: a writer creating the archive holds it throughout, so nobody
		// takes the new file from under it. Without a readable folder, the file alone.
		Hold folderHold;
		if (folderHold.Open(folder.c_str(), true) && !folderHold.Lock(true, cancel)) {
			fResult = RESULT_CANCELLED;
			return;
		}
		Hold fileHold;
		if (!fileHold.Open(archive.c_str(), false)) {
			if (errno == ENOENT || errno == ENOTDIR)
				fHold.Take(folderHold);	// a new archive: the folder is the lock
			return;		// else unlockable: the operation fails on its own
		}
		if (!fileHold.Lock(false, cancel)) {
			// Never wait for a file while holding its folder.
			folderHold.Release();
			if (!fileHold.Lock(true, cancel)) {
				fResult = RESULT_CANCELLED;
				return;
			}
		}
		if (fileHold.StillAt(archive.c_str())) {
			fHold.Take(fileHold);
			return;
		}
		// Replaced or removed while this writer waited: lock what is there now.
	}
}
