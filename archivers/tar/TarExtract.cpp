// Extraction, and the answer to Test.
#include "TarArchiver.h"

#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "TarLines.h"
#include "TarNames.h"
#include "ToolRun.h"

namespace {

const char* const kTarFailed = "Exiting with failure status due to previous errors";
const char* const kTarGaveUp = "Error is not recoverable: exiting now";

}	// namespace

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
	AppendTarOperands(fPipeMgr, request);

	BString complaints;
	ToolRun run;
	if (progress != nullptr)
		run.parser = [=](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &complaints;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);
	// tar warns on its error stream without failing (a leading "/" removed, an unknown pax
	// keyword); it ends every failed run with one of these lines. Only then is the run a failure,
	// and all the tool said becomes the error text.
	if (result == RESULT_DONE && (complaints.FindFirst(kTarFailed) >= 0
			|| complaints.FindFirst(kTarGaveUp) >= 0))
		result = ReadErrorText(*this, complaints);
	return result;
}

status_t TarArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	ProgressSender sender(progress);
	TarLineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		size_t length = reader.Length();
		if (length == 0 || reader.Line()[length - 1] == '/')
			continue;
		TarUnescape(reader.Line());
		sender.Send(LeafFromPath(reader.Line()));
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t TarArchiver::Test(char*&, BMessenger*, volatile bool*)
{
	return RESULT_NOT_SUPPORTED;
}
