// The standard run of one tool: start it suspended from the argument list already built in
// fPipeMgr, let it run, parse its standard output while it runs, read its error stream as the
// operation wants, release every descriptor, and end the tool on a cancel.
#ifndef _TOOL_RUN_H
#define _TOOL_RUN_H

#include <Archiver.h>

#include <stdio.h>

#include <functional>

enum ErrorStreamUse {
	ERRORS_NOT_READ,			// result: the parser's
	ERRORS_READ_ERR_STREAM,		// result: ReadErrStream's (the parser's is in ToolOutcome)
	ERRORS_AS_TEXT				// result: the parser's; the text goes to ToolOutcome's errors
};

// What happened in one run.
struct ToolOutcome {
	bool started = false;		// false: the tool did not start or could not be executed
	bool cancelled = false;		// the parser returned RESULT_CANCELLED, or the host is leaving
	bool read = false;			// the parser was handed the tool's output
	status_t parsed = RESULT_DONE;	// what the parser returned (RESULT_DONE without one)
	BString errors;				// the error stream, when read as text (ERRORS_AS_TEXT)
	// How the tool ended: its exit status (0-255), 128 + N for death by signal N, -1 when its
	// end is unknown (a failed wait), it was ended on a cancel, or it did not start.
	int exitStatus = -1;
	// The run's status: -1 when the tool did not start, RESULT_CANCELLED, else the result the
	// ErrorStreamUse names, with the end judged as ToolRun's callerJudgesEnd says.
	status_t result = -1;
};

struct ToolRun {
	typedef std::function<status_t(FILE* output)> Parser;

	Parser parser;				// none: the output is not parsed and the result is RESULT_DONE
	bool errorPipe = true;		// Pipe(out, err); false: Pipe(out), standard error discarded
	bool runToEnd = false;		// wait_for_thread instead of resume_thread: nothing is read
								// before the tool has ended
	ErrorStreamUse errors = ERRORS_NOT_READ;
	const char* tolerated = nullptr;	// for ERRORS_READ_ERR_STREAM
	bool flushAfter = false;	// FlushArgs once done, also after a cancel or a failed start
	// After the streams are read the tool is waited for, and how it ended is in ToolOutcome.
	// When the caller judges the end itself (from the outcome, with its tool's profile: see
	// ToolProfile.h), the run leaves it alone. Else the run judges it where the text said
	// nothing (a result of RESULT_DONE): a death by signal or an end that could not be read
	// is RESULT_ERRORS_FOUND, and so is an exit status of failingExit or more when
	// failingExit is above 0 (tar's 2: a fatal error). The reason goes to ErrorText.
	bool callerJudgesEnd = false;
	int failingExit = 0;
};

// What happened: result is -1 when the tool did not start or could not be executed,
// RESULT_CANCELLED when the parser returned it (the error stream is then not read and the
// tool is ended) or when the host began to leave during the run (HostIsLeaving), else the
// result the ErrorStreamUse names, with the end judged as callerJudgesEnd says.
ToolOutcome RunTool(Archiver& archiver, const ToolRun& run);

// A run let go on beside other work, from the argument list built in fPipeMgr, which is free
// for other runs once Start returns (flushAfter flushes it in Finish, whatever it then holds).
// The tool's output waits in the host until it is read. Every started run is either finished
// or abandoned; the destructor abandons.
class StartedTool {
public:
	StartedTool() = default;
	StartedTool(const StartedTool&) = delete;
	StartedTool& operator=(const StartedTool&) = delete;
	~StartedTool() { Abandon(); }

	// Starts the run; false when the tool did not start.
	bool Start(Archiver& archiver, const ToolRun& run);
	// Reads and waits for the run as RunTool does, with RunTool's outcome (a result of -1
	// when nothing was started).
	ToolOutcome Finish(Archiver& archiver);
	// Ends the tool with all it started and drops what it wrote.
	void Abandon();

private:
	void Read(Archiver& archiver, ToolOutcome& outcome);

	ToolRun fRun;
	BString fProgram;
	thread_id fThread = -1;
	int fOut[2] = {-1, -1};
	int fErr[2] = {-1, -1};
};

// Reads a text the tool printed as if it came on its error stream: what counts as an error
// goes to ErrorText, and the result is ReadErrStream's. For complaints a tool prints elsewhere,
// or that only count once the whole stream is known.
status_t ReadErrorText(Archiver& archiver, const BString& text, const char* tolerated = nullptr);

// Reads a tool's output line by line into a fixed buffer, as fgets does: at most readSize - 1
// characters a read, so an over-long line comes in pieces. The line end is cut off; a piece of
// an over-long line keeps all its characters and says so through Partial(), and so does a last
// line without a line end through its full length.
class LineReader {
public:
	enum { kListingReadSize = 1524, kReadSize = 998 };

	LineReader(FILE* stream, int readSize, volatile bool* cancel = nullptr);
	~LineReader();

	// False at the end of the stream, or when the cancel flag was found set after a read.
	bool Next();
	bool Cancelled() const { return fCancelled; }
	char* Line() { return fBuffer; }
	size_t Length() const { return fLength; }
	bool Partial() const { return fPartial; }
	// Whether the last piece read is a continuation of an over-long line.
	bool Continuation() const { return fContinuation; }

private:
	FILE* fStream;
	int fReadSize;
	volatile bool* fCancel;
	char* fBuffer;
	size_t fLength = 0;
	bool fPartial = false;
	bool fContinuation = false;
	bool fCancelled = false;
};

#endif
