// The argument list of one tool run and the launcher that starts it.
//
// The program runs with exactly the arguments given (no shell), starts suspended until
// resume_thread or wait_for_thread, in a session of its own (its own process group, no
// controlling terminal: a tool that would ask on the terminal fails at once), with
// LC_ALL=C.UTF-8 and standard input from /dev/null or from the text set with
// SetStandardInput. Its output is read by the host as it comes and kept until the caller reads
// it, so no unread stream can stop the tool; its standard output may instead go into a file the
// caller opened (SetStandardOutput).
//
// How a run ended is what wait_for_thread gives for its thread: the exit status (0-255),
// 128 + N after death by signal N, TOOL_NOT_STARTED when the program could not be executed
// (the child reports execve's error), TOOL_END_UNKNOWN when its exit could not be read. Only
// the run's own threads wait, and only for its own process group: the host never waits for
// "any child", which could take another run's exit.
//
// Each tool runs under a supervisor, the host's child and the leader of the tool's session,
// that passes the tool's end on as its own and kills the whole group once the host is gone,
// however it ended (SIGKILL included): it waits on a pipe only the host holds open. When the
// tool ends, what it left running in its group is killed and reaped with the supervisor
// before the run counts as ended; the supervisor's id, and so the group's, is not let go
// before that, so no signal of a run ever reaches another run's tools.
// PR_SET_PDEATHSIG would not do: it fires when the forking thread ends, and only for the
// tool, not for what the tool started. The host process becomes a child subreaper at the
// first start, so that what a killed tool started comes back to it and is reaped with the
// tool's group.
#ifndef _PIPE_MGR_H
#define _PIPE_MGR_H

#include <String.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

enum {
	TOOL_END_UNKNOWN = -1,	// the exit could not be read: never a success
	TOOL_NOT_STARTED = -2	// execve failed (E2BIG, ENOENT, EACCES, ENOEXEC...)
};

class PipeMgr {
public:
	PipeMgr();
	~PipeMgr();

	// Empties the argument list, the standard input text and the working folder.
	void FlushArgs();
	PipeMgr& operator<<(const char* argument);
	PipeMgr& operator<<(BString argument);

	// Text the tool reads on standard input (a password, a comment). It is wiped on FlushArgs.
	void SetStandardInput(const char* text);
	// Folder to make the process's working directory just before the tool starts; the change
	// and the start happen under one process-wide lock, and the change stays.
	void SetWorkingDirectory(const char* folder);
	// A file the caller opened for writing, to be the tool's standard output in place of the
	// out pipe (which then only reaches its end): what a shell's "> file" does, without a
	// shell. The caller keeps the descriptor and closes it once the run has started; -1 (the
	// default, and after FlushArgs) gives the pipe back.
	void SetStandardOutput(int fd);
	// A variable the tool gets in its environment in place of the host's of that name (a
	// Java VM's options, say). It is dropped on FlushArgs.
	void SetEnvironment(const char* name, const char* value);

	// Both pipes: out[0] and err[0] are read ends for the caller to read and close; out[1] and
	// err[1] are write ends the caller closes at once. -1 when the program cannot be started:
	// not found or not executable, an argument list beyond the system's limit, or the host
	// leaving (HostIsLeaving).
	thread_id Pipe(int* out, int* err) const;
	thread_id Pipe(int* out) const;	// standard error is discarded
	// Runs the command to its end with no pipes (output discarded); B_OK when it exited with 0.
	status_t Pipe() const;

	// Ends every tool still running from this process, with all it started, for a host that
	// must leave now (a second Ctrl-C): SIGTERM, and SIGKILL for what is left after half a
	// second. Returns when every group has ended or been killed. Safe to call from any thread,
	// not from a signal handler.
	static void KillAllTools();

	// Bytes left for a program's arguments (each counted with its terminator and a pointer)
	// once the tools' environment is counted: a longer list cannot be started.
	static size_t ArgumentSpace();

	int32 CountArgs() const { return (int32)fArgs.size(); }
	const char* ArgAt(int32 index) const;

private:
	thread_id Start(int* out, int* err) const;

	std::vector<std::string> fArgs;
	std::string fInput;
	bool fHasInput = false;
	std::string fWorkingFolder;
	int fOutputFile = -1;
	std::vector<std::string> fEnvironment;	// "NAME=value"
};

// Set once the host has begun to leave (a terminating signal, a second Ctrl-C): from then on
// no operation may commit a replacement archive, as for a cancel. Setting it is
// async-signal-safe, so a signal handler calls SetHostLeaving before anything else.
bool HostIsLeaving();
void SetHostLeaving();

#endif
