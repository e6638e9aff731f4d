// Adding ("a"), deleting ("d") and creating. The older 7za printed "Compressing  NAME" for each
// file it added; today's prints "+ NAME" (new) and "U NAME" (updated) with "-bb1", and never a
// line for a folder or an empty file. Deleting prints no member lines in either form; today's
// says "Delete data from archive:" when a name matched.
#include "z7Archiver.h"
#include "z7Added.h"
#include "z7Lines.h"
#include "z7Menu.h"

#include "ArchiveLock.h"
#include "ArchiverCodes.h"
#include "HandedText.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "WholeLines.h"
#include "WorkCopy.h"

#include <string.h>

namespace {

const int kDeleteReadSize = 1032;

// The member path of an add line in either form, or null for another line.
const char* added_member(const char* line)
{
	for (const char* prefix : {"Compressing  ", "+ ", "U "})
		if (StartsWith(line, prefix))
			return After(line, prefix);
	return nullptr;
}

// 7za replaces an archive it changes by a new file of its own (losing the old one's
// permissions, owner, attributes and hard links), and leaves NAME.tmp behind when it is
// killed: it works on a copy that keeps the archive's leaf, so that its messages name the
// archive the user knows.
WorkCopyNames work_copy_names()
{
	return WorkCopyNames::AfterArchive("7za", "archive.7z");
}

}	// namespace

status_t z7Archiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();
	WorkCopy work(fArchivePath.Path(), work_copy_names());
	// Unless creating, an archive that went away meanwhile is not made anew.
	if (work.InitCheck() != B_OK || (!creating && !work.RequireArchive()))
		return work.Failure(*this);

	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "a" << LevelSwitch(fSettingsMenu);
	if (IsMarked(fSettingsMenu, Z7_MULTITHREAD))
		fPipeMgr << "-mmt";
	// "-p" alone: 7za asks for the password and reads it from standard input.
	if (Password().Length() > 0)
		fPipeMgr << "-p";
	if (!IsMarked(fSettingsMenu, Z7_SOLID))
		fPipeMgr << "-ms=off";
	// "-sae": the archive is written under its name as given, never NAME.7z.
	fPipeMgr << "-bd" << "-bb1" << "-sae";
	AppendExactNames(fPipeMgr, work.Path(), files);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	// Adding to an archive whose names are encrypted, 7za asks twice: to open it, and for
	// the new data.
	AddedPaths reported(added);
	status_t result = RunSevenZip([&](FILE* output) {
		return ReadAdd(output, reported.Message(), progress, cancel);
	}, false, 2);
	if (result == RESULT_DONE) {
		reported.AddUnreported(folder, files);
		result = work.CommitFor(*this, cancel);
	}
	if (result == RESULT_DONE)
		reported.HandOver();
	fPipeMgr.FlushArgs();
	SetMimeType();
	return result;
}

status_t z7Archiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	bool success = false;
	ProgressSender sender(progress);
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	bool waited = true;
	while ((waited = WaitForOutput(output, cancel)) && reader.Next()) {
		const char* line = reader.Line();
		const char* path = reader.TooLong() ? nullptr : added_member(line);
		if (path != nullptr) {
			const char* leaf = FinalPathComponent(path);
			if (!IsFolderPath(leaf))
				sender.Send(leaf);
			if (added != nullptr)
				added->AddString("path", path);
		} else if (StartsWith(line, "Everything is Ok"))
			success = true;
	}
	if (!waited || reader.Cancelled())
		return RESULT_CANCELLED;
	return success ? RESULT_DONE : RESULT_ERRORS_FOUND;
}

status_t z7Archiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked != RESULT_DONE)
		return checked;
	// Given no name, 7za deletes every member: a request that names none deletes nothing.
	if (PathStrings(request).empty()) {
		report = nullptr;
		return RESULT_DONE;
	}
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();
	WorkCopy work(fArchivePath.Path(), work_copy_names());
	if (work.InitCheck() != B_OK || !work.RequireArchive()) {
		report = nullptr;
		return work.Failure(*this);
	}

	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "d";
	AppendExactNames(fPipeMgr, work.Path(), request, MemberName);
	bool read = false;
	status_t result = RunSevenZip([&](FILE* output) {
		read = true;
		return ReadDelete(output, report, progress, cancel);
	});
	if (!read)
		report = nullptr;
	else if (result != RESULT_CANCELLED)
		AppendErrorText(report);
	if (result == RESULT_DONE)
		result = work.CommitFor(*this, cancel);
	fPipeMgr.FlushArgs();
	SetMimeType();
	return result;
}

status_t z7Archiver::ReadDelete(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	(void)progress;
	status_t result = -1;
	bool currentForm = false;
	bool matched = false;
	BString collected;
	WholeLineReader reader(output, kDeleteReadSize, cancel);
	bool waited = true;
	while ((waited = WaitForOutput(output, cancel)) && reader.Next()) {
		const char* line = reader.Line();
		collected.Append(line, reader.Length());
		collected << "\n";
		if (StartsWith(line, "Everything is Ok"))
			result = RESULT_DONE;
		else if (StartsWith(line, "Error:"))
			result = RESULT_ERRORS_FOUND;
		else if (StartsWith(line, "Updating archive: "))
			currentForm = true;
		else if (StartsWith(line, "Delete data from archive: "))
			matched = true;
	}
	if (!waited || reader.Cancelled())
		return RESULT_CANCELLED;
	report = NewHandedText(collected);
	// Today's 7za says "Everything is Ok" also when no name matched a member.
	if (result == RESULT_DONE && currentForm && !matched)
		result = RESULT_ERRORS_FOUND;
	return result;
}
