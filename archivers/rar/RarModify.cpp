#include "RarArchiver.h"
#include "RarExactNames.h"
#include "RarFileMirror.h"
#include "RarLines.h"
#include "RarMenu.h"
#include "RarOutcome.h"
#include "RarWorkCopy.h"

#include "ArchiveLock.h"
#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "WholeLines.h"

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

// What rar could add is kept also when some files could not be read or found (6, 10): the
// archive it wrote is sound. Its "non-fatal" 1 is a damaged archive it went on with, and the
// user's archive then stays as it was.
bool wrote_sound_archive(int exitStatus, status_t result)
{
	bool sound = exitStatus == 0 || exitStatus == 6 || exitStatus == 10;
	return sound && result != RESULT_PASSWORD_ERROR && result != RESULT_ARCHIVE_ERROR;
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

status_t RarArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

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
		return RESULT_ERRORS_FOUND;
	}

	RarWorkCopy work(*this, fArchivePath.Path());
	if (work.InitCheck() != B_OK)
		return work.Failure(*this);

	fPipeMgr.FlushArgs();
	fPipeMgr << fRarPath << "a";
	AppendAddSwitches();
	AppendPassword(false);
	fPipeMgr << work.WorkFolderSwitch().c_str() << "--" << work.Path();
	for (const std::string& name : names)
		fPipeMgr << name.c_str();
	if (patterns)
		fPipeMgr.SetWorkingDirectory(mirror.Folder().c_str());
	else if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	// rar pads each name with blanks up to its status: a name that ends in blanks of its own
	// is known by the request.
	fBlankEnded.clear();
	for (const std::string& name : names)
		if (!name.empty() && name.back() == ' ')
			fBlankEnded.push_back(name);

	RarRun run;
	status_t result = run.Run(*this, [&](FILE* output) {
		return ReadAdd(output, added, progress, cancel);
	});
	if (result != RESULT_CANCELLED && result != -1) {
		BString complaints = RarComplaints(run.Errors());
		if (is_damage_complaint(complaints.String())) {
			ReadErrorText(*this, complaints);
			result = RESULT_ARCHIVE_ERROR;
		} else
			result = run.Judge(*this, result);
		if (wrote_sound_archive(run.ExitStatus(), result) && work.CopyExists()) {
			status_t committed = work.CommitFor(*this, cancel);
			if (committed != RESULT_DONE)
				result = committed;
		}
	}
	if (patterns) {
		// The mirror goes: the working directory becomes the folder the names belong to.
		LockWorkingDirectory();
		if (chdir(mirror.Base().c_str()) != 0 && result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
		UnlockWorkingDirectory();
	}
	SetMimeType();
	return result;
}

BString RarArchiver::WithTrailingBlanks(const BString& name) const
{
	for (const std::string& original : fBlankEnded) {
		size_t end = original.find_last_not_of(' ');
		if (end != std::string::npos && original.compare(0, end + 1, name.String()) == 0
			&& (size_t)name.Length() == end + 1)
			return BString(original);
	}
	return name;
}

status_t RarArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	enum { kNone, kAfterFailedLine, kAfterWarning } pending = kNone;
	status_t result = RESULT_DONE;
	ProgressSender sender(progress);
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	RarMemberLine member;
	while (reader.Next()) {
		const char* line = reader.Line();
		bool memberLine = !reader.TooLong() && (ParseRarMemberLine(line, "Adding    ", member)
			|| ParseRarMemberLine(line, "Updating  ", member));
		// A member line without "OK" must be followed by a warning and then an "OK" line.
		if (pending == kAfterFailedLine) {
			pending = holds_ignoring_case(line, "WARNING:") ? kAfterWarning : kNone;
			if (pending == kNone)
				result = RESULT_ERRORS_FOUND;
			else
				continue;
		} else if (pending == kAfterWarning) {
			pending = kNone;
			if (!holds_ignoring_case(line, "OK"))
				result = RESULT_ERRORS_FOUND;
			if (!memberLine)
				continue;
		}
		if (!memberLine) {
			if (strstr(line, kHeaderComplaint) != nullptr) {
				ReadErrorText(*this, line);
				result = RESULT_ARCHIVE_ERROR;
			} else if (strncmp(line, "WARNING:", 8) == 0) {
				// "WARNING: No files", "WARNING: Cannot open 1 file": not all was added.
				ReadErrorText(*this, line);
				result = RESULT_ERRORS_FOUND;
			}
			continue;
		}
		if (!member.ok)
			pending = kAfterFailedLine;
		// rar prints a folder without its "/"; the names are relative to the working folder
		// it runs in, which is this process's.
		const char* leaf = FinalPathComponent(member.name.String());
		struct stat info;
		bool folder = lstat(member.name.String(), &info) == 0 && S_ISDIR(info.st_mode);
		if (leaf[0] != '\0' && leaf[strlen(leaf) - 1] != '/' && !folder)
			sender.Send(leaf);
		if (added != nullptr)
			added->AddString("path", WithTrailingBlanks(member.name));
	}
	if (pending != kNone)
		result = RESULT_ERRORS_FOUND;
	return reader.Cancelled() ? RESULT_CANCELLED : result;
}
