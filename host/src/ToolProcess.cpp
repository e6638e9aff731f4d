#include "ToolProcess.h"

#include "Descriptors.h"
#include "ToolGroups.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

ToolProcess::~ToolProcess()
{
	close_fd(fGo);
	close_fd(fReport);
	close_fd(fWake[0]);
	close_fd(fWake[1]);
	close_fd(fInputSink);
	close_fd(fOut.source);
	close_fd(fOut.sink);
	close_fd(fErr.source);
	close_fd(fErr.sink);
}

status_t ToolProcess::Resume()
{
	std::lock_guard<std::mutex> lock(fLock);
	if (!fResumed && fGo >= 0) {
		char go = 'g';
		write_without_sigpipe(fGo, &go, 1);
		close_fd(fGo);
	}
	fResumed = true;
	return B_OK;
}

status_t ToolProcess::Wait(status_t* exitValue)
{
	Resume();
	std::unique_lock<std::mutex> lock(fLock);
	fChanged.wait(lock, [this] { return fExited; });
	if (exitValue)
		*exitValue = fExitValue;
	return B_OK;
}

status_t ToolProcess::Kill()
{
	std::unique_lock<std::mutex> lock(fLock);
	if (fFinished)
		return B_OK;
	// Once the sweep has begun the group is its alone: it is being killed, and its id may
	// be let go at any moment.
	if (!fResumed)
		close_fd(fGo);	// the child ends without running the program
	else if (!fSweeping)
		kill(-fPid, SIGTERM);
	if (!fChanged.wait_for(lock, kTermGrace, [this] { return fExited; }) && !fSweeping)
		kill(-fPid, SIGKILL);
	Wake();
	fChanged.wait(lock, [this] { return fFinished; });
	return B_OK;
}

void ToolProcess::Started()
{
	std::lock_guard<std::mutex> lock(fLock);
	fStarted = true;
	fChanged.notify_all();
}

void ToolProcess::Start(thread_id id)
{
	fId = id;
	auto self = shared_from_this();
	std::thread([self] { self->Reap(); }).detach();
	std::thread([self] { self->Relay(); }).detach();
}

void ToolProcess::Wake()
{
	char wake = 'w';
	while (write(fWake[1], &wake, 1) < 0 && errno == EINTR) {
	}
}
