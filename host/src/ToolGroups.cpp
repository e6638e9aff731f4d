#include "ToolGroups.h"

#include <PipeMgr.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Process groups of the runs not yet reaped, for KillAllTools. Never destroyed, since a run's
// thread may still remove its group while the process exits.
struct LiveGroup {
	pid_t group;
	bool sweeping;	// killed by its run, which is reaping it: no signal may reach it now
};
std::mutex& sLiveLock = *new std::mutex;
std::vector<LiveGroup>& sLiveGroups = *new std::vector<LiveGroup>;

// How long the killed runs' own threads may take to reap them.
const auto kReapGrace = std::chrono::milliseconds(2000);

void signal_live_groups(int signal)
{
	for (const LiveGroup& live : sLiveGroups)
		if (!live.sweeping)
			kill(-live.group, signal);
}

// A copy of the process made by fork runs none of its parent's tools, and may have been made
// while another thread held this lock: it starts it, and its list of groups, anew. Nothing is
// locked across the fork, which could wait on a thread that allocates while the fork holds the
// allocator's locks (as the sanitizers' fork does).
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sLiveLock) std::mutex;
	new (&sLiveGroups) std::vector<LiveGroup>;
});

}	// namespace

void add_live_group(pid_t group)
{
	std::lock_guard<std::mutex> lock(sLiveLock);
	sLiveGroups.push_back({group, false});
}

void mark_group_sweeping(pid_t group)
{
	std::lock_guard<std::mutex> lock(sLiveLock);
	for (LiveGroup& live : sLiveGroups)
		if (live.group == group)
			live.sweeping = true;
}

void forget_group(pid_t group)
{
	std::lock_guard<std::mutex> lock(sLiveLock);
	for (size_t i = 0; i < sLiveGroups.size(); i++) {
		if (sLiveGroups[i].group == group) {
			sLiveGroups.erase(sLiveGroups.begin() + i);
			break;
		}
	}
}

void become_subreaper()
{
	// Children of a killed tool come back to us, so that we can reap them. A forked copy of
	// the process does not inherit this, so it is asked for again there.
	static std::atomic<pid_t> sSubreaper(0);
	if (sSubreaper.load() != getpid()) {
		prctl(PR_SET_CHILD_SUBREAPER, 1);
		sSubreaper = getpid();
	}
}

void PipeMgr::KillAllTools()
{
	// SIGTERM first, so that a tool can remove its own temporary files (zip's "ziXXXXXX"
	// beside the archive); what is still there after the grace period is killed. Each run's
	// own thread reaps its group: this only waits for that, so no exit is read twice.
	{
		std::lock_guard<std::mutex> lock(sLiveLock);
		signal_live_groups(SIGTERM);
	}
	auto start = std::chrono::steady_clock::now();
	bool killed = false;
	for (;;) {
		{
			std::lock_guard<std::mutex> lock(sLiveLock);
			if (sLiveGroups.empty())
				return;
			auto waited = std::chrono::steady_clock::now() - start;
			if (!killed && waited >= kTermGrace) {
				signal_live_groups(SIGKILL);
				killed = true;
			}
			if (waited >= kTermGrace + kReapGrace)
				return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}
