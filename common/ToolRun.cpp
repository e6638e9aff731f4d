#include "ToolRun.h"

#include "ArchiverAddon.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

FILE* open_read_stream(int& fd)
{
	FILE* stream = fdopen(fd, "r");
	if (stream != nullptr)
		fd = -1;	// the stream owns it now
	return stream;
}

void release(FILE*& stream, int& fd)
{
	if (stream != nullptr)
		fclose(stream);
	else if (fd >= 0)
		close(fd);
	stream = nullptr;
	fd = -1;
}

// RESULT_DONE, or RESULT_ERRORS_FOUND with the reason in ErrorText when the tool died by a
// signal, its exit was not read, or it exited with failingExit or more.
status_t JudgeEnd(Archiver& archiver, const BString& program, status_t end, int failingExit)
{
	bool signalled = end > 128 && end < 128 + 65;
	bool failed = end < 0 || signalled || (failingExit > 0 && end >= failingExit);
	if (!failed)
		return RESULT_DONE;
	BString text(program);
	if (end < 0)
		text << ": its exit could not be read\n";
	else if (signalled)
		text << ": ended by signal " << (int32)(end - 128) << " (" << strsignal(end - 128) << ")\n";
	else
		text << ": exit status " << (int32)end << "\n";
	ReadErrorText(archiver, text);
	return RESULT_ERRORS_FOUND;
}

}	// namespace

ToolOutcome RunTool(Archiver& archiver, const ToolRun& run)
{
	StartedTool started;
	if (!started.Start(archiver, run))
		return ToolOutcome();
	return started.Finish(archiver);
}

bool StartedTool::Start(Archiver& archiver, const ToolRun& run)
{
	Abandon();
	fRun = run;
	const char* program = archiver.fPipeMgr.ArgAt(0);
	fProgram = program != nullptr ? LeafFromPath(program) : "tool";
	fThread = run.errorPipe ? archiver.fPipeMgr.Pipe(fOut, fErr) : archiver.fPipeMgr.Pipe(fOut);
	if (fThread < 0) {	// -1 or B_NO_MEMORY: the tool did not start
		fThread = -1;
		if (run.flushAfter)
			archiver.fPipeMgr.FlushArgs();
		return false;
	}

	if (run.runToEnd)
		wait_for_thread(fThread, nullptr);
	else
		resume_thread(fThread);
	close(fOut[1]);
	fOut[1] = -1;
	if (run.errorPipe) {
		close(fErr[1]);
		fErr[1] = -1;
	}
	return true;
}

void StartedTool::Read(Archiver& archiver, ToolOutcome& outcome)
{
	status_t result = RESULT_DONE;
	FILE* output = nullptr;
	FILE* errors = nullptr;
	if (fRun.parser) {
		output = open_read_stream(fOut[0]);
		outcome.read = output != nullptr;
		result = output ? fRun.parser(output) : RESULT_ERRORS_FOUND;
		outcome.parsed = result;
	}

	if (result != RESULT_CANCELLED && fRun.errorPipe && fRun.errors != ERRORS_NOT_READ) {
		errors = open_read_stream(fErr[0]);
		if (fRun.errors == ERRORS_READ_ERR_STREAM)
			result = archiver.ReadErrStream(errors, fRun.tolerated);
		else if (errors != nullptr) {
			archiver.ReadStream(errors, outcome.errors);
		}
	}

	release(output, fOut[0]);
	release(errors, fErr[0]);
	outcome.result = result;
}

ToolOutcome StartedTool::Finish(Archiver& archiver)
{
	ToolOutcome outcome;
	if (fThread < 0)
		return outcome;
	outcome.started = true;
	Read(archiver, outcome);
	status_t& result = outcome.result;
	if (result == RESULT_CANCELLED)
		archiver.TerminateThread(fThread);
	else {
		status_t end = TOOL_END_UNKNOWN;
		if (wait_for_thread(fThread, &end) != B_OK)
			end = TOOL_END_UNKNOWN;
		outcome.exitStatus = end < 0 ? -1 : end;
		if (end == TOOL_NOT_STARTED) {
			result = -1;
			outcome.started = false;
		} else if (!fRun.callerJudgesEnd && result == RESULT_DONE)
			result = JudgeEnd(archiver, fProgram, end, fRun.failingExit);
	}
	fThread = -1;
	// The tools of a leaving host are ended by it: what they left is no result to build on.
	if (HostIsLeaving() && result != -1)
		result = RESULT_CANCELLED;
	outcome.cancelled = result == RESULT_CANCELLED;
	if (fRun.flushAfter)
		archiver.fPipeMgr.FlushArgs();
	return outcome;
}

void StartedTool::Abandon()
{
	if (fThread < 0)
		return;
	// Its reader gone, the host drops what the tool still writes; the tool is ended and reaped.
	// (Start has closed the write ends.)
	FILE* none = nullptr;
	release(none, fOut[0]);
	release(none, fErr[0]);
	kill_thread(fThread);
	fThread = -1;
}

status_t ReadErrorText(Archiver& archiver, const BString& text, const char* tolerated)
{
	if (text.IsEmpty())
		return RESULT_DONE;
	FILE* stream = fmemopen(const_cast<char*>(text.String()), text.Length(), "r");
	if (stream == nullptr)
		return RESULT_ERRORS_FOUND;
	status_t result = archiver.ReadErrStream(stream, tolerated);
	fclose(stream);
	return result;
}

LineReader::LineReader(FILE* stream, int readSize, volatile bool* cancel)
	: fStream(stream), fReadSize(readSize < 2 ? 2 : readSize), fCancel(cancel),
	  fBuffer(static_cast<char*>(calloc(fReadSize + 1, 1)))
{
}

LineReader::~LineReader()
{
	free(fBuffer);
}

bool LineReader::Next()
{
	if (fBuffer == nullptr || fStream == nullptr || fCancelled)
		return false;
	fContinuation = fPartial;
	if (fgets(fBuffer, fReadSize, fStream) == nullptr)
		return false;
	if (fCancel != nullptr && *fCancel) {
		fCancelled = true;
		return false;
	}
	fLength = strlen(fBuffer);
	if (fLength > 0 && fBuffer[fLength - 1] == '\n') {
		fBuffer[--fLength] = '\0';
		fPartial = false;
	} else {
		// Either the read size cut the line, or this is a last line without a line end.
		int next = getc(fStream);
		fPartial = next != EOF;
		if (fPartial)
			ungetc(next, fStream);
	}
	return true;
}
