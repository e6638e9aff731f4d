// Extraction, and the answer to Test.
#include "TarArchiver.h"

#include "ArchiverAddon.h"
#include "Progress.h"
#include "Requests.h"
#include "TarLines.h"
#include "TarNames.h"
#include "TarOutcome.h"
#include "ToolRun.h"

#include <algorithm>

status_t TarArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	// A listing of named members alone may not show all the special members tar would make.
	if (fListedNamesOnly)
		ListSpecialMembers(request);
	BPath folder(destination);
	fPipeMgr.FlushArgs();
	// tar reads -C's folder with C escapes, as it reads member names.
	fPipeMgr << fTarPath << "-xpv" << "-f" << TarInput() << "-C"
		<< TarOperand(folder.Path());
	BString skipped = ExcludeSpecialMembers(request);
	AppendTarOperands(fPipeMgr, request);

	ToolRun run;
	if (progress != nullptr)
		run.parser = [=](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	status_t result = JudgeTarReading(*this, RunReadingTar(run));
	// Said, not failed: the rest of the archive is there.
	if (!skipped.IsEmpty() && result != RESULT_CANCELLED && result != -1)
		ReadErrorText(*this, skipped);
	return result;
}

namespace {

// Whether one of the names asked for is a folder that holds the member.
bool InAskedFolder(const std::string& member, const std::vector<std::string>& asked)
{
	for (std::string folder : asked) {
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		if (member.size() > folder.size() && member.compare(0, folder.size(), folder) == 0
			&& member[folder.size()] == '/')
			return true;
	}
	return false;
}

}	// namespace

BString TarArchiver::ExcludeSpecialMembers(const BMessage* request)
{
	// A device node in the destination would give whoever may open it the device (a disk, a
	// terminal, memory), and a world-writable FIFO lets any user feed what reads it: tar, as
	// root, makes both as the archive says. A device comes out only when the request names it;
	// nothing world-writable of either kind comes out. Each is left out by its exact name.
	std::vector<std::string> asked = PathStrings(request);
	BString skipped;
	bool literal = false;
	for (const SpecialMember& member : fSpecialMembers) {
		bool named = std::find(asked.begin(), asked.end(), member.name) != asked.end();
		if (!member.worldWritable && (!member.device || named))
			continue;
		if (!literal)
			fPipeMgr << "--anchored" << "--no-wildcards";
		literal = true;
		BString exclude("--exclude=");
		fPipeMgr << exclude.Append(member.name.c_str());
		if (request != nullptr && !named && !InAskedFolder(member.name, asked))
			continue;
		skipped << "tar: " << member.name.c_str() << ": skipped: "
			<< (member.device ? "a device node" : "a FIFO")
			<< (member.worldWritable ? " anyone may write to" : "") << "\n";
	}
	return skipped;
}

status_t TarArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	ProgressSender sender(progress);
	TarLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		size_t length = reader.Length();
		// A line ending in a slash is a folder and sends no progress.
		if (length == 0 || reader.Line()[length - 1] == '/')
			continue;
		// LeafFromPath has to get the plain name: a printed \303\251 has become the two bytes 195
		// and 169 by then.
		TarUnescape(reader.Line());
		sender.Send(LeafFromPath(reader.Line()));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t TarArchiver::Test(char*&, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}
