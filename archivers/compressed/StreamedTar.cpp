#include "StreamedTar.h"

#include "ArchiverAddon.h"
#include "CompressedArchiver.h"
#include "ShellCommand.h"
#include "ToolRun.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

const char* const kPipelineShell = "/bin/bash";
const char* const kEndsReport = "pipeline ends:";

}	// namespace

BString StreamedTarCommand(const BString& decompress, const BString& tar)
{
	BString text(decompress);
	text << " | " << tar << "\n"
		<< "printf '\\n" << kEndsReport << " %s %s\\n' \"${PIPESTATUS[@]}\" >&2";
	return text;
}

PipelineEnds TakePipelineEnds(BString& complaints)
{
	PipelineEnds ends;
	BString start("\n");
	start << kEndsReport;
	int32 at = complaints.FindLast(start.String());
	if (at < 0)
		return ends;
	const char* numbers = complaints.String() + at + start.Length();
	PipelineEnds read;
	int length = 0;
	if (sscanf(numbers, " %d %d%n", &read.decompressor, &read.tar, &length) != 2
		|| strcmp(numbers + length, "\n") != 0)
		return ends;
	complaints.Truncate(at);
	return read;
}

bool CompressedArchiver::CanStream() const
{
	return fTarPath[0] != '\0' && access(kPipelineShell, X_OK) == 0;
}

const char* CompressedArchiver::TarInput() const
{
	return fStreaming ? "-" : TarArchiver::TarInput();
}

ToolOutcome CompressedArchiver::RunReadingTar(const ToolRun& run)
{
	if (!fStreaming)
		return TarArchiver::RunReadingTar(run);
	// The tar step's own command line, fed from the decompressor.
	Arguments tar;
	for (int32 i = 0; i < fPipeMgr.CountArgs(); i++)
		tar.push_back(fPipeMgr.ArgAt(i));
	BString decompress = ShellText(DecompressArguments(fCompressorPath,
		ArchiveOperand().String()));
	fPipeMgr.FlushArgs();
	fPipeMgr << kPipelineShell << "--posix" << "-c"
		<< StreamedTarCommand(decompress, ShellText(tar));

	// Both stages write on the one error stream; the shell's report is cut off it, and tar's
	// end, not the shell's, goes to the step.
	ToolRun piped(run);
	piped.errors = ERRORS_AS_TEXT;
	piped.callerJudgesEnd = true;
	fStreamRan = true;
	ToolOutcome ran = RunTool(*this, piped);
	fStreamEnds = TakePipelineEnds(ran.errors);
	if (ran.exitStatus >= 0)
		ran.exitStatus = fStreamEnds.tar;
	return ran;
}

template<typename Step>
status_t CompressedArchiver::Streamed(Step step)
{
	fStreaming = true;
	fStreamRan = false;
	fStreamEnds = PipelineEnds();
	status_t result = step();
	fStreaming = false;
	// Checks that failed before anything ran, a cancel, a shell that never started: the
	// decompressor's end tells nothing more.
	if (!fStreamRan || result == RESULT_CANCELLED || result == -1)
		return result;
	// The decompressor's complaints came on the pipeline's error stream with tar's, and were
	// read with them: here its end is judged.
	ToolOutcome stage;
	stage.started = true;
	stage.exitStatus = fStreamEnds.decompressor;
	if (CompressorEndedWell(stage, true))
		return result;
	BString text;
	text << fFormat.toolName << ": failed decompressing " << fArchivePath.Path()
		<< " for tar\n";
	ReadErrorText(*this, text);
	// Damaged data still gives up the members before the damage, but not as a success.
	return result == RESULT_DONE ? RESULT_ERRORS_FOUND : result;
}

status_t CompressedArchiver::OpenStreamed(entry_ref* archive, BMessage* request)
{
	fIsTar = true;
	return Streamed([&]() { return TarArchiver::Open(archive, request); });
}

status_t CompressedArchiver::ExtractStreamed(entry_ref* destination, BMessage* request,
	BMessenger* progress, volatile bool* cancel)
{
	return Streamed([&]() {
		return TarArchiver::Extract(destination, request, progress, cancel);
	});
}
