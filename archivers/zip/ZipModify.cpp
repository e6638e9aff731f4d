#include "ZipArchiver.h"
#include "ZipMenu.h"
#include "ZipNames.h"
#include "ZipVolumes.h"
#include "UnzipRun.h"
#include "ZipRequests.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "VolumeFiles.h"
#include "WorkCopy.h"
#include "LineText.h"

#include <string.h>

namespace {

const size_t kVerbLength = 9;	// "  adding:", "updating:", "deleting:"

// Not errors: zip cannot keep a file type here, and deleting the last member empties the
// archive.
const char* const kFileTypeWarning = "zip warning: couldn't write complete file type";
const char* const kEmptiedWarning = "zip warning: zip file empty\n";

// zip prints its own warnings and errors on standard output, a warning after a tab. These say
// that the archive or a requested file was not handled; the other warnings ("zip file empty",
// "ignoring FIFO", the file type one) are notes, and where nothing was done at all a
// "zip error:" line follows them.
bool is_zip_failure(const char* line)
{
	line += strspn(line, " \t");
	if (StartsWith(line, "zip error:") || StartsWith(line, "zip I/O error:"))
		return true;
	if (!StartsWith(line, "zip warning:") || strstr(line, kFileTypeWarning) != nullptr)
		return false;
	const char* const failures[] = {"name not matched", " not found or empty",
		"could not open for reading", "Not all files were readable"};
	for (const char* failure : failures)
		if (strstr(line, failure) != nullptr)
			return true;
	return false;
}

// The path of an "  adding:" or "updating:" line, without zip's bracketed note and the blank
// before it.
BString added_path(const char* line)
{
	BString path(strlen(line) > kVerbLength + 1 ? line + kVerbLength + 1 : "");
	int32 bracket = path.FindLast('(');
	if (bracket >= 0)
		path.Truncate(bracket > 0 ? bracket - 1 : 0);
	return path;
}

}	// namespace

// zip writes a changed archive anew beside it and renames it over the old one, or, where the
// archive has another hard link, copies it back over the archive in place, which a signal can
// cut short. So zip changes a copy in a private folder beside the archive (where its own
// temporary file lands too), which takes the archive's place once the change is complete.
WorkCopyNames ZipWorkCopyNames()
{
	return WorkCopyNames::AfterArchive("zip", "archive.zip");
}

status_t ZipArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked == RESULT_DONE)
		checked = RefuseSplitSet();
	if (checked != RESULT_DONE)
		return checked;
	// The password reads encrypted members (through 7za); zip would take one for new members
	// only in its argument list, where any local user can read it. Members added without the
	// encryption the user asked for would be a secret left open.
	if (Password().Length() > 0) {
		ReadErrorText(*this, "zip: members are not added encrypted: zip takes a password only "
			"in its argument list, where other users can read it; add without a password\n");
		return RESULT_NOT_SUPPORTED;
	}
	// A "volume size" makes a new split archive (zip -s), which zip cannot do while it adds.
	int64 volumeSize = RequestedVolumeSize(files);
	if ((checked = CheckNewVolumes(volumeSize, creating)) != RESULT_DONE)
		return checked;
	ArchiveChange change(*this, cancel, added);
	if (change.Begin(checked, ZipWorkCopyNames(),
			creating ? ArchiveChange::kMayCreate : ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();

	fPipeMgr.FlushArgs();
	fPipeMgr << fZipPath << "-y" << ZipLevelSwitch(fSettingsMenu);
	if (IsMarked(fSettingsMenu, ZIP_RECURSE))
		fPipeMgr << "-r";
	if (volumeSize > 0)
		fPipeMgr << "-s" << ZipSplitSize(volumeSize).c_str();
	fPipeMgr << change.Path();
	AppendPaths(fPipeMgr, files, ZipFileArgument);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	ToolRun run;
	run.parser = [&](FILE* output) {
		return ReadAdd(output, change.Reported(), progress, cancel);
	};
	run.errors = ERRORS_READ_ERR_STREAM;
	run.tolerated = kFileTypeWarning;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(*this, run);
	// The error stream's verdict is the run's, but zip's complaints come on standard output.
	status_t result = ran.result;
	if (result == RESULT_DONE && ran.parsed != RESULT_DONE)
		result = ran.parsed;
	if (volumeSize > 0)
		return change.Finish(result, [&](WorkCopy& work) {
			return PlaceNewVolumes(work, cancel);
		});
	return change.Finish(result);
}

status_t ZipArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	ProgressSender sender(progress);
	LineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (strncmp(line, "  adding:", kVerbLength) != 0
			&& strncmp(line, "updating:", kVerbLength) != 0) {
			// The rest of an over-long line belongs to a name, whatever it says.
			if (!reader.Continuation() && is_zip_failure(line))
				result = ReadErrorText(*this, line);
			continue;
		}
		BString path = added_path(line);
		const char* leaf = FinalPathComponent(path.String());
		if (leaf[0] != '\0' && leaf[strlen(leaf) - 1] != '/')
			sender.Send(leaf);
		if (added != nullptr)
			added->AddString("path", path);
	}
	return reader.Cancelled() ? RESULT_CANCELLED : result;
}

status_t ZipArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked == RESULT_DONE)
		checked = RefuseSplitSet();
	if (checked != RESULT_DONE)
		return checked;
	ArchiveChange change(*this, cancel);
	if (change.Begin(checked, ZipWorkCopyNames(), ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();
	std::vector<BString> patterns = RequestPatterns(*this, request, ZipMemberPattern);

	fPipeMgr.FlushArgs();
	fPipeMgr << fZipPath << change.Path() << "-d";
	for (const BString& pattern : patterns)
		fPipeMgr << pattern;

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(*this, run);
	const BString& errors = ran.errors;
	status_t result = ran.result;
	if (result == -1)
		report = nullptr;
	else if (result != RESULT_CANCELLED && errors.Length() > 1
		&& errors.FindFirst(kEmptiedWarning) < 0 && errors.FindFirst(kFileTypeWarning) < 0)
		result = RESULT_ERRORS_FOUND;
	return change.Finish(result);
}

status_t ZipArchiver::ReadDelete(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	(void)report;
	status_t result = RESULT_DONE;
	ProgressSender sender(progress);
	LineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (strncmp(line, "deleting:", kVerbLength) != 0) {
			// The rest of an over-long line belongs to a name, whatever it says.
			if (!reader.Continuation() && is_zip_failure(line))
				result = ReadErrorText(*this, line);
			continue;
		}
		// The blank after the colon is zip's, not the member's.
		const char* path = line + kVerbLength;
		if (*path == ' ')
			path++;
		sender.Send(FinalPathComponent(path));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : result;
}
