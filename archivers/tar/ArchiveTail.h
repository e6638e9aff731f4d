// The part of an archive that a change in place (tar -r, tar --delete) may write, kept so that
// a change that fails, is cancelled or is ended by a signal can be undone byte for byte without a
// copy of the whole archive.
//
// tar rewrites whole records (10240 bytes by default, more with a blocking factor from
// TAR_OPTIONS) from the record that holds the first block it changes: the end-of-archive blocks
// for an append, the first deleted member for a delete. Everything before that record stays as
// it was. The kept part therefore starts at a 1 MiB boundary (the largest record GNU tar
// writes) at or before the first block that may change, and runs to the archive's end; its
// trailing zero bytes (the end-of-archive blocks and the record padding, or a member of zeros)
// are not stored but written anew. A small part is kept in memory, a larger one in a scratch
// file beside the archive, which a host killed meanwhile leaves for the next host to sweep.
#ifndef _ARCHIVE_TAIL_H
#define _ARCHIVE_TAIL_H

#include <SupportDefs.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

class ReplacementFile;

class ArchiveTail {
public:
	enum { kRecordBytes = 1024 * 1024, kMemoryBytes = 16 * 1024 * 1024 };

	ArchiveTail();
	~ArchiveTail();

	ArchiveTail(const ArchiveTail&) = delete;
	ArchiveTail& operator=(const ArchiveTail&) = delete;

	// Keeps the archive at path from the record that holds the first end-of-archive block an
	// append writes over: the start of the archive's trailing zero blocks. A missing archive keeps its
	// absence (putting it back removes what the change made), and is noted as a scratch file
	// meanwhile. False, with Problem() saying why, when it cannot be kept.
	bool Keep(const char* path);
	// Puts what was kept back: the archive's length, its kept bytes and its times; nothing
	// where nothing was kept. False, with Problem() saying why, when that failed.
	bool PutBack();

	const std::string& Problem() const { return fProblem; }

private:
	bool Fail(const char* what, int error);
	// Where the archive's trailing zero bytes begin, counted in whole 512-byte blocks.
	off_t TrailingZeros(int fd);

	std::string fPath;
	std::string fProblem;
	bool fKept = false;		// Keep succeeded
	bool fExisted = false;
	bool fNoted = false;		// a new archive noted as scratch while it is made
	off_t fLength = 0;
	off_t fFrom = 0;		// first kept byte
	off_t fZerosFrom = 0;	// from here to fLength every byte was 0
	struct timespec fTimes[2] = {};
	std::vector<char> fBytes;	// [fFrom, fZerosFrom) when small
	std::unique_ptr<ReplacementFile> fScratch;	// the same when large
};

#endif
