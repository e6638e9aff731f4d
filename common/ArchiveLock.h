// The exclusive hold of one writer on an archive, from a modifying operation's first step to its
// commit:
//
//	ArchiveLock lock(*this, cancel);
//	if (lock.Result() != RESULT_DONE)
//		return lock.Result();
//
// The lock is flock(2) on the archive file itself, so it holds against every process of every
// host, and no lock file is ever left behind. An archive that does not exist yet (a Create) is
// held through its folder, which every writer passes through briefly before it takes a file;
// a writer that waits for an archive re-checks, once it has it, that the path still names the
// file it locked (a commit by rename puts a new file there). Nested locks of one thread are
// counted, never waited for. Readers take no lock.
#ifndef _ARCHIVE_LOCK_H
#define _ARCHIVE_LOCK_H

#include <SupportDefs.h>

#include <sys/types.h>

class Archiver;

class ArchiveLock {
public:
	// Locks the archive at the archiver's fArchivePath, waiting while another writer holds it.
	// cancel may be null; when it is found set while waiting, Result() is RESULT_CANCELLED.
	// A free archive is taken whatever the flag says.
	ArchiveLock(const Archiver& archiver, volatile bool* cancel);
	explicit ArchiveLock(const char* archivePath, volatile bool* cancel = nullptr);
	// Releases the lock.
	~ArchiveLock();

	ArchiveLock(const ArchiveLock&) = delete;
	ArchiveLock& operator=(const ArchiveLock&) = delete;

	// RESULT_DONE once held (also when the file cannot be opened at all: the operation then
	// fails on its own), RESULT_CANCELLED when the wait was cancelled.
	status_t Result() const { return fResult; }

	// How often a waiting writer looks again, in microseconds.
	static const int kRetryMicroseconds = 20000;

private:
	// One locked file or folder.
	class Hold {
	public:
		Hold() {}
		~Hold() { Release(); }
		Hold(const Hold&) = delete;
		Hold& operator=(const Hold&) = delete;

		// Opens path (a folder when folder is set); false when it cannot be opened, errno set.
		bool Open(const char* path, bool folder);
		// Locks what Open opened; false when the wait was cancelled.
		bool Lock(bool wait, volatile bool* cancel);
		bool Locked() const { return fLocked; }
		// Whether path still names the file that is held.
		bool StillAt(const char* path) const;
		void Release();
		void Take(Hold& other);

	private:
		int fFD = -1;
		dev_t fDevice = 0;
		ino_t fNode = 0;
		bool fLocked = false;
		bool fNested = false;	// this thread held it already
	};

	void Acquire(const char* archivePath, volatile bool* cancel);

	status_t fResult;
	Hold fHold;
};

#endif
