/*
 * Extracts and tests through arj, reading its output line by line for progress and complaints.
 * Extract first sorts out members whose paths hold a ".." component, from the names asked for or,
 * for a whole archive, through FindLeavingMembers. CollectExtraction then builds the command, and
 * ReadExtract follows the run when there is a messenger for progress. Test works alike with
 * ReadTest, and also hands back arj's text as a report. The methods share fPipeMgr, flushed before
 * each command is built, and fExtractTarget, which CollectExtraction must set before ReadExtract
 * uses it.
 */
#include "ArjArchiver.h"
#include "ArjLines.h"
#include "ArjListing.h"
#include "ArjMenu.h"
#include "ArjNames.h"

#include "ArchiverCodes.h"
#include "FileTree.h"
#include "HandedText.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

const int kExtractReadSize = 727;
// The lines before the first member line of "arj t": banner, blank, archive, its dates.
const int32 kTestHeaderLines = 4;

BString refusal_text(const std::vector<std::string>& refused)
{
	BString text;
	for (const std::string& name : refused)
		text << "arj: not extracted, its path leads outside the destination: " << name.c_str()
			<< "\n";
	return text;
}

}	// namespace

// arj goes on from NAME.arj into NAME.a01 (any case); a name of another form may go on anywhere.
bool ArjArchiver::HasNextVolume() const
{
	// Without a path the string is empty and the answer is true, so that with volumes switched on
	// Open's list is not relied on.
	std::string path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".arj") != 0)
		return true;
	// The dot stays: "/data/x.arj" gives the stem "/data/x.", and with it "/data/x.a01".
	std::string stem = path.substr(0, path.size() - 3);
	struct stat info;
	// lstat looks at the name itself, so a symbolic link counts even where its target is gone.
	for (const char* next : {"a01", "A01"})
		if (lstat((stem + next).c_str(), &info) == 0)
			return true;
	return false;
}

status_t ArjArchiver::FindLeavingMembers(std::vector<std::string>& leaving, volatile bool* cancel)
{
	// Open lists the first volume only.
	if (fListedWhole && (!IsMarked(fSettingsMenu, ARJ_VOLUMES) || !HasNextVolume())
		&& FileStamp::Of(fArchivePath.Path(), true) == fListedStamp) {
		leaving.insert(leaving.end(), fListedLeaving.begin(), fListedLeaving.end());
		return RESULT_DONE;
	}
	// This replaces the arguments in fPipeMgr, so the method has to run before CollectExtraction,
	// not after it.
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << "v";
	// The volumes the extraction goes on into are listed too.
	if (IsMarked(fSettingsMenu, ARJ_VOLUMES))
		fPipeMgr << "-v" << "-y";
	fPipeMgr << ArjArchiveOperand(fArchivePath.Path());
	ToolRun run;
	run.parser = [&](FILE* output) {
		ArjListingParser parser;
		WholeLineReader reader(output, LineReader::kListingReadSize, cancel);
		while (reader.Next()) {
			// Take is true at a member's data line, and only then does Member() hold the finished
			// path.
			if (!reader.TooLong() && parser.Take(reader.Line(), reader.Length())
				&& HoldsParentStep(parser.Member().path.String()))
				leaving.push_back(parser.Member().path.String());
		}
		return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
	};
	run.flushAfter = true;
	return RunTool(*this, run);
}

void ArjArchiver::CollectExtraction(const char* destination, const char* overwrite,
	const std::vector<std::string>& members, const std::vector<std::string>& excluded)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << "x" << "-y" << "-i";
	if (overwrite != nullptr)
		fPipeMgr << overwrite;
	if (IsMarked(fSettingsMenu, ARJ_VOLUMES))
		fPipeMgr << "-v";
	// Named members are matched by their full paths, each name after "--".
	if (!members.empty())
		fPipeMgr << "-p";
	// Each exclusion is one argument, "-x" joined to the name. Extract fills this list only when
	// no members are named.
	for (const std::string& name : excluded) {
		BString exclusion("-x");
		fPipeMgr << (exclusion << ArjExactName(name.c_str()));
	}
	// With its "/", arj takes the destination as a folder even where its name holds [ ].
	fExtractTarget = destination;
	if (!fExtractTarget.EndsWith("/"))
		fExtractTarget << "/";
	fPipeMgr << ArjArchiveOperand(fArchivePath.Path()) << fExtractTarget;
	if (!members.empty()) {
		fPipeMgr << "--";
		for (const std::string& name : members)
			fPipeMgr << ArjExactName(name.c_str());
	}
}

status_t ArjArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	// arj writes a member named "a/../../x" outside the destination: such members are
	// refused, and the others extracted.
	std::vector<std::string> names = PathStrings(request);
	std::vector<std::string> refused;
	std::vector<std::string> asked;
	// Asked for "a/b" and "a/../../x", the first goes to asked and the second to refused.
	for (const std::string& name : names)
		(HoldsParentStep(name) ? refused : asked).push_back(name);
	// No names means the whole archive, so the members to leave out must be known before the
	// command is built.
	if (names.empty()) {
		status_t listed = FindLeavingMembers(refused, cancel);
		if (listed == RESULT_CANCELLED || listed == -1)
			return listed;
	}
	// Stops here because an empty asked would make CollectExtraction build a command without
	// names, which extracts the whole archive.
	if (!names.empty() && asked.empty()) {
		ReadErrorText(*this, refusal_text(refused));
		return RESULT_ERRORS_FOUND;
	}

	const char* overwrite = progress != nullptr ? ArjOverwriteSwitch(fSettingsMenu) : nullptr;
	BPath destinationPath(destination);
	CollectExtraction(destinationPath.Path(), overwrite, asked,
		names.empty() ? refused : std::vector<std::string>());

	int exitStatus = -1;
	// Set before the run, since Conclude reads it at the end of parsing. With an overwrite switch
	// in the command, a count of 0 files is not taken to mean that no name matched.
	fMembersAsked = !asked.empty() && overwrite == nullptr;
	ToolRun run;
	if (progress != nullptr)
		run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	result = CheckExit(result, exitStatus);
	fMembersAsked = false;
	// Refusals turn even a good run into RESULT_ERRORS_FOUND, although the other members were
	// extracted; a cancelled run, or one that gave -1, keeps its result.
	if (result != RESULT_CANCELLED && result != -1 && !refused.empty()) {
		ReadErrorText(*this, refusal_text(refused));
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t ArjArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, kExtractReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (!IsExtractingLine(line)) {
			outcome.Take(line);
			continue;
		}
		bool ok = false;
		BString name = ExtractedName(line, fExtractTarget.String(), &ok);
		// A line without the closing "OK" becomes a complaint, and its name is still sent as
		// progress.
		if (!ok)
			outcome.TakeFailedMember(line);
		sender.Send(LeafFromPath(name.String()));
	}
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}

status_t ArjArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	// Set first, so that an early return leaves the caller a null report and not a stray pointer.
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << "t" << "-i" << ArjArchiveOperand(fArchivePath.Path());

	BString errors;
	int exitStatus = -1;
	fMembersAsked = false;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(*this, run);
	if (result == -1 || result == RESULT_CANCELLED)
		return result;
	if (!errors.IsEmpty()) {
		ReadErrorText(*this, errors);
		result = RESULT_ERRORS_FOUND;
		// The old report is copied before it is freed, and the longer text takes its place in the
		// same pointer.
		BString whole(report != nullptr ? report : "");
		whole << "\n" << errors << "\n";
		delete[] report;
		report = NewHandedText(whole);
	}
	return CheckExit(result, exitStatus);
}

status_t ArjArchiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	int32 lineNumber = -1;
	BString collected;
	ProgressSender sender(progress);
	ArjOutcome outcome;
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		char* line = reader.Line();
		collected << line << "\n";
		char* rest = line + CountCharsInFront(line, ' ');
		if (++lineNumber < kTestHeaderLines || !IsTestingLine(rest)) {
			outcome.Take(line);
			continue;
		}
		bool ok = false;
		BString name = TestedName(rest, &ok);
		if (!ok) {
			outcome.TakeFailedMember(rest);
			result = RESULT_ERRORS_FOUND;
		}
		// Folders, with their closing "/", and empty names send no progress.
		if (!name.EndsWith("/") && !name.IsEmpty())
			sender.Send(FinalPathComponent(name.String()));
	}
	// Made before the check for a cancel, so that a cancelled test still hands back the lines read
	// so far.
	report = NewHandedText(collected);
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	// Called even after a failed member, because it also puts the complaints into ErrorText.
	status_t concluded = Conclude(outcome);
	return result != RESULT_DONE ? result : concluded;
}
