/*
 * Carries one archive change from its lock to its commit or undo. Begin takes the lock and makes a
 * work copy, BeginInPlace takes the lock only; the tool then works at Path(), and each of the
 * finishing calls ends in Ended. A null fWork means there is no copy to commit, and fResult holds
 * the latest outcome.
 */
#include "ArchiveChange.h"

#include "MimeStamp.h"
#include "ReplacementFile.h"
#include "Requests.h"

ArchiveChange::ArchiveChange(Archiver& archiver, volatile bool* cancel, BMessage* added)
	:
	fArchiver(archiver),
	fCancel(cancel),
	fAdded(added),
	fReported('list')
{
}

ArchiveChange::~ArchiveChange()
{
	// The copy and its folder go before the lock is let go.
	fWork.reset();
	fLock.reset();
}

status_t ArchiveChange::Lock(status_t checked)
{
	fResult = checked;
	if (fResult != RESULT_DONE)
		return fResult;
	fLock.reset(new ArchiveLock(fArchiver, fCancel));
	return fResult = fLock->Result();
}

status_t ArchiveChange::Begin(status_t checked, const WorkCopyNames& names, Target target,
	const char* file, const char* fallbackFolder)
{
	if (Lock(checked) != RESULT_DONE)
		return fResult;
	fWork.reset(new WorkCopy(file != nullptr ? file : fArchiver.fArchivePath.Path(), names,
		fallbackFolder));
	// The archive is asked for only once the copy has passed its own check.
	if (fWork->InitCheck() != B_OK || (target == kExisting && !fWork->RequireArchive()))
		fResult = fWork->Failure(fArchiver);
	return fResult;
}

status_t ArchiveChange::BeginInPlace(status_t checked, const Undo& undo)
{
	fUndo = undo;
	return Lock(checked);
}

const char* ArchiveChange::Path() const
{
	return fWork != nullptr ? fWork->Path() : fArchiver.fArchivePath.Path();
}

status_t ArchiveChange::Commit(const Placing& place)
{
	// In place nothing is left to move, but a cancel can still refuse the change, and Ended then
	// runs the undo.
	if (fWork == nullptr)
		return MayCommit(fCancel) ? RESULT_DONE : RESULT_CANCELLED;
	fArchiver.ReplaceInErrorText(fWork->Path(), fArchiver.fArchivePath.Path());
	return place ? place(*fWork) : fWork->CommitFor(fArchiver, fCancel);
}

status_t ArchiveChange::Ended(status_t result)
{
	if (result == RESULT_DONE) {
		// With a null fAdded, Reported() is null too, so PathStrings must give no paths for null.
		for (const std::string& path : PathStrings(Reported()))
			fAdded->AddString("path", path.c_str());
		StampMimeType(fArchiver);
	} else if (fUndo)
		result = fUndo(result);
	// Only the copy goes here; the lock is held until the destructor.
	fWork.reset();
	return fResult = result;
}

status_t ArchiveChange::Finish(status_t runResult)
{
	return Finish(runResult, nullptr);
}

status_t ArchiveChange::Finish(status_t runResult, const Placing& place)
{
	if (fWork != nullptr && runResult != RESULT_DONE)
		fArchiver.ReplaceInErrorText(fWork->Path(), fArchiver.fArchivePath.Path());
	return Ended(runResult == RESULT_DONE ? Commit(place) : runResult);
}

status_t ArchiveChange::FinishKeeping(status_t runResult, bool sound, const Placing& place)
{
	if (!sound || runResult == RESULT_DONE)
		return Finish(runResult, place);
	status_t committed = Commit(place);
	if (committed != RESULT_DONE)
		return Ended(committed);
	// The change is in the archive with the tool's warnings: what it added is handed over.
	Ended(RESULT_DONE);
	// Ended has just set fResult to RESULT_DONE; the tool's warning replaces it so that Result()
	// agrees with the returned value.
	return fResult = runResult;
}

status_t ArchiveChange::FinishWriting(status_t runResult, const Writing& write)
{
	return Ended(runResult == RESULT_DONE ? write() : runResult);
}
