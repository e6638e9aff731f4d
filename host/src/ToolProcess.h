// One started tool as the thread the add-ons see (BThreadControl): its start signal, the
// thread that reaps its supervisor and sweeps its process group, and the thread that relays its
// streams and feeds its standard input. Private to the host side.
#ifndef _TOOL_PROCESS_H
#define _TOOL_PROCESS_H

#include "ToolRelay.h"

#include <OS.h>

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#pragma GCC visibility push(hidden)

class ToolProcess : public BThreadControl, public std::enable_shared_from_this<ToolProcess> {
public:
	~ToolProcess() override;

	status_t Resume() override;
	status_t Wait(status_t* exitValue) override;
	status_t Kill() override;

	// The starting thread has read the child's ready byte: the report pipe is Reap's now.
	void Started();
	// Starts the reaper and the relay threads of the registered thread id.
	void Start(thread_id id);

	pid_t fPid = -1;
	int fGo = -1;
	int fReport = -1;	// read end of the child's report pipe, non-blocking
	int fWake[2] = {-1, -1};
	StreamRelay fOut, fErr;
	int fInputSink = -1;
	std::string fInput;
	size_t fInputOffset = 0;

private:
	void Wake();

	// The reaper (ToolReaper.cpp).
	void Reap();
	void SweepGroup();
	bool ExecFailed();

	// The relay (ToolRelay.cpp).
	void FeedInput();
	void Gather(StreamRelay* const* relays);
	void Relay();

	std::mutex fLock;
	std::condition_variable fChanged;
	bool fResumed = false;
	bool fStarted = false;	// the starting thread is done with the report pipe
	bool fSweeping = false;	// the supervisor has ended and Reap is sweeping its group
	bool fExited = false;
	bool fFinished = false;
	status_t fExitValue = 0;
	thread_id fId = -1;
};

#pragma GCC visibility pop

#endif
