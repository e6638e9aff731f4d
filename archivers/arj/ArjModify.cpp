#include "ArjArchiver.h"
#include "ArjEmptyArchive.h"
#include "ArjLines.h"
#include "ArjMenu.h"
#include "ArjNames.h"
#include "ArjVolumes.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "Progress.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolProfile.h"
#include "ToolRun.h"
#include "VolumeFiles.h"
#include "WholeLines.h"
#include "WorkCopy.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// How much of an argument list one run of arj takes in names; more files are added in
// further runs on the same work copy.
const size_t kNamesPerRun = 256 * 1024;
// How many lines a file's name may run over, for names that hold line ends.
const int32 kMaxNameLines = 64;

// arj adds ".arj" to a name without an extension: the copy has a name of its own.
WorkCopyNames work_copy_names()
{
	return WorkCopyNames::Fixed("arj", "work.arj");
}

// arj refuses volumes smaller than this.
const int64 kSmallestVolume = 10000;

// A name arj does not find among the members when it adds a file of that name: it adds a
// second member beside the old one.
bool replaced_apart(const std::string& name)
{
	return name.find_first_of("[]\\") != std::string::npos;
}

}	// namespace

status_t ArjArchiver::RunOnWorkCopy(const ToolRun& run)
{
	ToolRun counted = run;
	counted.errors = ERRORS_READ_ERR_STREAM;
	counted.callerJudgesEnd = true;
	counted.flushAfter = true;
	ToolOutcome ran = RunTool(*this, counted);
	// The error stream's verdict is the run's, but arj's complaints come on standard output.
	return CheckExit(ran, ran.result == RESULT_DONE ? ran.parsed : ran.result);
}

status_t ArjArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	// arj makes the archive where there is none, also when adding: it need not be there.
	status_t checked = CheckAdd(*this, true, files);
	if (checked == RESULT_DONE && !creating)
		checked = CheckSingleArchive();
	if (checked != RESULT_DONE)
		return checked;
	int64 volumeSize = RequestedVolumeSize(files);
	if (volumeSize < 0)
		return RESULT_UNKNOWN_ERROR;
	if (volumeSize > 0 && (!creating || volumeSize < kSmallestVolume)) {
		ReadErrorText(*this, !creating ? "arj: volumes are made only with a new archive\n"
			: "arj: volumes are at least 10000 bytes\n");
		return RESULT_ERRORS_FOUND;
	}
	// arj recurses on its own only from the first folder named, and with "-r" also takes
	// same-named files from subfolders: it gets the files themselves.
	std::vector<std::string> paths;
	std::vector<BString> operands = ArjAddOperands(files, folder,
		IsMarked(fSettingsMenu, ARJ_RECURSE), paths);
	if (paths.empty()) {
		ReadErrorText(*this, "arj: no files to add\n");
		return RESULT_ERRORS_FOUND;
	}
	ArchiveChange change(*this, cancel, added);
	if (change.Begin(checked, work_copy_names(), ArchiveChange::kMayCreate) != RESULT_DONE)
		return change.Result();
	if (volumeSize > 0 && (checked = CheckVolumeNamesFree()) != RESULT_DONE)
		return change.Finish(checked);

	fMembersAsked = false;
	status_t result = RESULT_DONE;
	// Members these files replace go first: arj would keep them beside the new ones.
	std::vector<std::string> replaced;
	for (const std::string& path : paths)
		if (replaced_apart(path))
			replaced.push_back(path);
	if (!replaced.empty() && change.Work().CopyExists())
		result = DeleteFromWorkCopy(change.Work(), replaced, nullptr, cancel, false);
	for (size_t next = 0; next < operands.size() && result == RESULT_DONE;) {
		StartArjCommand("a");
		fPipeMgr << "-i" << ArjLevelSwitch(fSettingsMenu);
		if (volumeSize > 0) {
			BString size("-v");
			fPipeMgr << (size << volumeSize) << "-y";
		}
		AppendPassword(true);
		fPipeMgr << change.Path() << "--";
		for (size_t length = 0; next < operands.size() && length < kNamesPerRun; next++) {
			fPipeMgr << operands[next];
			length += operands[next].Length() + 1;
		}
		if (folder != nullptr)
			fPipeMgr.SetWorkingDirectory(folder);
		ToolRun run;
		run.parser = [&](FILE* output) {
			return ReadAdd(output, change.Reported(), progress, cancel);
		};
		result = RunOnWorkCopy(run);
	}
	if (volumeSize > 0)
		return change.Finish(result, [&](WorkCopy& work) {
			return CommitVolumes(work, cancel);
		});
	return change.Finish(result);
}

status_t ArjArchiver::CheckVolumeNamesFree()
{
	for (size_t number = 1; number <= kLastVolume; number++) {
		std::string target = ArjVolumeTarget(fArchivePath.Path(), number);
		if (access(target.c_str(), F_OK) == 0) {
			BString text("arj: a file of a volume's name is in the way: ");
			text << target.c_str() << "\n";
			ReadErrorText(*this, text);
			return RESULT_ERRORS_FOUND;
		}
	}
	return RESULT_DONE;
}

status_t ArjArchiver::CommitVolumes(WorkCopy& work, volatile bool* cancel)
{
	std::vector<std::string> made = ArjMadeVolumes(work.Folder(), LeafOf(work.Path()));
	if (made.empty()) {
		ReadErrorText(*this, "arj: no volume was written\n");
		return RESULT_ERRORS_FOUND;
	}
	if (!MayCommit(cancel))
		return RESULT_CANCELLED;
	// The later volumes first, the first one last: a set without its first volume is no
	// archive a user would take for a whole one.
	for (size_t number = made.size(); number-- > 1;) {
		std::string target = ArjVolumeTarget(fArchivePath.Path(), number);
		if (rename((work.Folder() + "/" + made[number]).c_str(), target.c_str()) != 0) {
			for (size_t undo = number + 1; undo < made.size(); undo++)
				unlink(ArjVolumeTarget(fArchivePath.Path(), undo).c_str());
			BString text("arj: the volume could not be written: ");
			text << target.c_str() << "\n";
			ReadErrorText(*this, text);
			return RESULT_ERRORS_FOUND;
		}
	}
	status_t result = work.CommitFor(*this, cancel);
	if (result != RESULT_DONE) {
		for (size_t undo = 1; undo < made.size(); undo++)
			unlink(ArjVolumeTarget(fArchivePath.Path(), undo).c_str());
	}
	return result;
}

status_t ArjArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	auto take = [&](const BString& line) {
		BString name = AddedName(line.String());
		const char* leaf = FinalPathComponent(name.String());
		if (leaf[0] != '\0' && leaf[strlen(leaf) - 1] != '/')
			sender.Send(leaf);
		if (added != nullptr)
			added->AddString("path", name);
	};
	// A name holding line ends goes on in the lines after its "Adding" line, up to the
	// percentage.
	BString pending;
	int32 pendingLines = 0;
	while (reader.Next()) {
		const char* line = reader.Line();
		if (pendingLines > 0) {
			if (!IsAddingLine(line) && !IsRunLine(line) && pendingLines < kMaxNameLines) {
				pending << "\n" << line;
				pendingLines++;
				bool percent = false;
				AddedName(pending.String(), &percent);
				if (percent) {
					take(pending);
					pendingLines = 0;
				}
				continue;
			}
			take(pending);
			pendingLines = 0;
		}
		if (!IsAddingLine(line)) {
			outcome.Take(line);
			continue;
		}
		bool percent = false;
		AddedName(line, &percent);
		if (!percent) {
			pending = line;
			pendingLines = 1;
			continue;
		}
		take(line);
	}
	if (pendingLines > 0)
		take(pending);
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}

status_t ArjArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked == RESULT_DONE)
		checked = CheckSingleArchive();
	ArchiveChange change(*this, cancel);
	if (change.Begin(checked, work_copy_names(), ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();

	std::vector<std::string> names = PathStrings(request);
	fMembersAsked = !names.empty();
	status_t result = DeleteFromWorkCopy(change.Work(), names, progress, cancel, true, &report);
	fMembersAsked = false;
	if (result == -1)
		report = nullptr;
	return change.Finish(result);
}

status_t ArjArchiver::DeleteFromWorkCopy(WorkCopy& work, const std::vector<std::string>& names,
	BMessenger* progress, volatile bool* cancel, bool wholeRequest, char** report)
{
	StartArjCommand("d");
	fPipeMgr << "-i" << "-y";
	// Each name matches its full path only, and never reads as a switch.
	if (!names.empty())
		fPipeMgr << "-p";
	fPipeMgr << work.Path();
	if (!names.empty()) {
		fPipeMgr << "--";
		for (const std::string& name : names)
			fPipeMgr << ArjExactNameSet(name.c_str());
	}

	// Members an add replaces may not be there: nothing matching is no failure then.
	bool asked = fMembersAsked;
	fMembersAsked = wholeRequest && asked;
	fArchiveEmptied = false;
	char* unused = nullptr;
	char*& handed = report != nullptr ? *report : unused;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, handed, progress, cancel); };
	status_t result = RunOnWorkCopy(run);
	fMembersAsked = asked;
	// The archive stays, without members, where arj would have removed it.
	if (result == RESULT_DONE && fArchiveEmptied && !work.CopyExists()
		&& WriteEmptyArchive(fArchivePath.Path(), work.Path()) != B_OK) {
		ReadErrorText(*this, "arj: the emptied archive could not be written\n");
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t ArjArchiver::ReadDelete(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	(void)report;
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, 1034, cancel);
	// A name holding line ends goes on in the lines after its "Deleting" line.
	BString deleted;
	bool pending = false;
	auto send = [&]() {
		if (pending)
			sender.Send(FinalPathComponent(deleted.String()));
		pending = false;
	};
	while (reader.Next()) {
		const char* line = reader.Line();
		if (IsEmptiedArchiveLine(line)) {
			send();
			fArchiveEmptied = true;
		} else if (IsDeletingLine(line)) {
			send();
			deleted = DeletedName(line);
			pending = true;
		} else if (pending && !IsRunLine(line) && line[0] != '\0') {
			deleted << "\n" << line;
		} else {
			send();
			outcome.Take(line);
		}
	}
	send();
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}
