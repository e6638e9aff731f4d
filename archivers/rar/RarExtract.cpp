#include "RarArchiver.h"
#include "RarExactNames.h"
#include "RarLines.h"
#include "RarMenu.h"
#include "RarOutcome.h"

#include "ArchiverCodes.h"
#include "HandedText.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

const int kExtractReadSize = 727;
const char* const kExtracting = "Extracting  ";
const char* const kTesting = "Testing     ";
const char* const kCreating = "Creating    ";

bool starts_with(const char* text, const char* prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The names as unrar takes them.
std::vector<std::string> requested_names(const BMessage* request)
{
	std::vector<std::string> names = PathStrings(request);
	for (std::string& name : names)
		name = RarMemberArgument(name.c_str()).String();
	return names;
}

}	// namespace

status_t RarArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	BPath destinationPath(destination);
	std::vector<std::string> names = requested_names(request);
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
	fPipeMgr << "--" << fArchivePath.Path();
	if (!list.ListArgument().empty())
		fPipeMgr << list.ListArgument().c_str();
	for (const std::string& name : list.OnCommandLine())
		fPipeMgr << name.c_str();
	fPipeMgr << (target + "/").c_str();

	RarRun run;
	RarRequestedNames requested(target, names);
	fRequested = names.empty() ? nullptr : &requested;
	fOnlyRequested = patterns;
	// A member that "-o-", "-u" or "-f" passes over gets no line, and when they pass over all,
	// unrar ends as if nothing matched: which names match is then the listing's to say.
	bool skipping = !patterns && strcmp(overwrite, "-o+") != 0;
	if (skipping)
		run.Tolerate(10);
	status_t result = run.Run(*this, [&](FILE* output) {
		return ReadExtract(output, progress, cancel);
	});
	fRequested = nullptr;
	result = run.Judge(*this, result);
	if (result == RESULT_DONE || result == RESULT_ERRORS_FOUND) {
		for (const std::string& name : skipping ? UnlistedNames(names) : requested.Missing()) {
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

std::vector<std::string> RarArchiver::UnlistedNames(const std::vector<std::string>& names)
{
	if (fEntriesList.IsEmpty())
		return std::vector<std::string>();	// not listed: nothing to tell by
	RarRequestedNames listed("", names);
	for (int32 i = 0; i < fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i));
		listed.Take(RarMemberArgument(entry->fPathStr).String());
	}
	return listed.Missing();
}

status_t RarArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	ProgressSender sender(progress);
	auto take = [&](const char* line) {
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
			result = RESULT_ERRORS_FOUND;
		bool named = fRequested != nullptr && fRequested->Take(member.name.String());
		if (fOnlyRequested && !named)
			return;	// caught by a pattern, not asked for
		const char* leaf = LeafFromPath(member.name.String());
		if (leaf[0] != '\0')
			sender.Send(leaf);
	};
	WholeLineReader reader(output, kExtractReadSize, cancel);
	RarLineJoiner joiner({kExtracting, kCreating});
	while (reader.Next()) {
		const char* line = reader.Line();
		if (starts_with(line, "Total errors:"))
			result = RESULT_ERRORS_FOUND;
		if (!reader.TooLong())
			joiner.Feed(line, take);
	}
	joiner.End(take);
	return reader.Cancelled() ? RESULT_CANCELLED : result;
}

status_t RarArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnrarPath << "t";
	AppendPassword(true);
	fPipeMgr << "-idp" << fArchivePath.Path();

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
	auto take = [&](const char* line) {
		RarMemberLine member;
		if (!ParseRarMemberLine(line, kTesting, member))
			return;
		if (!member.ok)
			result = RESULT_ERRORS_FOUND;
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
		if (starts_with(rest, "Total errors:"))
			result = RESULT_ERRORS_FOUND;
		joiner.Feed(rest, take);
	}
	joiner.End(take);
	if (reader.Cancelled())
		result = RESULT_CANCELLED;
	report = NewHandedText(collected);
	return result;
}
