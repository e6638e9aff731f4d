// Extraction ("x") and test ("t"). The older 7za printed "Extracting  NAME" and "Testing     NAME"
// lines, with an error text after five blanks; today's prints "- NAME" and "T NAME" with "-bb1",
// tells of damaged members on standard error, and counts them in "Sub items Errors:".
#include "z7Archiver.h"
#include "z7KeptFiles.h"
#include "z7Lines.h"
#include "z7Menu.h"

#include "ArchiverCodes.h"
#include "HandedText.h"
#include "Progress.h"
#include "Requests.h"
#include "WholeLines.h"

#include <string.h>

namespace {

const int kExtractReadSize = 927;

// What today's 7za says around the member lines, the same in extraction and test.
struct RunSummary {
	bool currentForm = false;	// "Extracting archive:" / "Testing archive:" seen
	bool everythingOk = false;
	bool itemErrors = false;

	// Takes the line if it is one of the summary's opening lines.
	bool Take(const char* line)
	{
		if (StartsWith(line, "Extracting archive: ") || StartsWith(line, "Testing archive: ")) {
			currentForm = true;
			return true;
		}
		if (StartsWith(line, "Everything is Ok"))
			everythingOk = true;
		else if (StartsWith(line, "Sub items Errors:") || StartsWith(line, "ERROR:")
			|| StartsWith(line, "Archives with Errors:"))
			itemErrors = true;
		return false;
	}

	// What the summary adds to a run the member lines found sound.
	status_t Verdict(status_t result) const
	{
		if (result != RESULT_DONE)
			return result;
		if (itemErrors || (currentForm && !everythingOk))
			return RESULT_ERRORS_FOUND;
		return result;
	}
};

}	// namespace

status_t z7Archiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	BPath destinationPath(destination);
	const char* overwrite = progress != nullptr ? OverwriteSwitch(fSettingsMenu) : "-aoa";
	// Only "-aoa" writes over the user's files; the other modes keep or rename them.
	KeptFiles kept(TempDirectoryPath());
	if (strcmp(overwrite, "-aoa") == 0
		&& !kept.Keep(destinationPath.Path(), fEntriesList, request))
		return RESULT_ERRORS_FOUND;

	BString output("-o");
	output << destinationPath.Path();
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "x" << output << overwrite << "-bb1";
	AppendExactNames(fPipeMgr, fArchivePath.Path(), request, MemberName);

	status_t result;
	if (progress != nullptr)
		result = RunSevenZip([&](FILE* out) { return ReadExtract(out, progress, cancel); });
	else
		result = RunSevenZip(nullptr, true);
	fPipeMgr.FlushArgs();
	if (result != RESULT_DONE)
		kept.PutBack();
	return result;
}

status_t z7Archiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	ProgressSender sender(progress);
	BMessage& message = sender.Message();
	RunSummary summary;
	WholeLineReader reader(output, kExtractReadSize, cancel);
	bool waited = true;
	while ((waited = WaitForOutput(output, cancel)) && reader.Next()) {
		const char* line = reader.Line();
		if (summary.Take(line))
			continue;
		if (StartsWith(line, "Extracting")) {
			message.RemoveName("error");
			BString member(line);
			member.RemoveFirst("Extracting  ");
			int32 blanks = member.FindLast("     ");
			if (blanks > 0) {
				message.AddString("error", member.String() + blanks + 5);
				member.Truncate(blanks);
				result = RESULT_ERRORS_FOUND;
			}
			sender.Send(LeafFromPath(member.String()));
		} else if (StartsWith(line, "No files to process")) {
			message.RemoveName("error");
			message.AddString("error", "Files not found");
			message.RemoveName("text");
			sender.SendMessage();
			result = RESULT_ARCHIVE_ERROR;
		} else if (StartsWith(line, "- ") && !reader.TooLong()) {
			// Folders are made on the way to their members; the host counts files.
			const char* name = After(line, "- ");
			if (!IsFolderPath(name)) {
				message.RemoveName("error");
				sender.Send(LeafFromPath(name));
			}
		}
	}
	if (!waited || reader.Cancelled())
		return RESULT_CANCELLED;
	return summary.Verdict(result);
}

status_t z7Archiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "t" << "-bd" << "-bb1" << "--" << fArchivePath.Path();
	status_t result = RunSevenZip([&](FILE* out) {
		return ReadTest(out, report, progress, cancel);
	});
	if (result != RESULT_CANCELLED)
		AppendErrorText(report);
	return result;
}

status_t z7Archiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	bool inArchive = false;
	bool errorSeen = false;
	BString collected;
	ProgressSender sender(progress);
	RunSummary summary;
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	bool waited = true;
	while ((waited = WaitForOutput(output, cancel)) && reader.Next()) {
		const char* line = reader.Line();
		collected.Append(line, reader.Length());
		collected << "\n";
		if (reader.Length() < 2 || summary.Take(line))
			continue;
		if (StartsWith(line, "T ")) {
			const char* name = After(line, "T ");
			if (!IsFolderPath(name))
				sender.Send(FinalPathComponent(name));
			continue;
		}
		const char* rest = line + strspn(line, " ");
		if (StartsWith(rest, "Testing")) {
			BString member(strlen(rest) > 12 ? rest + 12 : "");
			while (member.EndsWith(" "))
				member.Truncate(member.Length() - 1);
			sender.Send(FinalPathComponent(member.String()));
		} else if (StartsWith(rest, "Processing archive:"))
			inArchive = true;
		else if (StartsWith(rest, "Everything is Ok") && !errorSeen) {
			result = RESULT_DONE;
			inArchive = false;
		} else if (inArchive && !StartsWith(rest, "No files to process")) {
			errorSeen = true;
			result = RESULT_ERRORS_FOUND;
		}
	}
	report = NewHandedText(collected);
	if (!waited || reader.Cancelled())
		return RESULT_CANCELLED;
	return summary.Verdict(result);
}
