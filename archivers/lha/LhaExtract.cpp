// Extracting and testing.
#include "LhaArchiver.h"

#include "ArchiverCodes.h"
#include "HandedText.h"
#include "LhaLines.h"
#include "LhaListing.h"
#include "LhaNames.h"
#include "Progress.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

namespace {

const int kExtractReadSize = 927;

// lhasa rewrites a member's line with "- Melting  :" as it goes and ends it with "- Melted";
// jlha prints only "- Melted   :".
const char* const kMelting = "- Melting  :";
const char* const kMelted = "- Melted";
const char* const kTested = "- Tested";

void want_every_file(const BList& listing, std::vector<std::string>& wanted)
{
	for (int32 i = 0; i < listing.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing.ItemAt(i));
		if (IsFileEntry(entry))
			wanted.push_back(MemberKey(entry->fPathStr));
	}
}

}	// namespace

status_t LhaArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	// The listing gives the members a request stands for and the CRCs to check against.
	LhaEntries fresh;
	const BList* listing = nullptr;
	status_t listed = CurrentListing(fresh.List(), listing);
	std::vector<std::string> members;
	if (listed == RESULT_DONE && request != nullptr)
		listed = ExactMembers(request, false, members, *listing);
	if (listed != RESULT_DONE)
		return listed;
	fWanted.clear();
	if (request != nullptr) {
		for (const std::string& member : members)
			fWanted.push_back(MemberKey(member.c_str()));
		if (members.empty())
			return RESULT_DONE;	// folders without members: nothing to write
	} else
		want_every_file(*listing, fWanted);

	BPath destinationPath(destination);
	// The destination joins the switch: one argument.
	BString option("-xfw=");
	option << destinationPath.Path();
	fPipeMgr.FlushArgs();
	fPipeMgr << fLhaPath << option << fArchivePath.Path();
	for (const std::string& member : members)
		fPipeMgr << member.c_str();

	BString errors;
	int exitStatus = -1;
	ToolRun run;
	// Without a messenger the tool runs to its end first; its output is still read then, for
	// its failures (nothing is sent).
	run.runToEnd = progress == nullptr;
	run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	result = CheckedResult(result, exitStatus, errors);
	if (result == RESULT_DONE || result == RESULT_ERRORS_FOUND) {
		if (VerifyExtracted(*listing, destinationPath.Path()) != RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t LhaArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	fProblems.SetTo("");
	fDone.clear();
	ProgressSender sender(progress);
	WholeLineReader reader(output, kExtractReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (IsFailureLine(line)) {
			fProblems << "lha: ";
			fProblems.Append(line + (line[0] == '\r' ? 1 : 0), 300);
			fProblems << "\n";
			fProblems.ReplaceAll('\r', ' ');
			continue;
		}
		BString path;
		if (!PathBeforeMarker(line, kMelting, path) && !PathBeforeMarker(line, kMelted, path))
			continue;
		fDone.push_back(path.String());
		sender.Send(LeafFromPath(path.String()));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t LhaArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	// What this test adds to the error text goes into the report as well.
	size_t errorsBefore = strlen(ErrorText());
	fPipeMgr.FlushArgs();
	fPipeMgr << fLhaPath << "-t" << fArchivePath.Path();

	BString errors;
	int exitStatus = -1;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(*this, run);
	if (result == -1) {
		delete[] report;
		report = nullptr;
		return result;
	}
	if (result == RESULT_CANCELLED)
		return result;

	result = CheckedResult(result, exitStatus, errors);
	// jlha tests headers only: the data is checked against the listed CRCs here, and lhasa
	// says whether the listing holds every member.
	if (result == RESULT_DONE && Tool() == LHA_TOOL_JLHA) {
		LhaEntries fresh;
		const BList* listing = nullptr;
		result = CurrentListing(fresh.List(), listing);
		if (result == RESULT_DONE) {
			fPipeMgr.FlushArgs();
			fPipeMgr << fLhaPath << "-p" << fArchivePath.Path();
			ToolRun print;
			print.parser = [&](FILE* printed) {
				return VerifyPrinted(printed, *listing);
			};
			print.errors = ERRORS_AS_TEXT;
			print.errorText = &errors;
			print.flushAfter = true;
			fProblems.SetTo("");
			result = RunTool(*this, print);
			result = CheckedResult(result, 0, errors);
		}
		// An empty listing was set against lhasa's as it was read.
		if (result == RESULT_DONE && listing->CountItems() > 0)
			result = CountCheckedByLhasa(listing->CountItems());
	}
	if (strlen(ErrorText()) > errorsBefore) {
		BString text(report != nullptr ? report : "");
		text << "\n" << ErrorText() + errorsBefore;
		if (!text.EndsWith("\n"))
			text << "\n";
		delete[] report;
		report = NewHandedText(text);
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t LhaArchiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	fProblems.SetTo("");
	ProgressSender sender(progress);
	CharLineReader reader(output, cancel);
	BString text;
	while (reader.Next()) {
		if (!reader.EndedByLineFeed())
			continue;
		const char* line = reader.Line();
		text << line << "\n";
		if (IsFailureLine(line)) {
			fProblems << "lha: " << line << "\n";
			continue;
		}
		BString path;
		if (PathBeforeMarker(line, kTested, path))
			sender.Send(LeafFromPath(path.String()));
	}
	report = NewHandedText(text);
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}
