#include "RarArchiver.h"
#include "RarExactNames.h"
#include "RarLines.h"
#include "RarMenu.h"
#include "RarOutcome.h"

#include "ArchiverAddon.h"
#include "HandedText.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "WholeLines.h"
#include "LineText.h"

#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

const int kExtractReadSize = 727;
const char* const kExtracting = "Extracting  ";
const char* const kTesting = "Testing     ";
const char* const kCreating = "Creating    ";

// The names as unrar takes them.
std::vector<std::string> requested_names(const BMessage* request)
{
	std::vector<std::string> names = PathStrings(request);
	for (std::string& name : names)
		name = RarMemberArgument(name.c_str()).String();
	return names;
}

std::vector<std::string> listed_paths(const BList& entries)
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < entries.CountItems(); i++)
		paths.push_back(static_cast<ArchiveEntry*>(entries.ItemAt(i))->fPathStr);
	return paths;
}

// Of the requested names, those no member of the listing answers; none when nothing is listed.
std::vector<std::string> unlisted_names(const BList& entries,
	const std::vector<std::string>& names)
{
	if (entries.IsEmpty())
		return std::vector<std::string>();	// not listed: nothing to tell by
	RarRequestedNames listed("", names);
	for (const std::string& path : listed_paths(entries))
		listed.Take(RarMemberArgument(path.c_str()).String());
	return listed.Missing();
}

// One extraction's reading of unrar's lines: progress for each member extracted, and, where
// named members were asked for, which of the names were answered; only those count where the
// members were extracted through a scratch folder (patterns caught others too).
class ExtractReader {
public:
	ExtractReader(BMessenger* progress, RarRequestedNames* requested, bool onlyRequested)
		: fSender(progress), fRequested(requested), fOnlyRequested(onlyRequested)
	{
	}

	status_t Read(FILE* output, volatile bool* cancel)
	{
		WholeLineReader reader(output, kExtractReadSize, cancel);
		RarLineJoiner joiner({kExtracting, kCreating});
		auto take = [this](const char* line) { Take(line); };
		while (reader.Next()) {
			const char* line = reader.Line();
			if (StartsWith(line, "Total errors:"))
				fResult = RESULT_ERRORS_FOUND;
			if (!reader.TooLong())
				joiner.Feed(line, take);
		}
		joiner.End(take);
		return reader.Cancelled() ? RESULT_CANCELLED : fResult;
	}

private:
	void Take(const char* line)
	{
		RarMemberLine member;
		if (ParseRarMemberLine(line, kCreating, member)) {
			if (fRequested != nullptr)
				fRequested->Take(member.name.String());
			return;
		}
		if (!ParseRarMemberLine(line, kExtracting, member))
			return;
		// A member whose line has no "OK" failed; unrar says why on standard error.
		if (!member.ok)
			fResult = RESULT_ERRORS_FOUND;
		bool named = fRequested != nullptr && fRequested->Take(member.name.String());
		if (fOnlyRequested && !named)
			return;	// caught by a pattern, not asked for
		const char* leaf = LeafFromPath(member.name.String());
		if (leaf[0] != '\0')
			fSender.Send(leaf);
	}

	ProgressSender fSender;
	RarRequestedNames* fRequested;
	bool fOnlyRequested;
	status_t fResult = RESULT_DONE;
};

}	// namespace

status_t RarArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	BPath destinationPath(destination);
	std::vector<std::string> names = RarFoldedNames(requested_names(request),
		listed_paths(fEntriesList));
	bool patterns = false, unpassable = false;
	for (const std::string& name : names) {
		patterns = patterns || IsRarPattern(name.c_str());
		unpassable = unpassable || IsUnpassableRarName(name);
	}
	// A name unrar cannot be given: everything goes into the scratch folder, and the named
	// members are taken from there.
	patterns = patterns || unpassable;
	const char* overwrite = progress != nullptr ? UnrarOverwriteSwitch(fSettingsMenu) : "-o+";

	RarScratchExtraction scratch(destinationPath.Path() ? destinationPath.Path() : "", names);
	if (patterns && !scratch.Prepare())
		return RESULT_ERRORS_FOUND;
	std::string target = patterns ? scratch.Folder() : std::string(destinationPath.Path()
		? destinationPath.Path() : "");

	RarNameList list(TempDirectoryPath());
	if (!list.Write(unpassable ? std::vector<std::string>() : names))
		return RESULT_ERRORS_FOUND;

	fPipeMgr.FlushArgs();
	// In the scratch folder everything is new; the overwrite mode applies to the move.
	fPipeMgr << fUnrarPath << "x" << "-idp" << "-c-" << (patterns ? "-o+" : overwrite);
	// Alone, "-u" and "-f" make unrar ask before it replaces a file, and stop there.
	if (!patterns && (strcmp(overwrite, "-u") == 0 || strcmp(overwrite, "-f") == 0))
		fPipeMgr << "-o+";
	if (IsMarked(fSettingsMenu, RAR_KEEP_BROKEN))
		fPipeMgr << "-kb";
	if (!IsMarked(fSettingsMenu, RAR_ATTRIBUTES))
		fPipeMgr << "-ee";
	AppendPassword(true);
	if (!list.ListArgument().empty())
		fPipeMgr << "-scfl";
	// After "--" a member name beginning with "-" is a name.
	fPipeMgr << "--" << ToolArchive().c_str();
	if (!list.ListArgument().empty())
		fPipeMgr << list.ListArgument().c_str();
	for (const std::string& name : list.OnCommandLine())
		fPipeMgr << name.c_str();
	fPipeMgr << (target + "/").c_str();

	RarRun run;
	RarRequestedNames requested(target, names);
	// A member that "-o-", "-u" or "-f" passes over gets no line, and when they pass over all,
	// unrar ends as if nothing matched: which names match is then the listing's to say.
	bool skipping = !patterns && strcmp(overwrite, "-o+") != 0;
	if (skipping)
		run.Tolerate(10);
	ExtractReader extraction(progress, names.empty() ? nullptr : &requested, patterns);
	status_t result = run.Run(*this, [&](FILE* output) {
		return extraction.Read(output, cancel);
	});
	result = run.Judge(*this, result);
	if (result == RESULT_DONE || result == RESULT_ERRORS_FOUND) {
		for (const std::string& name : skipping ? unlisted_names(fEntriesList, names)
				: requested.Missing()) {
			// unrar prints a name with a line end over two lines: the scratch folder tells.
			if (patterns && scratch.Holds(name))
				continue;
			std::string why = "No member matched " + name + "\n";
			ReadErrorText(*this, why.c_str());
			result = RESULT_ERRORS_FOUND;
		}
	}
	if (patterns && result != RESULT_CANCELLED && result != -1
		&& !scratch.MoveNamed(RarOverwriteOf(overwrite))) {
		ReadErrorText(*this, "rar: an extracted member could not be put in its place\n");
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t RarArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	return ExtractReader(progress, nullptr, false).Read(output, cancel);
}

status_t RarArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnrarPath << "t";
	AppendPassword(true);
	fPipeMgr << "-idp" << ToolArchive().c_str();

	RarRun run;
	status_t result = run.Run(*this, [&](FILE* output) {
		return ReadTest(output, report, progress, cancel);
	});
	if (result == -1 || result == RESULT_CANCELLED)
		return result;
	BString complaints = RarComplaints(run.Errors());
	result = run.Judge(*this, result);
	if (result != RESULT_DONE && !complaints.IsEmpty() && report != nullptr) {
		BString whole(report);
		whole << "\n" << complaints;
		if (!complaints.EndsWith("\n"))
			whole << "\n";
		delete[] report;
		report = NewHandedText(whole);
	}
	return result;
}

status_t RarArchiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	// Folders are tested too, and today's unrar prints them without a "/".
	std::set<std::string> folders;
	for (int32 i = 0; i < fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i));
		if (entry->fIsDir)
			folders.insert(RarMemberArgument(entry->fPathStr).String());
	}

	status_t result = RESULT_DONE;
	int32 lineNumber = -1;
	BString collected;
	ProgressSender sender(progress);
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	// unrar tests a link of a RAR 4 archive without a status: a line without one, followed at
	// once by the next member's or by "All OK", is no failure (a failure is followed by its
	// "Total errors", and unrar says why on standard error).
	bool withoutStatus = false;
	auto take = [&](const char* line) {
		RarMemberLine member;
		bool memberLine = ParseRarMemberLine(line, kTesting, member);
		if (withoutStatus && !memberLine && strcmp(line, "All OK") != 0)
			result = RESULT_ERRORS_FOUND;
		withoutStatus = false;
		if (!memberLine)
			return;
		withoutStatus = !member.ok;
		if (member.name.EndsWith("/") || folders.count(member.name.String()) > 0)
			return;
		sender.Send(FinalPathComponent(member.name.String()));
	};
	RarLineJoiner joiner({kTesting});
	while (reader.Next()) {
		char* line = reader.Line();
		collected << line << "\n";
		// The first four lines are unrar's banner and the archive's name.
		if (++lineNumber <= 3 || reader.TooLong())
			continue;
		char* rest = line + CountCharsInFront(line, ' ');
		if (StartsWith(rest, "Total errors:"))
			result = RESULT_ERRORS_FOUND;
		joiner.Feed(rest, take);
	}
	joiner.End(take);
	if (withoutStatus)
		result = RESULT_ERRORS_FOUND;
	if (reader.Cancelled())
		result = RESULT_CANCELLED;
	report = NewHandedText(collected);
	return result;
}
