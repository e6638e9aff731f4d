#include "RarArchiver.h"
#include "RarExactNames.h"
#include "RarFileMirror.h"
#include "RarLines.h"
#include "RarMenu.h"
#include "RarOutcome.h"
#include "RarVolumes.h"
#include "RarWorkCopy.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "PipeMgr.h"
#include "Progress.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "VolumeFiles.h"
#include "WholeLines.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char* const kHeaderComplaint = "- the file header is corrupt";

bool holds_ignoring_case(const char* text, const char* part)
{
	return BString(text).IFindFirst(part) >= 0;
}

// What rar says of an archive it cannot add to: older versions on standard output, today's
// on standard error.
bool is_damage_complaint(const char* text)
{
	return strstr(text, kHeaderComplaint) != nullptr
		|| strstr(text, "archive header is corrupt") != nullptr
		|| strstr(text, "ERROR: Bad archive") != nullptr;
}

// A volume set is never changed: rar says so when it is asked to.
bool is_volume_refusal(const char* text)
{
	return strstr(text, "Cannot modify volume") != nullptr;
}

// Puts the volumes rar made in the work folder beside the archive asked for, under names of
// their own ("NAME.part1.rar" ...), none of which may be there already. The first volume's
// path goes to first; on a failure none is left.
status_t commit_volumes(Archiver& archiver, const WorkCopy& work,
	const std::vector<std::string>& volumes, const std::string& target, volatile bool* cancel,
	std::string& first)
{
	if (!MayCommit(cancel))
		return RESULT_CANCELLED;
	std::vector<std::string> placed;
	std::string problem;
	for (const std::string& volume : volumes) {
		std::string to = RarVolumeTarget(target, volume);
		if (link((work.Folder() + "/" + volume).c_str(), to.c_str()) != 0) {
			problem = errno == EEXIST ? to + " is there already"
				: "cannot put " + to + " in place: " + strerror(errno);
			break;
		}
		placed.push_back(to);
	}
	if (problem.empty() && !placed.empty()) {
		first = placed.front();
		return RESULT_DONE;
	}
	for (const std::string& path : placed)
		unlink(path.c_str());
	ReadErrorText(archiver, BString("rar: ") << (problem.empty() ? "rar wrote no volume"
		: problem.c_str()) << "\n");
	return RESULT_ERRORS_FOUND;
}

// One add's reading of rar's lines. A name that ends in blanks of its own cannot be told from
// the padding: the request knows it. A member carried on into the next volume of a new set has
// no status on its line; rar opens the next volume ("Creating archive NAME"), goes on with
// "..." and the name, and gives the status where the member ends.
class AddReader {
public:
	AddReader(BMessage* added, BMessenger* progress, const std::vector<std::string>& names)
		: fAdded(added), fSender(progress)
	{
		for (const std::string& name : names)
			if (!name.empty() && name.back() == ' ')
				fBlankEnded.push_back(name);
	}

	status_t Read(RarArchiver& archiver, FILE* output, volatile bool* cancel)
	{
		WholeLineReader reader(output, LineReader::kReadSize, cancel);
		while (reader.Next())
			Take(archiver, reader.Line(), reader.TooLong());
		if (fPending != kNone)
			fResult = RESULT_ERRORS_FOUND;
		return reader.Cancelled() ? RESULT_CANCELLED : fResult;
	}

	// What the lines said, a cancel aside.
	status_t Parsed() const { return fResult; }

private:
	enum Pending { kNone, kAfterFailedLine, kAfterWarning, kInNextVolume };

	void Take(RarArchiver& archiver, const char* line, bool tooLong)
	{
		RarMemberLine member;
		bool memberLine = !tooLong && (ParseRarMemberLine(line, "Adding    ", member)
			|| ParseRarMemberLine(line, "Updating  ", member));
		bool volumeLine = IsRarVolumeLine(line);
		bool between = line[0] == '\0' || strncmp(line, kRecoveryRecord,
			strlen(kRecoveryRecord)) == 0;
		// A member line without "OK" must be followed by a warning and then an "OK" line, or go
		// on in the next volume.
		switch (fPending) {
			case kNone:
				break;
			case kAfterFailedLine:
				if (volumeLine) {
					fPending = kInNextVolume;
					return;
				}
				if (between) {
					fSkipped++;
					return;
				}
				// Not a volume after all, when blank lines came first: the line after the
				// member's held no warning.
				fPending = fSkipped == 0 && holds_ignoring_case(line, "WARNING:") ? kAfterWarning
					: kNone;
				if (fPending == kAfterWarning)
					return;
				fResult = RESULT_ERRORS_FOUND;
				break;
			case kAfterWarning:
				fPending = kNone;
				if (!holds_ignoring_case(line, "OK"))
					fResult = RESULT_ERRORS_FOUND;
				if (!memberLine)
					return;
				break;
			case kInNextVolume: {
				RarMemberLine rest;
				if (volumeLine || between)
					return;
				if (!tooLong && ParseRarMemberLine(line, kContinued, rest)) {
					fPending = rest.ok ? kNone : kAfterFailedLine;
					fSkipped = 0;
					return;
				}
				fPending = kNone;
				fResult = RESULT_ERRORS_FOUND;
				break;
			}
		}
		if (!memberLine) {
			if (strstr(line, kHeaderComplaint) != nullptr) {
				ReadErrorText(archiver, line);
				fResult = RESULT_ARCHIVE_ERROR;
			} else if (strncmp(line, "WARNING:", 8) == 0) {
				// "WARNING: No files", "WARNING: Cannot open 1 file": not all was added.
				ReadErrorText(archiver, line);
				fResult = RESULT_ERRORS_FOUND;
			}
			return;
		}
		if (!member.ok) {
			fPending = kAfterFailedLine;
			fSkipped = 0;
		}
		// rar prints a folder without its "/"; the names are relative to the working folder
		// it runs in, which is this process's.
		const char* leaf = FinalPathComponent(member.name.String());
		struct stat info;
		bool folder = lstat(member.name.String(), &info) == 0 && S_ISDIR(info.st_mode);
		if (leaf[0] != '\0' && leaf[strlen(leaf) - 1] != '/' && !folder)
			fSender.Send(leaf);
		if (fAdded != nullptr)
			fAdded->AddString("path", WithTrailingBlanks(member.name));
	}

	BString WithTrailingBlanks(const BString& name) const
	{
		for (const std::string& original : fBlankEnded) {
			size_t end = original.find_last_not_of(' ');
			if (end != std::string::npos && original.compare(0, end + 1, name.String()) == 0
				&& (size_t)name.Length() == end + 1)
				return BString(original.c_str());
		}
		return name;
	}

	static constexpr const char* kRecoveryRecord = "Adding data recovery record";
	static constexpr const char* kContinued = "...       ";

	BMessage* fAdded;
	ProgressSender fSender;
	std::vector<std::string> fBlankEnded;
	Pending fPending = kNone;
	int fSkipped = 0;				// blank and recovery-record lines after a failed line
	status_t fResult = RESULT_DONE;
};

// What rar could add is kept also when some files could not be read or found (6, 10): the
// archive it wrote is sound. Its "non-fatal" 1 is a damaged archive it went on with, and the
// user's archive then stays as it was.
bool wrote_sound_archive(int exitStatus, status_t result)
{
	bool sound = exitStatus == 0 || exitStatus == 6 || exitStatus == 10;
	return sound && result != RESULT_PASSWORD_ERROR && result != RESULT_ARCHIVE_ERROR;
}

// Whether the names, after rar's path, switches and the two paths of the work copy, fit in the
// room the kernel gives an argument list.
bool fit_on_command_line(const std::vector<std::string>& names)
{
	size_t used = 3 * 4096 + 1024;
	for (const std::string& name : names)
		used += name.size() + 1 + sizeof(char*);
	return used < PipeMgr::ArgumentSpace();
}

}	// namespace

void RarArchiver::AppendAddSwitches()
{
	fPipeMgr << "-ol" << "-c-" << "-ow" << "-idp" << "-o+" << RarLevelSwitch(fSettingsMenu);
	fPipeMgr << (IsMarked(fSettingsMenu, RAR_DISABLE_SOLID) ? "-s-" : "-s");
	if (!IsMarked(fSettingsMenu, RAR_MULTIMEDIA))
		fPipeMgr << "-mm";
	if (IsMarked(fSettingsMenu, RAR_RECOVERY_RECORD))
		fPipeMgr << "-rr";
	// "-r" would also look for each plain name in every subfolder; "-r0" recurses into the
	// folders that are named only.
	if (IsMarked(fSettingsMenu, RAR_RECURSE))
		fPipeMgr << "-r0";
}

status_t RarArchiver::CheckAddition(bool creating, const BMessage* files, int64 volumeSize)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	if (!creating && RefuseVolumeSet() != RESULT_DONE)
		return RESULT_NOT_SUPPORTED;
	if (volumeSize < 0) {
		ReadErrorText(*this, "rar: the volume size is no number of bytes above 0\n");
		return RESULT_UNKNOWN_ERROR;
	}
	const char* target = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	struct stat there;
	if (volumeSize > 0 && lstat(target, &there) == 0) {
		ReadErrorText(*this, BString("rar: ") << target << " is there already; a "
			"volume set is made as a new archive\n");
		return RESULT_ERRORS_FOUND;
	}
	return RESULT_DONE;
}

status_t RarArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	// Only a new archive is made in volumes.
	int64 volumeSize = creating ? RequestedVolumeSize(files) : 0;
	std::string target = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	ArchiveChange change(*this, cancel, added);
	if (change.Begin(CheckAddition(creating, files, volumeSize), RarWorkCopyNames(),
			creating ? ArchiveChange::kMayCreate : ArchiveChange::kExisting, nullptr,
			TempDirectoryPath()) != RESULT_DONE)
		return change.Result();

	std::vector<std::string> names = PathStrings(files);
	bool patterns = false;
	for (const std::string& name : names)
		patterns = patterns || IsRarPattern(name.c_str());
	std::string base = folder != nullptr ? folder : "";
	if (base.empty()) {
		char here[4096];
		if (getcwd(here, sizeof(here)) != nullptr)
			base = here;
	}
	RarFileMirror mirror(base);
	if (patterns && !mirror.Build(names)) {
		ReadErrorText(*this, "rar: the files to add could not be set apart from their "
			"look-alikes\n");
		return change.Finish(RESULT_ERRORS_FOUND);
	}

	std::vector<std::string> arguments;
	for (const std::string& name : names) {
		// A folder's name that is a pattern matches the folder alone, not what it holds; with
		// a "/" after it rar takes the folder's contents.
		struct stat info;
		bool folderPattern = patterns && IsRarPattern(name.c_str()) && !name.empty()
			&& name.back() != '/' && stat((base + "/" + name).c_str(), &info) == 0
			&& S_ISDIR(info.st_mode);
		arguments.push_back(folderPattern ? name + "/" : name);
	}
	// Names that overflow the argument list go to rar in a list file (a name that cannot be
	// written in one keeps them all on the command line, which then fails to start).
	RarNameList list(TempDirectoryPath());
	bool listed = !fit_on_command_line(arguments) && list.Write(arguments);
	std::string listArgument = listed ? list.ListArgument() : std::string();

	fPipeMgr.FlushArgs();
	fPipeMgr << fRarPath << "a";
	AppendAddSwitches();
	if (volumeSize > 0)
		fPipeMgr << (std::string("-v") + std::to_string((long long)volumeSize) + "b").c_str();
	AppendPassword(false);
	if (!listArgument.empty())
		fPipeMgr << "-scfl";
	fPipeMgr << RarWorkFolderSwitch(change.Work()).c_str() << "--" << change.Path();
	if (!listArgument.empty())
		fPipeMgr << listArgument.c_str();
	for (const std::string& name : listed ? list.OnCommandLine() : arguments)
		fPipeMgr << name.c_str();
	if (patterns)
		fPipeMgr.SetWorkingDirectory(mirror.Folder().c_str());
	else if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	RarRun run;
	AddReader reader(change.Reported(), progress, names);
	status_t result = run.Run(*this, [&](FILE* output) {
		return reader.Read(*this, output, cancel);
	});
	bool sound = false;
	if (result != RESULT_CANCELLED && result != -1) {
		BString complaints = RarComplaints(run.Errors());
		if (is_damage_complaint(complaints.String())) {
			ReadErrorText(*this, complaints);
			result = RESULT_ARCHIVE_ERROR;
		} else if (is_volume_refusal(complaints.String())) {
			RefuseVolumeSet();
			result = RESULT_NOT_SUPPORTED;
		} else
			result = run.Judge(*this, result);
		sound = wrote_sound_archive(run.ExitStatus(), result);
	}
	if (patterns) {
		// The mirror goes: the working directory becomes the folder the names belong to.
		LockWorkingDirectory();
		if (chdir(mirror.Base().c_str()) != 0 && result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
		UnlockWorkingDirectory();
	}
	status_t finished = change.FinishKeeping(result, sound, [&](WorkCopy& work) {
		return PlaceAddition(work, volumeSize > 0, target, cancel);
	});
	// Older rar complains of a damaged header after the lines of the members it added to its
	// copy. The copy stays out of place, but the host still hears what rar took, beside the
	// complaint.
	if (finished == RESULT_ARCHIVE_ERROR && reader.Parsed() == RESULT_ARCHIVE_ERROR
		&& added != nullptr) {
		for (const std::string& path : PathStrings(change.Reported()))
			added->AddString("path", path.c_str());
	}
	return finished;
}

status_t RarArchiver::PlaceAddition(WorkCopy& work, bool inVolumes, const std::string& target,
	volatile bool* cancel)
{
	std::vector<std::string> volumes = inVolumes
		? RarMadeVolumes(work.Folder(), LeafOf(work.Path())) : std::vector<std::string>();
	if (volumes.size() > 1) {
		std::string first;
		status_t placed = commit_volumes(*this, work, volumes, target, cancel, first);
		if (placed == RESULT_DONE)
			fArchivePath.SetTo(first.c_str());
		return placed;
	}
	// A new archive rar made nothing of is not made.
	return work.CopyExists() ? work.CommitFor(*this, cancel) : (status_t)RESULT_DONE;
}

status_t RarArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	return AddReader(added, progress, std::vector<std::string>()).Read(*this, output, cancel);
}

std::string RarArchiver::ToolArchive() const
{
	return RarVolumeNames(fArchivePath.Path() != nullptr ? fArchivePath.Path() : "").First();
}

status_t RarArchiver::RefuseVolumeSet()
{
	const char* path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	if (!fVolumeSet && !RarVolumeNames(path).InSet())
		return RESULT_DONE;
	ReadErrorText(*this, BString("rar: ") << path << " is a volume of a set; rar changes no "
		"volume set\n");
	return RESULT_NOT_SUPPORTED;
}
