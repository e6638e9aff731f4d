#include "ArchiveTail.h"

#include "ReplacementFile.h"

#include <ScratchFiles.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

const off_t kBlockBytes = 512;
const size_t kChunkBytes = 64 * 1024;

// Moves all of size bytes at offset with one of pread and pwrite, taking up short transfers;
// false when the file ends first or the transfer fails (errno set).
template<typename Transfer>
bool AllAt(Transfer transfer, int fd, char* data, size_t size, off_t offset)
{
	while (size > 0) {
		ssize_t moved = transfer(fd, data, size, offset);
		if (moved < 0 && errno == EINTR)
			continue;
		if (moved <= 0) {
			if (moved == 0)
				errno = EIO;
			return false;
		}
		data += moved;
		size -= moved;
		offset += moved;
	}
	return true;
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t offset)
{
	return AllAt(pwrite, fd, const_cast<char*>(data), size, offset);
}

bool ReadAllAt(int fd, char* data, size_t size, off_t offset)
{
	return AllAt(pread, fd, data, size, offset);
}

// Copies size bytes at offset from one file into the other at the same or another offset.
bool CopyRange(int from, off_t fromOffset, int to, off_t toOffset, off_t size)
{
	std::vector<char> chunk(kChunkBytes);
	while (size > 0) {
		size_t part = (size_t)std::min<off_t>(size, kChunkBytes);
		if (!ReadAllAt(from, chunk.data(), part, fromOffset)
			|| !WriteAllAt(to, chunk.data(), part, toOffset))
			return false;
		fromOffset += part;
		toOffset += part;
		size -= part;
	}
	return true;
}

}	// namespace

ArchiveTail::ArchiveTail()
{
}

ArchiveTail::~ArchiveTail()
{
	if (fNoted)
		ForgetScratchFile(fPath);
}

bool ArchiveTail::Fail(const char* what, int error)
{
	fProblem = std::string(what) + " " + fPath + ": " + strerror(error);
	return false;
}

off_t ArchiveTail::TrailingZeros(int fd)
{
	std::vector<char> chunk(kChunkBytes);
	off_t end = fLength;
	while (end > 0) {
		off_t start = end > (off_t)kChunkBytes ? end - kChunkBytes : 0;
		size_t size = (size_t)(end - start);
		if (!ReadAllAt(fd, chunk.data(), size, start))
			return -1;
		for (size_t at = size; at > 0; at--) {
			if (chunk[at - 1] != 0) {
				off_t last = start + at;	// one past the last byte that is not 0
				off_t block = (last + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
				return std::min(block, fLength);
			}
		}
		end = start;
	}
	return 0;
}

bool ArchiveTail::Keep(const char* path)
{
	fPath = path;
	int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (fd < 0) {
		if (errno == ENOENT) {
			// A new archive: until the change is over, a host killed meanwhile leaves it for
			// the next host to remove (where its name says it was being made apart).
			fExisted = false;
			NoteScratchFile(fPath);
			fNoted = true;
			return fKept = true;
		}
		return Fail("Cannot read", errno);
	}
	struct stat info;
	if (fstat(fd, &info) != 0) {
		int error = errno;
		close(fd);
		return Fail("Cannot read", error);
	}
	fExisted = true;
	fLength = info.st_size;
	fTimes[0] = info.st_atim;
	fTimes[1] = info.st_mtim;

	off_t zeros = TrailingZeros(fd);
	if (zeros < 0) {
		int error = errno;
		close(fd);
		return Fail("Cannot read", error);
	}
	// An append writes from the first zero block after the last member, which lies within the
	// trailing zero blocks.
	fFrom = zeros / kRecordBytes * kRecordBytes;
	fZerosFrom = zeros;
	off_t kept = fZerosFrom - fFrom;
	bool read = true;
	if (kept <= (off_t)kMemoryBytes) {
		fBytes.resize((size_t)kept);
		read = ReadAllAt(fd, fBytes.data(), fBytes.size(), fFrom);
	} else {
		// Beside the archive: on its file system, where there is room for what tar writes.
		fScratch.reset(new ReplacementFile(path, true));
		if (fScratch->InitCheck() != B_OK) {
			fProblem = fScratch->Error();
			close(fd);
			return false;
		}
		int scratch = open(fScratch->Path(), O_WRONLY | O_CLOEXEC);
		read = scratch >= 0 && CopyRange(fd, fFrom, scratch, 0, kept);
		int error = errno;
		if (scratch >= 0 && close(scratch) != 0 && read) {
			read = false;
			error = errno;
		}
		errno = error;
	}
	int error = errno;
	close(fd);
	if (!read)
		return Fail("Cannot keep the end of", error);
	return fKept = true;
}

bool ArchiveTail::PutBack()
{
	if (!fKept)
		return true;
	if (!fExisted) {
		// It was made by the change: as it was is not there.
		if (unlink(fPath.c_str()) != 0 && errno != ENOENT)
			return Fail("Cannot remove", errno);
		return true;
	}
	int fd = open(fPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
	// An archive this process may not write, tar (run by it) could not write either.
	if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
		return true;
	if (fd < 0)
		return Fail("Cannot restore", errno);
	bool done = ftruncate(fd, fFrom) == 0;
	if (done && fScratch) {
		int scratch = open(fScratch->Path(), O_RDONLY | O_CLOEXEC);
		done = scratch >= 0 && CopyRange(scratch, 0, fd, fFrom, fZerosFrom - fFrom);
		int error = errno;
		if (scratch >= 0)
			close(scratch);
		errno = error;
	} else if (done)
		done = WriteAllAt(fd, fBytes.data(), fBytes.size(), fFrom);
	// The trailing zeros come back as the file grows to its length.
	done = done && ftruncate(fd, fLength) == 0 && futimens(fd, fTimes) == 0;
	int error = errno;
	if (close(fd) != 0 && done) {
		done = false;
		error = errno;
	}
	return done ? true : Fail("Cannot restore", error);
}
