#include "ArjArchiver.h"
#include "ArjEmptyArchive.h"
#include "ArjLines.h"
#include "ArjMenu.h"
#include "ArjNames.h"

#include "ArchiveLock.h"
#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "WholeLines.h"
#include "WorkCopy.h"

#include <string.h>

namespace {

// How much of an argument list one run of arj takes in names; more files are added in
// further runs on the same work copy.
const size_t kNamesPerRun = 256 * 1024;

// arj adds ".arj" to a name without an extension: the copy has a name of its own.
WorkCopyNames work_copy_names()
{
	return WorkCopyNames::Fixed("arj", "work.arj");
}

// Puts the work copy in the archive's place once every run succeeded; a cancel or a host that
// is leaving keeps the old archive.
status_t commit(Archiver& archiver, WorkCopy& work, status_t result, volatile bool* cancel)
{
	return result == RESULT_DONE ? work.CommitFor(archiver, cancel) : result;
}

}	// namespace

status_t ArjArchiver::RunOnWorkCopy(const ToolRun& run)
{
	int exitStatus = -1;
	ToolRun counted = run;
	counted.errors = ERRORS_READ_ERR_STREAM;
	counted.exitStatus = &exitStatus;
	counted.flushAfter = true;
	status_t parsed = RESULT_DONE;
	counted.parser = [&](FILE* output) { return parsed = run.parser(output); };
	status_t result = RunTool(*this, counted);
	// The error stream's verdict replaced the parser's, but arj's complaints come on
	// standard output.
	if (result == RESULT_DONE)
		result = parsed;
	return CheckExit(result, exitStatus);
}

status_t ArjArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	(void)creating;	// arj makes the archive where there is none
	if (files == nullptr || CheckPathField(files) != RESULT_DONE)
		return RESULT_UNKNOWN_ERROR;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

	// arj recurses on its own only from the first folder named, and with "-r" also takes
	// same-named files from subfolders: it gets the files themselves.
	std::vector<std::string> paths = FilesToAdd(files, folder,
		IsMarked(fSettingsMenu, ARJ_RECURSE));
	if (paths.empty()) {
		ReadErrorText(*this, "arj: no files to add\n");
		return RESULT_ERRORS_FOUND;
	}
	WorkCopy work(fArchivePath.Path(), work_copy_names());
	if (work.InitCheck() != B_OK)
		return work.Failure(*this);

	fMembersAsked = false;
	status_t result = RESULT_DONE;
	for (size_t next = 0; next < paths.size() && result == RESULT_DONE;) {
		fPipeMgr.FlushArgs();
		fPipeMgr << fArjPath << "a" << "-i" << ArjLevelSwitch(fSettingsMenu) << work.Path()
			<< "--";
		for (size_t length = 0; next < paths.size() && length < kNamesPerRun; next++) {
			fPipeMgr << ArjExactName(paths[next].c_str());
			length += paths[next].size() + 1;
		}
		if (folder != nullptr)
			fPipeMgr.SetWorkingDirectory(folder);
		ToolRun run;
		run.parser = [&](FILE* output) { return ReadAdd(output, added, progress, cancel); };
		result = RunOnWorkCopy(run);
	}
	if (result == -1)
		return result;
	result = commit(*this, work, result, cancel);
	SetMimeType();
	return result;
}

status_t ArjArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (!IsAddingLine(line)) {
			outcome.Take(line);
			continue;
		}
		BString name = AddedName(line);
		const char* leaf = FinalPathComponent(name.String());
		if (leaf[0] != '\0' && leaf[strlen(leaf) - 1] != '/')
			sender.Send(leaf);
		if (added != nullptr)
			added->AddString("path", name);
	}
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}

status_t ArjArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();
	WorkCopy work(fArchivePath.Path(), work_copy_names());
	if (work.InitCheck() != B_OK)
		return work.Failure(*this);

	std::vector<std::string> names = PathStrings(request);
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << "d" << "-i" << "-y";
	// Each name matches its full path only, and never reads as a switch.
	if (!names.empty())
		fPipeMgr << "-p";
	fPipeMgr << work.Path();
	if (!names.empty()) {
		fPipeMgr << "--";
		for (const std::string& name : names)
			fPipeMgr << ArjExactNameSet(name.c_str());
	}

	fMembersAsked = !names.empty();
	fArchiveEmptied = false;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, report, progress, cancel); };
	status_t result = RunOnWorkCopy(run);
	fMembersAsked = false;
	if (result == -1) {
		report = nullptr;
		return result;
	}
	// The archive stays, without members, where arj would have removed it.
	if (result == RESULT_DONE && fArchiveEmptied && !work.CopyExists()
		&& WriteEmptyArchive(fArchivePath.Path(), work.Path()) != B_OK) {
		ReadErrorText(*this, "arj: the emptied archive could not be written\n");
		result = RESULT_ERRORS_FOUND;
	}
	result = commit(*this, work, result, cancel);
	SetMimeType();
	return result;
}

status_t ArjArchiver::ReadDelete(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	(void)report;
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, 1034, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (IsEmptiedArchiveLine(line))
			fArchiveEmptied = true;
		else if (IsDeletingLine(line))
			sender.Send(FinalPathComponent(DeletedName(line)));
		else
			outcome.Take(line);
	}
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}
