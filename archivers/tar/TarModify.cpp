// Creating, appending to and deleting from an archive.
//
// tar changes an archive in place. An append writes past the archive's members only: what it
// may write is kept first (ArchiveTail) and put back when the change fails, is cancelled, or the
// host begins to leave, so that the archive is then byte for byte as it was, at the cost of a
// copy of its end only. A deletion moves every member after the first one deleted: a host
// killed in the middle of it (SIGKILL, which nothing undoes) would leave the archive damaged, so
// a change that deletes works on a copy of the archive, which takes its place once complete. A
// file that is already a member is replaced: its old members go before tar appends the new
// ones, in the same change.
#include "TarArchiver.h"

#include "ArchiveLock.h"
#include "ArchiveTail.h"
#include "ArchiverAddon.h"
#include "Progress.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "TarBlocks.h"
#include "TarLines.h"
#include "TarNames.h"
#include "TarOutcome.h"
#include "ToolRun.h"
#include "WorkCopy.h"

#include <string.h>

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

int32 CountPaths(const BMessage* message)
{
	return (int32)PathStrings(message).size();
}

// The result of a change that did not go through: the archive is put back as it was.
status_t Undo(Archiver& archiver, ArchiveTail& tail, status_t result)
{
	if (!tail.PutBack()) {
		TailProblem(archiver, tail);
		// Cancelled or not, the archive is not as it was: the user must hear of it.
		return RESULT_ERRORS_FOUND;
	}
	return result;
}

WorkCopyNames tar_work_copy_names()
{
	return WorkCopyNames::AfterArchive("tar", "archive.tar");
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
	int ignored = -1;
	run.exitStatus = &ignored;
	run.flushAfter = true;
	return RunTool(archiver, run);
}

bool TarArchiver::WorksOnItsOwnTar() const
{
	std::string own = std::string(TempDirectoryPath()) + "/";
	const char* path = fArchivePath.Path();
	return path != nullptr && strncmp(path, own.c_str(), own.size()) == 0;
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

status_t TarArchiver::RunDelete(const char* archive, const BMessage* request, bool recursive,
	char*& report, BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath;
	if (!recursive)
		fPipeMgr << "--no-recursion";
	fPipeMgr << "-pv" << "-f" << archive << "--delete";
	AppendTarOperands(fPipeMgr, request);

	int exitStatus = -1;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadDelete(output, report, progress, cancel); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	// tar --delete on a damaged archive can die without a word, its work half done.
	return CheckToolEnd(*this, result, "tar", exitStatus);
}

status_t TarArchiver::RunAppend(const char* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-pv" << "-f" << archive << "-r";
	AppendTarOperands(fPipeMgr, files);
	if (folder != nullptr)
		fPipeMgr.SetWorkingDirectory(folder);

	BString complaints;
	int exitStatus = -1;
	ToolRun run;
	run.parser = [=](FILE* output) { return ReadAdd(output, added, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &complaints;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	// "Removing leading `/' from member names" is a warning; the member is stored.
	return TarChangeEnd(*this, result, complaints, exitStatus);
}

status_t TarArchiver::Add(bool creating, const char* folder, BMessage* files, BMessage* added,
	BMessenger* progress, volatile bool* cancel)
{
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

	int32 addedBefore = CountPaths(added);
	// The members that the files replace: the names tar would store that the archive holds.
	BMessage replaced('list');
	off_t firstChange = -1;
	if (BEntry(fArchivePath.Path(), true).Exists()) {
		std::set<std::string> names;
		status_t started = NamesToStore(folder, files, names);
		BMessage stored('list');
		size_t space = 0;
		for (const std::string& name : names) {
			std::string plain = name;
			plain.resize(TarUnescape(&plain[0]));
			stored.AddString("path", plain.c_str());
			space += 2 * plain.size() + 1 + sizeof(char*);
		}
		// tar finds the ones it holds, unless they are too many to name: then it lists all.
		bool named = space + 4096 < PipeMgr::ArgumentSpace();
		std::vector<TarBlock> members;
		if (started == RESULT_DONE && !names.empty())
			started = ListBlocks(members, named ? &stored : nullptr, false);
		if (started != RESULT_DONE)
			return started;
		std::vector<TarBlock> held;
		for (const TarBlock& member : members) {
			if (names.count(member.name) == 0)
				continue;
			held.push_back(member);
			std::string plain = member.name;
			plain.resize(TarUnescape(&plain[0]));
			replaced.AddString("path", plain.c_str());
		}
		firstChange = FirstHeaderAt(held);
	}

	// Nothing was added after all: the paths this run handed over go again.
	auto forget_added = [&]() {
		for (int32 index = CountPaths(added); index > addedBefore; index--)
			added->RemoveData("path", index - 1);
	};
	if (!replaced.IsEmpty() && !WorksOnItsOwnTar()) {
		WorkCopy work(fArchivePath.Path(), tar_work_copy_names());
		if (work.InitCheck() != B_OK || !work.RequireArchive())
			return work.Failure(*this);
		char* none = nullptr;
		status_t result = RunDelete(work.Path(), &replaced, false, none, nullptr, nullptr);
		if (result == RESULT_DONE)
			result = RunAppend(work.Path(), folder, files, added, progress, cancel);
		result = work.Finish(*this, result, cancel);
		if (result != RESULT_DONE)
			forget_added();
		return result;
	}

	ArchiveTail tail;
	if (!tail.Keep(fArchivePath.Path(), firstChange))
		return TailProblem(*this, tail);

	status_t result = RESULT_DONE;
	if (!replaced.IsEmpty()) {
		char* none = nullptr;
		result = RunDelete(fArchivePath.Path(), &replaced, false, none, nullptr, nullptr);
	}
	if (result == RESULT_DONE)
		result = RunAppend(fArchivePath.Path(), folder, files, added, progress, cancel);
	if (result == RESULT_DONE && !MayCommit(cancel))
		result = RESULT_CANCELLED;
	if (result == RESULT_DONE)
		return result;
	forget_added();
	return Undo(*this, tail, result);
}

status_t TarArchiver::ReadAdd(FILE* output, BMessage* added, BMessenger* progress,
	volatile bool* cancel)
{
	ProgressSender sender(progress);
	TarLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		size_t length = TarUnescape(reader.Line());
		const char* line = reader.Line();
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
	status_t checked = CheckDelete(*this, request, report);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();

	if (!WorksOnItsOwnTar()) {
		WorkCopy work(fArchivePath.Path(), tar_work_copy_names());
		if (work.InitCheck() != B_OK || !work.RequireArchive())
			return work.Failure(*this);
		status_t result = RunDelete(work.Path(), request, true, report, progress, cancel);
		if (result == -1)
			report = nullptr;
		return work.Finish(*this, result, cancel);
	}

	// tar moves every member after the first one deleted: from there on the archive is kept.
	off_t firstChange = -1;
	if (request != nullptr && !PathStrings(request).empty()) {
		std::vector<TarBlock> members;
		status_t listed = ListBlocks(members, request, true);
		if (listed != RESULT_DONE) {
			if (listed == -1)
				report = nullptr;
			return listed;
		}
		firstChange = FirstHeaderAt(members);
	}
	ArchiveTail tail;
	if (!tail.Keep(fArchivePath.Path(), firstChange))
		return TailProblem(*this, tail);

	status_t result = RunDelete(fArchivePath.Path(), request, true, report, progress, cancel);
	if (result == -1)
		report = nullptr;
	return result == RESULT_DONE ? result : Undo(*this, tail, result);
}

status_t TarArchiver::ReadDelete(FILE* output, char*&, BMessenger*, volatile bool*)
{
	LineReader reader(output, LineReader::kReadSize);
	while (reader.Next()) {
	}
	return RESULT_DONE;
}
