// Creating, appending to and deleting from an archive.
#include "TarArchiver.h"

#include "ArchiveLock.h"
#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "TarLines.h"
#include "TarNames.h"
#include "ToolEnd.h"
#include "ToolRun.h"

status_t TarArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

status_t TarArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	// Taken only once the request has passed its check, and in scope until the method returns, so
	// the lock object outlives the tool run.
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-pv" << "-f" << fArchivePath.Path() << "-r";
	AppendTarOperands(fPipeMgr, files);
	// tar runs in this folder, so relative paths in files are looked up from there and stored
	// without it.
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	// Starts at -1 so that a status that was never filled in does not read as success.
	int exitStatus = -1;
	ToolRun run;
	run.parser = [=](FILE* output) { return ReadAdd(output, added, progress, cancel); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	return CheckToolEnd(*this, result, "tar", exitStatus);
}

status_t TarArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	TarLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		// The line shrinks in place here, so the trailing-slash test below needs the returned
		// length, not the reader's.
		size_t length = TarUnescape(reader.Line());
		const char* line = reader.Line();
		// A folder such as "docs/" sends no progress but is still recorded in added.
		if (length > 0 && line[length - 1] != '/')
			sender.Send(FinalPathComponent(line));
		if (added != nullptr)
			added->AddString("path", line);
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t TarArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-pv" << "-f" << fArchivePath.Path() << "--delete";
	AppendTarOperands(fPipeMgr, request);

	int exitStatus = -1;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, report, progress, cancel); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	// -1 means the tool did not start, so there is no report to hand back.
	if (result == -1)
		report = nullptr;
	// tar --delete on a damaged archive can die without a word, its work half done.
	return CheckToolEnd(*this, result, "tar", exitStatus);
}

// Drops the text but reads to the end, since a tool writing into a full pipe would block. Plain
// LineReader is enough, as the pieces of a long line need no joining.
status_t TarArchiver::ReadDelete(FILE* output, char*&, BMessenger*, volatile bool*)
{
	LineReader reader(output, LineReader::kReadSize);
	while (reader.Next()) {
	}
	return RESULT_DONE;
}
