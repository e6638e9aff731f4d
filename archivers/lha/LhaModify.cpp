// Adding, deleting and creating. Only jlha changes archives; lhasa answers either with its
// usage. jlha renames the archive it changes to NAME.bak and leaves that behind, and an
// interrupted run leaves a half-written archive: each change goes through ArchiveChange, on a
// work copy that replaces the archive once the run succeeded.
#include "LhaArchiver.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "LhaLines.h"
#include "LhaListing.h"
#include "LhaNames.h"
#include "Progress.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

#include <map>

namespace {

const char* const kFrozen = "- Frozen(";
const char* const kDeleted = "delete ";
const size_t kDeletedLength = 7;
const int kDeleteReadSize = 1032;

// The tool names its backup after the archive: a short leaf keeps both within limits.
WorkCopyNames LhaWorkCopyNames()
{
	return WorkCopyNames::Fixed("lha", "work.lzh");
}

}	// namespace

status_t LhaArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	// The archive need not exist: lha makes a new one.
	(void)creating;
	status_t checked = CheckAdd(*this, true, files);
	if (checked == RESULT_DONE)
		checked = CheckWriter();
	std::vector<std::string> names = PathStrings(files);
	if (checked == RESULT_DONE)
		checked = CheckStorableNames(folder, names);
	ArchiveChange change(*this, cancel, added);
	if (change.Begin(checked, LhaWorkCopyNames(), ArchiveChange::kMayCreate) != RESULT_DONE)
		return change.Result();
	// An archive that is there is written anew with what jlha reads of it.
	if (change.Work().CopyExists()) {
		std::vector<std::string> none;
		status_t listed = WriterMembers(nullptr, none);
		if (listed != RESULT_DONE)
			return change.Finish(listed);
	}
	return RunChange(change, AddSwitch(), names, folder, [&](FILE* output) {
		return ReadAdd(output, change.Reported(), progress, cancel);
	});
}

status_t LhaArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckDelete(*this, request, report);
	if (checked == RESULT_DONE)
		checked = CheckWriter();
	ArchiveChange change(*this, cancel);
	if (change.Begin(checked, LhaWorkCopyNames(), ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();
	std::vector<std::string> members;
	status_t listed = WriterMembers(request, members);
	if (listed != RESULT_DONE)
		return change.Finish(listed);
	char* unused = nullptr;
	return RunChange(change, "-d", members, nullptr, [&](FILE* output) {
		return ReadDelete(output, unused, progress, cancel);
	});
}

status_t LhaArchiver::CheckWriter()
{
	LhaTool tool = Tool();
	if (tool == LHA_TOOL_UNKNOWN)
		return -1;
	if (tool == LHA_TOOL_LHASA) {
		ReadErrorText(*this, "lha: this lha is lhasa, which can list, extract and test "
			"archives but not add to them or delete from them\n");
		return RESULT_NOT_SUPPORTED;
	}
	// jlha would write a self-extractor anew as a plain archive, without its program.
	if (HasLeadIn(fArchivePath.Path())) {
		return Refused("lha: the archive has a program (a self-extractor's) or other data in "
			"front of it: jlha would write it anew without that, so it is left as it is\n");
	}
	return RESULT_DONE;
}

status_t LhaArchiver::CheckStorableNames(const char* folder, const std::vector<std::string>& names)
{
	// A backslash in a level 0 header becomes "/"; in a level 1 header lhasa reads it as a
	// path separator, as DOS archivers mean it there.
	BString addSwitch = AddSwitch();
	bool level0 = addSwitch.EndsWith("0") || (addSwitch.EndsWith("1") && fLhasaPath[0] != '\0');
	std::vector<std::string> renamed;
	for (const std::string& path : names)
		FindRenamedPaths(folder, path.c_str(), level0, renamed);
	// jlha would store these under other names ("?" for each character beyond Latin-1, "/"
	// for a backslash at level 0): nothing is added rather than an archive whose names are
	// not the files'.
	if (renamed.empty())
		return RESULT_DONE;
	BString text;
	for (const std::string& path : renamed)
		text << "lha: \"" << path.c_str() << "\": jlha cannot store this name\n";
	return Refused(text);
}

// jlha writes the new archive from the members it could read of the old one: whatever it
// cannot read (level 3 headers), or reads under another name, would be gone. An archive that
// lists with trouble, or that jlha reads otherwise than the reader, is left alone.
status_t LhaArchiver::WriterMembers(const BMessage* request, std::vector<std::string>& members)
{
	LhaEntries fresh;
	const BList* listing = nullptr;
	std::map<std::string, std::string> writerNames;
	status_t listed = WriterListing(fresh, listing, writerNames);
	if (listed == RESULT_DONE && request != nullptr)
		listed = ExactMembers(request, true, members, *listing);
	if (listed != RESULT_DONE)
		return listed;
	// jlha matches the names as it lists them.
	for (std::string& member : members) {
		auto found = writerNames.find(member);
		if (found != writerNames.end())
			member = found->second;
	}
	return RESULT_DONE;
}

status_t LhaArchiver::RunChange(ArchiveChange& change, const BString& operation,
	const std::vector<std::string>& names, const char* folder, const ToolRun::Parser& parser)
{
	StartArguments(fLhaPath);
	fPipeMgr << operation << change.Path();
	for (const std::string& name : names)
		fPipeMgr << name.c_str();
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	ToolRun run;
	run.parser = parser;
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = Run(run);
	fProblems.SetTo("");
	status_t result = CheckedResult(ran, ran.result);
	if (result == RESULT_DONE)
		fListedValid = false;
	return change.Finish(result);
}

status_t LhaArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	CharLineReader reader(output, cancel);
	while (reader.Next()) {
		BString path;
		if (!reader.EndedByLineFeed() || !PathBeforeMarker(reader.Line(), kFrozen, path))
			continue;
		if (added != nullptr)
			added->AddString("path", path);
		sender.Send(LeafFromPath(path.String()));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t LhaArchiver::ReadDelete(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	(void)report;
	fDone.clear();
	ProgressSender sender(progress);
	WholeLineReader reader(output, kDeleteReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (strncmp(line, kDeleted, kDeletedLength) != 0)
			continue;
		fDone.push_back(line + kDeletedLength);
		sender.Send(FinalPathComponent(line + kDeletedLength));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}
