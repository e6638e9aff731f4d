#include "ToolRun.h"

#include "ArchiverCodes.h"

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
status_t JudgeEnd(Archiver& archiver, status_t end, int failingExit)
{
	bool signalled = end > 128 && end < 128 + 65;
	bool failed = end < 0 || signalled || (failingExit > 0 && end >= failingExit);
	if (!failed)
		return RESULT_DONE;
	const char* program = archiver.fPipeMgr.ArgAt(0);
	BString text(program != nullptr ? LeafFromPath(program) : "tool");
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

status_t RunTool(Archiver& archiver, const ToolRun& run)
{
	int out[2] = {-1, -1};
	int err[2] = {-1, -1};
	thread_id thread = run.errorPipe ? archiver.fPipeMgr.Pipe(out, err)
		: archiver.fPipeMgr.Pipe(out);
	if (run.exitStatus != nullptr)
		*run.exitStatus = -1;
	if (thread < 0) {	// -1 or B_NO_MEMORY: the tool did not start
		if (run.flushAfter)
			archiver.fPipeMgr.FlushArgs();
		return -1;
	}

	if (run.runToEnd)
		wait_for_thread(thread, nullptr);
	else
		resume_thread(thread);
	close(out[1]);
	if (run.errorPipe)
		close(err[1]);

	status_t result = RESULT_DONE;
	FILE* output = nullptr;
	FILE* errors = nullptr;
	if (run.parser) {
		output = open_read_stream(out[0]);
		result = output ? run.parser(output) : RESULT_ERRORS_FOUND;
	}

	if (result != RESULT_CANCELLED && run.errorPipe && run.errors != ERRORS_NOT_READ) {
		errors = open_read_stream(err[0]);
		if (run.errors == ERRORS_READ_ERR_STREAM)
			result = archiver.ReadErrStream(errors, run.tolerated);
		else if (errors != nullptr && run.errorText != nullptr)
			archiver.ReadStream(errors, *run.errorText);
	}

	release(output, out[0]);
	release(errors, err[0]);
	if (result == RESULT_CANCELLED)
		archiver.TerminateThread(thread);
	else {
		status_t end = TOOL_END_UNKNOWN;
		if (wait_for_thread(thread, &end) != B_OK)
			end = TOOL_END_UNKNOWN;
		if (run.exitStatus != nullptr)
			*run.exitStatus = end < 0 ? -1 : end;
		if (end == TOOL_NOT_STARTED)
			result = -1;
		else if (run.exitStatus == nullptr && result == RESULT_DONE)
			result = JudgeEnd(archiver, end, run.failingExit);
	}
	// The tools of a leaving host are ended by it: what they left is no result to build on.
	if (HostIsLeaving() && result != -1)
		result = RESULT_CANCELLED;
	if (run.flushAfter)
		archiver.fPipeMgr.FlushArgs();
	return result;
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
