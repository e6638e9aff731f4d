// The argument list of one tool run and the launcher that starts it.
//
// The program runs with exactly the arguments given (no shell), starts suspended until
// resume_thread or wait_for_thread, in its own process group, with LC_ALL=C.UTF-8 and standard
// input from /dev/null or from the text set with SetStandardInput. Its output is read by the host
// as it comes and kept until the caller reads it, so no unread stream can stop the tool.
#ifndef _PIPE_MGR_H
#define _PIPE_MGR_H

#include <String.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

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

	// Both pipes: out[0] and err[0] are read ends for the caller to read and close; out[1] and
	// err[1] are write ends the caller closes at once. -1 when the program cannot be started.
	thread_id Pipe(int* out, int* err) const;
	thread_id Pipe(int* out) const;	// standard error is discarded
	// Runs the command to its end with no pipes (output discarded); B_OK when it exited with 0.
	status_t Pipe() const;

	// Ends every tool still running from this process, with all it started, for a host that
	// must leave now (a second Ctrl-C): SIGTERM, and SIGKILL for what is left after half a
	// second. Returns when every group has ended or been killed. Safe to call from any thread,
	// not from a signal handler.
	static void KillAllTools();

	int32 CountArgs() const { return (int32)fArgs.size(); }
	const char* ArgAt(int32 index) const;

private:
	thread_id Start(int* out, int* err) const;

	std::vector<std::string> fArgs;
	std::string fInput;
	bool fHasInput = false;
	std::string fWorkingFolder;
};

#endif
