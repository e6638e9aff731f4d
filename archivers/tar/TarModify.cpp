// Creating, appending to and deleting from an archive, each a change through ArchiveChange.
//
// tar changes an archive in place. An append writes past the archive's members only: what it
// may write is kept first (ArchiveTail) and put back when the change fails, is cancelled, or the
// host begins to leave, so that the archive is then byte for byte as it was, at the cost of a
// copy of its end only. A deletion moves every member after the first one deleted: a host
// killed in the middle of it (SIGKILL, which nothing undoes) would leave the archive damaged, so
// a change that deletes works on a copy of the archive, which takes its place once complete. A
// file that is already a member is replaced: its old members go before tar appends the new
// ones, in the same change, on a copy.
#include "TarArchiver.h"

#include "ArchiveChange.h"
#include "ArchiveTail.h"
#include "ArchiverAddon.h"
#include "Progress.h"
#include "Requests.h"
#include "TarBlocks.h"
#include "TarLines.h"
#include "TarNames.h"
#include "TarOutcome.h"
#include "ToolRun.h"
#include "WorkCopy.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

status_t TailProblem(Archiver& archiver, const ArchiveTail& tail)
{
	BString text("tar: ");
	text << tail.Problem().c_str() << "\n";
	return ReadErrorText(archiver, text);
}

// The undo of a change in place that did not go through: the archive is put back as it was.
status_t PutBack(Archiver& archiver, ArchiveTail& tail, status_t result)
{
	if (!tail.PutBack()) {
		TailProblem(archiver, tail);
		// Cancelled or not, the archive is not as it was: the user must hear of it.
		return RESULT_ERRORS_FOUND;
	}
	return result;
}

WorkCopyNames TarWorkCopyNames()
{
	return WorkCopyNames::AfterArchive("tar", "archive.tar");
}

std::string Unescaped(std::string name)
{
	name.resize(TarUnescape(&name[0]));
	return name;
}

}	// namespace

status_t TarArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

// A run whose output is only read, as the argument list stands: its complaints and its end
// are for the change that follows, which meets the same archive and files.
static status_t RunReading(Archiver& archiver, const std::function<void(FILE*)>& read)
{
	ToolRun run;
	run.parser = [&](FILE* output) {
		read(output);
		return RESULT_DONE;
	};
	run.errors = ERRORS_NOT_READ;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	return RunTool(archiver, run).result;
}

status_t TarArchiver::ListBlocks(std::vector<TarBlock>& members, const BMessage* names,
	bool recursive)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-tR";
	if (!recursive)
		fPipeMgr << "--no-recursion";
	fPipeMgr << "-f" << fArchivePath.Path();
	// The members named, as tar matches them: it names those it does not find on its error
	// stream, which is not read.
	AppendTarOperands(fPipeMgr, names);
	return RunReading(*this, [&](FILE* listing) { members = ReadTarBlocks(listing); });
}

status_t TarArchiver::NamesToStore(const char* folder, const BMessage* files,
	std::set<std::string>& names)
{
	fPipeMgr.FlushArgs();
	// Into /dev/null GNU tar names what it would store without reading any file's data.
	fPipeMgr << fTarPath << "-cv" << "-f" << "/dev/null";
	AppendTarOperands(fPipeMgr, files);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);
	return RunReading(*this, [&](FILE* output) {
		TarLineReader reader(output, LineReader::kReadSize);
		while (reader.Next())
			names.insert(StoredName(std::string(reader.Line(), reader.Length())));
	});
}

status_t TarArchiver::MembersReplaced(const char* folder, const BMessage* files,
	BMessage& replaced)
{
	if (!BEntry(fArchivePath.Path(), true).Exists())
		return RESULT_DONE;
	std::set<std::string> names;
	status_t result = NamesToStore(folder, files, names);
	if (result != RESULT_DONE || names.empty())
		return result;
	BMessage stored('list');
	for (const std::string& name : names)
		stored.AddString("path", Unescaped(name).c_str());
	// tar finds the ones it holds, unless they are too many to name: then it lists all.
	bool named = OperandsFit(&stored);
	std::vector<TarBlock> members;
	result = ListBlocks(members, named ? &stored : nullptr, false);
	for (const TarBlock& member : members) {
		if (names.count(member.name) != 0)
			replaced.AddString("path", Unescaped(member.name).c_str());
	}
	return result;
}

status_t TarArchiver::RunDelete(const char* archive, const BMessage* request, bool recursive,
	char*& report, BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath;
	if (!recursive)
		fPipeMgr << "--no-recursion";
	fPipeMgr << "-pv" << "-f" << archive << "--delete";
	AppendTarOperands(fPipeMgr, request);

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	// tar --delete on a damaged archive can die without a word, its work half done.
	return JudgeTarChange(*this, RunTool(*this, run));
}

status_t TarArchiver::RunAppend(const char* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-pv" << "-f" << archive << "-r";
	AppendTarOperands(fPipeMgr, files);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	ToolRun run;
	run.parser = [=](FILE* output) { return ReadAdd(output, added, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	// "Removing leading `/' from member names" is a warning; the member is stored.
	return JudgeTarChange(*this, RunTool(*this, run));
}

status_t TarArchiver::ReplaceMembers(const char* archive, const BMessage& replaced,
	const char* folder, BMessage* files, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	if (!replaced.IsEmpty()) {
		char* none = nullptr;
		result = RunDelete(archive, &replaced, false, none, nullptr, nullptr);
	}
	return result == RESULT_DONE
		? RunAppend(archive, folder, files, added, progress, cancel) : result;
}

status_t TarArchiver::AddInPlace(const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	BMessage replaced('list');
	status_t result = MembersReplaced(folder, files, replaced);
	return result == RESULT_DONE ? ReplaceMembers(fArchivePath.Path(), replaced, folder, files,
		added, progress, cancel) : result;
}

status_t TarArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	ArchiveChange change(*this, cancel, added);
	ArchiveTail tail;
	if (change.BeginInPlace(CheckAdd(*this, creating, files), [&](status_t result) {
			return PutBack(*this, tail, result);
		}) != RESULT_DONE)
		return change.Result();
	off_t size = 0;
	if (BEntry(change.Path(), true).GetSize(&size) == B_OK && size > 0 && size < kTarBlockBytes)
		return change.Finish(NoTarArchive(*this, change.Path()));

	BMessage replaced('list');
	status_t result = MembersReplaced(folder, files, replaced);
	if (result != RESULT_DONE)
		return change.Finish(result);
	if (!replaced.IsEmpty()) {
		// The deletion goes to a copy, in a change of its own that ends this one: it holds
		// the archive's lock once more (counted, never waited for).
		ArchiveChange onCopy(*this, cancel, added);
		if (onCopy.Begin(RESULT_DONE, TarWorkCopyNames(), ArchiveChange::kExisting)
				!= RESULT_DONE)
			return onCopy.Result();
		return onCopy.Finish(ReplaceMembers(onCopy.Path(), replaced, folder, files,
			onCopy.Reported(), progress, cancel));
	}

	if (!tail.Keep(change.Path()))
		return change.Finish(TailProblem(*this, tail));
	return change.Finish(RunAppend(change.Path(), folder, files, change.Reported(), progress,
		cancel));
}

status_t TarArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	TarLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		// The line shrinks in place here, so the trailing-slash test below needs the returned
		// length, not the reader's.
		size_t length = TarUnescape(reader.Line());
		const char* line = reader.Line();
		// A folder such as "docs/" sends no progress but is still recorded in added.
		if (length > 0 && line[length - 1] != '/')
			sender.Send(FinalPathComponent(line));
		if (added != nullptr)
			added->AddString("path", line);
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t TarArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	ArchiveChange change(*this, cancel);
	if (change.Begin(CheckDelete(*this, request, report), TarWorkCopyNames(),
			ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();
	status_t result = RunDelete(change.Path(), request, true, report, progress, cancel);
	if (result == -1)
		report = nullptr;
	return change.Finish(result);
}

// Drops the text but reads to the end, since a tool writing into a full pipe would block. Plain
// LineReader is enough, as the pieces of a long line need no joining.
status_t TarArchiver::ReadDelete(FILE* output, char*&, BMessenger*, volatile bool*)
{
	LineReader reader(output, LineReader::kReadSize);
	while (reader.Next()) {
	}
	return RESULT_DONE;
}
