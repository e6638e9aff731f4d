// One change of an archive (an add, a delete, a create, a new comment), in the order every
// add-on takes it: the request's checks, the writer's lock, a work copy (or an archive kept
// safe in place), the tool's runs with their ends judged, the commit, the hand-over of the
// added paths, and the file type's stamp.
//
//	ArchiveChange change(*this, cancel, added);
//	if (change.Begin(CheckAdd(*this, creating, files), ZipWorkCopyNames(),
//			creating ? ArchiveChange::kMayCreate : ArchiveChange::kExisting) != RESULT_DONE)
//		return change.Result();
//	... the arguments name change.Path(); the parser records into change.Reported() ...
//	return change.Finish(judgedResult);
//
// A change that fails, is cancelled, or meets a host that is leaving hands nothing over and
// leaves the archive as it was: the work copy goes, or the in-place undo puts it back.
#ifndef _ARCHIVE_CHANGE_H
#define _ARCHIVE_CHANGE_H

#include "ArchiveLock.h"
#include "WorkCopy.h"

#include <Archiver.h>

#include <functional>
#include <memory>

class ArchiveChange {
public:
	// Whether the change may make the archive.
	enum Target {
		kExisting,		// an archive that went away meanwhile is not made anew
		kMayCreate		// a missing archive is made (a create, an add that creates)
	};
	// Puts the finished work copy in place, for a change that makes more than one file (a
	// volume set): RESULT_DONE, RESULT_CANCELLED or a failure, as WorkCopy::CommitFor.
	typedef std::function<status_t(WorkCopy& work)> Placing;
	// Puts an archive changed in place back as it was after a failed or refused change; the
	// result is the change's (given), or a failure when the archive could not be put back.
	typedef std::function<status_t(status_t result)> Undo;

	// added (may be null) is the host's message: it gets the paths the runs reported, once
	// the change is in the archive. cancel (may be null) is the user's flag.
	ArchiveChange(Archiver& archiver, volatile bool* cancel, BMessage* added = nullptr);
	~ArchiveChange();

	ArchiveChange(const ArchiveChange&) = delete;
	ArchiveChange& operator=(const ArchiveChange&) = delete;

	// checked is the request's checks' result: anything but RESULT_DONE ends the change
	// there. Then the archive is locked and copied into a private folder named so (target:
	// the file the copy stands for, the archive when null). RESULT_DONE when the tool may run
	// on Path(); else Result() is what the operation returns.
	// fallbackFolder (may be null) takes the private folder where the archive's folder takes
	// no new one.
	status_t Begin(status_t checked, const WorkCopyNames& names, Target target,
		const char* file = nullptr, const char* fallbackFolder = nullptr);
	// Begin for a tool that changes the archive where it is, with undo to put it back.
	status_t BeginInPlace(status_t checked, const Undo& undo);

	status_t Result() const { return fResult; }
	// Where the tool works: the work copy, or the archive itself in place.
	const char* Path() const;
	// The work copy; only after a Begin that made one.
	WorkCopy& Work() { return *fWork; }
	bool HasWorkCopy() const { return fWork != nullptr; }
	// Where the runs' parsers record the added paths: null when the host wants none.
	BMessage* Reported() { return fAdded != nullptr ? &fReported : nullptr; }

	// The end. runResult is the judged result of the tool's runs: RESULT_DONE commits the work
	// copy (through place, when given), or keeps the in-place change unless the user
	// cancelled or the host is leaving. Then the reported paths are handed over and the
	// archive's file type is stamped. Any other result, or a refused commit, undoes.
	status_t Finish(status_t runResult);
	status_t Finish(status_t runResult, const Placing& place);
	// Finish for a tool whose warnings leave a sound archive (rar's exit 1, "warning"): the
	// work copy is committed when sound says so, and the result is runResult unless the
	// commit failed or was refused.
	status_t FinishKeeping(status_t runResult, bool sound, const Placing& place = nullptr);
	// Finish for a change begun in place whose commit writes the archive anew itself (a
	// compressed tar's recompression of the tar the runs changed): write runs only after a
	// runResult of RESULT_DONE, refuses as a commit does after a cancel or once the host is
	// leaving, and gives the commit's result: RESULT_DONE when the new archive is in place.
	typedef std::function<status_t()> Writing;
	status_t FinishWriting(status_t runResult, const Writing& write);

private:
	status_t Lock(status_t checked);
	status_t Commit(const Placing& place);
	status_t Ended(status_t result);

	Archiver& fArchiver;
	volatile bool* fCancel;
	BMessage* fAdded;
	BMessage fReported;
	std::unique_ptr<ArchiveLock> fLock;
	std::unique_ptr<WorkCopy> fWork;
	Undo fUndo;
	status_t fResult = RESULT_DONE;
};

#endif
