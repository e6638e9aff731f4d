#include "CommitGuard.h"

#include <PipeMgr.h>

#include <condition_variable>
#include <mutex>

namespace {

// Never destroyed: a leaving host may wait here while the process's static objects go.
std::mutex& sLock = *new std::mutex;
std::condition_variable& sDone = *new std::condition_variable;
int sInProgress = 0;

}	// namespace

CommitGuard::CommitGuard()
{
	// Under the lock with WaitForCommits: a commit either counts before the host leaves, and
	// is waited for, or sees that it is leaving.
	std::lock_guard<std::mutex> lock(sLock);
	fAdmitted = !HostIsLeaving();
	if (fAdmitted)
		sInProgress++;
}

CommitGuard::~CommitGuard()
{
	if (!fAdmitted)
		return;
	std::lock_guard<std::mutex> lock(sLock);
	if (--sInProgress == 0)
		sDone.notify_all();
}

void WaitForCommits()
{
	std::unique_lock<std::mutex> lock(sLock);
	sDone.wait(lock, [] { return sInProgress == 0; });
}
