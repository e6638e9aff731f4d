// Extraction, and the answer to Test.
#include "TarArchiver.h"

#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "TarLines.h"
#include "TarNames.h"
#include "ToolEnd.h"
#include "ToolRun.h"

status_t TarArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;

	BPath folder(destination);
	fPipeMgr.FlushArgs();
	// tar reads -C's folder with C escapes, as it reads member names.
	fPipeMgr << fTarPath << "-xpv" << "-f" << fArchivePath.Path() << "-C"
		<< TarOperand(folder.Path());
	// Member operands go last, since AppendTarOperands may put a "--" before them that ends tar's
	// options.
	AppendTarOperands(fPipeMgr, request);

	BString complaints;
	int exitStatus = -1;
	ToolRun run;
	// Without a messenger the member names have no reader, so no parser is set and the tool is
	// left to run to its end.
	if (progress != nullptr)
		run.parser = [=](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &complaints;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	return TarWarningsOrFailure(*this, result, complaints, exitStatus);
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
