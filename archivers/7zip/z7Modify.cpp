// Adding ("a"), deleting ("d") and creating. The older 7za printed "Compressing  NAME" for each
// file it added; today's prints "+ NAME" (new) and "U NAME" (updated) with "-bb1", and never a
// line for a folder or an empty file. Deleting prints no member lines in either form; today's
// says "Delete data from archive:" when a name matched. Creating with a "volume size" in the
// files message makes a volume set ("-v<size>b": NAME.001, NAME.002 ...).
#include "z7Archiver.h"
#include "z7Added.h"
#include "OutputWait.h"
#include "SevenZipLines.h"
#include "z7Menu.h"
#include "z7Volumes.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "HandedText.h"
#include "Progress.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "WholeLines.h"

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

// Puts the volumes 7za made in the work folder beside the archive, unless the user cancelled
// or the host is leaving. The set is known by its first volume from then on, so that its file
// type is stamped there and the next operation reads it.
status_t place_volume_set(Archiver& archiver, const std::string& made, const std::string& base,
	volatile bool* cancel)
{
	if (!MayCommit(cancel))
		return RESULT_CANCELLED;
	std::string problem;
	if (!PlaceVolumes(made, base, problem)) {
		ReadErrorText(archiver, BString("7za: ") << problem.c_str() << "\n");
		return RESULT_ERRORS_FOUND;
	}
	std::string first = VolumeName(base, 1);
	archiver.fArchivePath.SetTo(first.c_str());
	BEntry entry(first.c_str(), true);
	if (entry.Exists())
		entry.GetRef(&archiver.fArchiveRef);
	return RESULT_DONE;
}

// A set is made as NAME.001 ... beside each other (asked for as "x.7z.001", it is x.7z's), and
// never over one that is there: base gets NAME.
status_t check_new_volume_set(Archiver& archiver, std::string& base)
{
	base = SetBase(archiver.fArchivePath.Path());
	if (FindVolumes(VolumeName(base, 1)).present.empty())
		return RESULT_DONE;
	ReadErrorText(archiver, BString("7za: ") << VolumeName(base, 1).c_str()
		<< " is there already: a volume set is made anew\n");
	return RESULT_ERRORS_FOUND;
}

}	// namespace

status_t z7Archiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked == RESULT_DONE && !creating)
		checked = RefuseVolumeSet();
	int64 volumeSize = 0;
	if (checked == RESULT_DONE && creating)
		checked = VolumeSize(*this, files, volumeSize);
	std::string volumes;
	if (checked == RESULT_DONE && volumeSize > 0)
		checked = check_new_volume_set(*this, volumes);
	// The set's first volume does not exist yet: the work folder takes what 7za writes.
	ArchiveChange change(*this, cancel, added);
	if (change.Begin(checked, work_copy_names(),
			creating ? ArchiveChange::kMayCreate : ArchiveChange::kExisting,
			volumes.empty() ? nullptr : VolumeName(volumes, 1).c_str()) != RESULT_DONE)
		return change.Result();
	std::string made = volumes.empty() ? change.Path()
		: change.Work().Folder() + "/" + LeafOf(volumes);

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
	if (volumeSize > 0)
		fPipeMgr << (BString("-v") << volumeSize << "b");
	AppendExactNames(fPipeMgr, made.c_str(), files);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	// Adding to an archive whose names are encrypted, 7za asks twice: to open it, and for
	// the new data.
	status_t result = RunSevenZip([&](FILE* output) {
		return ReadAdd(output, change.Reported(), progress, cancel);
	}, false, 2);
	fPipeMgr.FlushArgs();
	if (result == RESULT_DONE)
		AddedPaths(change.Reported()).AddUnreported(folder, files);
	if (volumes.empty())
		return change.Finish(result);
	return change.Finish(result, [&](WorkCopy&) {
		return place_volume_set(*this, made, volumes, cancel);
	});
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
	if (checked == RESULT_DONE && (checked = RefuseVolumeSet()) != RESULT_DONE)
		report = nullptr;
	if (checked != RESULT_DONE)
		return checked;
	// Given no name, 7za deletes every member: a request that names none deletes nothing.
	if (PathStrings(request).empty()) {
		report = nullptr;
		return RESULT_DONE;
	}
	ArchiveChange change(*this, cancel);
	if (change.Begin(checked, work_copy_names(), ArchiveChange::kExisting) != RESULT_DONE) {
		report = nullptr;
		return change.Result();
	}

	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "d";
	AppendExactNames(fPipeMgr, change.Path(), request, MemberName);
	bool read = false;
	status_t result = RunSevenZip([&](FILE* output) {
		read = true;
		return ReadDelete(output, report, progress, cancel);
	});
	fPipeMgr.FlushArgs();
	if (!read)
		report = nullptr;
	else if (result != RESULT_CANCELLED)
		AppendErrorText(report);
	return change.Finish(result);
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
