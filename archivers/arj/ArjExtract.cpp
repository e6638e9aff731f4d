/*
 * Runs arj to extract and to test, and turns its output into progress, error text and a result.
 * Extract first sets apart the members that would land outside the destination: it checks named
 * ones itself, and has FindLeavingMembers gather them for a whole archive. CollectExtraction then
 * builds the arguments and sets fExtractTarget, which ReadExtract needs to read names from arj's
 * lines. Both output parsers join names that run over several lines, and unless cancelled end in
 * Conclude; CheckExit then weighs the exit status.
 */
#include "ArjArchiver.h"
#include "ArjLines.h"
#include "ArjListing.h"
#include "ArjMenu.h"
#include "ArjNames.h"
#include "ArjVolumes.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "HandedText.h"
#include "LinkedFolders.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolProfile.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>
#include <strings.h>

#include <set>
#include <string>
#include <vector>

namespace {

const int kExtractReadSize = 727;
// The lines before the first member line of "arj t": banner, blank, archive, its dates.
const int32 kTestHeaderLines = 4;
// How many lines a member's name may run over, for names that hold line ends.
const int32 kMaxNameLines = 64;

BString refusal_text(const std::vector<std::string>& refused)
{
	return BString(RefusedThroughLinkText("arj", refused).c_str());
}

}	// namespace

// arj goes on from NAME.arj into NAME.a01 (any case); a name of another form may go on anywhere.
bool ArjArchiver::HasNextVolume() const
{
	std::string path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	// True is the cautious answer, also for an archive without a path: where volumes are in play,
	// it makes FindLeavingMembers run a listing instead of relying on Open's.
	if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".arj") != 0)
		return true;
	return ArjVolumeNames(path).InSet();
}

status_t ArjArchiver::FindLeavingMembers(std::vector<std::string>& leaving, volatile bool* cancel,
	const char* destination)
{
	// Open lists the first volume only.
	bool volumes = IsMarked(fSettingsMenu, ARJ_VOLUMES) || InVolumeSet();
	// Open's list serves only while the file is unchanged and no further volume can come in. It
	// holds just the members with a ".." step, as Open knows no destination; once a listed folder
	// leads through a link there, each member has to be checked below.
	if (fListedWhole && (!volumes || !HasNextVolume())
		&& FileStamp::Of(fArchivePath.Path(), true) == fListedStamp
		&& !AnyThroughLink(destination, fListedFolders)) {
		leaving.insert(leaving.end(), fListedLeaving.begin(), fListedLeaving.end());
		return RESULT_DONE;
	}
	StartArjCommand("v");
	// The volumes the extraction goes on into are listed too.
	if (volumes)
		fPipeMgr << "-v" << "-y";
	fPipeMgr << ArjOperand();
	ToolRun run;
	run.parser = [&](FILE* output) {
		ArjListingParser parser;
		WholeLineReader reader(output, LineReader::kListingReadSize, cancel);
		while (reader.Next()) {
			if (reader.TooLong() || !parser.Take(reader.Line(), reader.Length()))
				continue;
			const std::string path = parser.Member().path.String();
			if (HoldsParentStep(path) || LeadsThroughLink(destination, path))
				leaving.push_back(path);
		}
		return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
	};
	run.flushAfter = true;
	return RunTool(*this, run).result;
}

// Empty members stands for the whole archive, less those excluded.
void ArjArchiver::CollectExtraction(const char* destination, const char* overwrite,
	const std::vector<std::string>& members, const std::vector<std::string>& excluded)
{
	StartArjCommand("x");
	fPipeMgr << "-y" << "-i";
	if (overwrite != nullptr)
		fPipeMgr << overwrite;
	// A set is read across its volumes.
	if (IsMarked(fSettingsMenu, ARJ_VOLUMES) || InVolumeSet())
		fPipeMgr << "-v";
	AppendPassword(false);
	// Named members are matched by their full paths, each name after "--".
	if (!members.empty())
		fPipeMgr << "-p";
	for (const std::string& name : excluded) {
		BString exclusion("-x");
		fPipeMgr << (exclusion << ArjExactName(name.c_str()));
	}
	// With its "/", arj takes the destination as a folder even where its name holds [ ].
	fExtractTarget = destination;
	if (!fExtractTarget.EndsWith("/"))
		fExtractTarget << "/";
	fPipeMgr << ArjOperand() << fExtractTarget;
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
	status_t first = CheckFirstVolume();
	if (first != RESULT_DONE)
		return first;
	BPath destinationPath(destination);
	std::string target = destinationPath.Path() != nullptr ? destinationPath.Path() : ".";
	// So does one whose folder in the destination is a symbolic link that leads out of it.
	std::vector<std::string> names = PathStrings(request);
	std::vector<std::string> refused;
	std::vector<std::string> asked;
	for (const std::string& name : names) {
		bool leaves = HoldsParentStep(name) || LeadsThroughLink(target, name);
		(leaves ? refused : asked).push_back(name);
	}
	if (names.empty()) {
		status_t listed = FindLeavingMembers(refused, cancel, target.c_str());
		if (listed == RESULT_CANCELLED || listed == -1)
			return listed;
	}
	// Going on with nothing left to ask for would extract everything, since CollectExtraction
	// takes an empty list as the whole archive.
	if (!names.empty() && asked.empty()) {
		ReadErrorText(*this, refusal_text(refused));
		return RESULT_ERRORS_FOUND;
	}

	const char* overwrite = progress != nullptr ? ArjOverwriteSwitch(fSettingsMenu) : nullptr;
	CollectExtraction(target.c_str(), overwrite, asked,
		names.empty() ? refused : std::vector<std::string>());

	// Set before the run, because Conclude reads it from within the parser. When it is false,
	// output of an archive without members sets fEmptyArchive, and CheckExit then tolerates exit
	// status 1.
	fMembersAsked = !asked.empty() && overwrite == nullptr;
	ToolRun run;
	if (progress != nullptr)
		run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(*this, run);
	status_t result = CheckExit(ran, ran.result);
	fMembersAsked = false;
	// The other members are extracted by now, but a refused one still makes the whole a failure. A
	// cancelled run and -1 keep their own result.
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
	MemberLineJoiner joiner(kMaxNameLines);
	auto take = [&](const char* line) {
		if (!joiner.Member()) {
			outcome.Take(line);
			return;
		}
		bool ok = false;
		BString name = ExtractedName(line, fExtractTarget.String(), &ok);
		if (!ok)
			outcome.TakeFailedMember(line);
		// The rest of a member carried over from the volume before is the same member.
		if (!joiner.Continues(name))
			sender.Send(LeafFromPath(name.String()));
	};
	while (reader.Next()) {
		// One line read can release several: the joiner holds back a member line whose name may go
		// on, so Next is asked until it has no more.
		for (const char* line = joiner.Take(reader.Line(), IsExtractingLine(reader.Line()));
				line != nullptr; line = joiner.Next())
			take(line);
	}
	// The last line may still be held when the output ends. It has to be taken before Conclude, or
	// a failure in it would not count.
	if (const char* line = joiner.Rest())
		take(line);
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	return Conclude(outcome);
}

status_t ArjArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	status_t first = CheckFirstVolume();
	if (first != RESULT_DONE)
		return first;
	StartArjCommand("t");
	fPipeMgr << "-i";
	// A set is tested across its volumes.
	if (InVolumeSet())
		fPipeMgr << "-v" << "-y";
	AppendPassword(false);
	fPipeMgr << ArjOperand();

	fMembersAsked = false;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	ToolOutcome ran = RunTool(*this, run);
	status_t result = ran.result;
	if (result == -1 || result == RESULT_CANCELLED)
		return result;
	const BString& errors = ran.errors;
	if (!errors.IsEmpty()) {
		ReadErrorText(*this, errors);
		result = RESULT_ERRORS_FOUND;
		// The old report is copied before it is freed; the new one holds arj's output followed by
		// the error text.
		BString whole(report != nullptr ? report : "");
		whole << "\n" << errors << "\n";
		delete[] report;
		report = NewHandedText(whole);
	}
	return CheckExit(ran, result);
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
	MemberLineJoiner joiner(kMaxNameLines);
	auto take = [&](const char* line) {
		if (!joiner.Member()) {
			outcome.Take(line);
			return;
		}
		bool ok = false;
		BString name = TestedName(line, &ok);
		if (!ok) {
			outcome.TakeFailedMember(line);
			result = RESULT_ERRORS_FOUND;
		}
		if (!name.EndsWith("/") && !name.IsEmpty() && !joiner.Continues(name))
			sender.Send(FinalPathComponent(name.String()));
	};
	while (reader.Next()) {
		char* read = reader.Line();
		collected << read << "\n";
		char* start = read + CountCharsInFront(read, ' ');
		bool memberLine = ++lineNumber >= kTestHeaderLines && IsTestingLine(start);
		for (const char* line = joiner.Take(memberLine ? start : read, memberLine);
				line != nullptr; line = joiner.Next())
			take(line);
	}
	if (const char* line = joiner.Rest())
		take(line);
	// Made before the check for cancelling, so a cancelled test still hands over what was read.
	report = NewHandedText(collected);
	if (reader.Cancelled())
		return RESULT_CANCELLED;
	// Called even when a member has failed already, since it also puts the complaints into the
	// error text. A password error outranks the plain failure of members.
	status_t concluded = Conclude(outcome);
	if (concluded == RESULT_PASSWORD_ERROR)
		return concluded;
	return result != RESULT_DONE ? result : concluded;
}
