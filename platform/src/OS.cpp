#include <OS.h>

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <map>
#include <mutex>
#include <new>

namespace {

// Never destroyed: the threads that watch tool runs may still unregister while the process
// exits, after static destructors have run.
std::mutex& sThreadLock = *new std::mutex;
std::map<thread_id, std::shared_ptr<BThreadControl>>& sThreads
	= *new std::map<thread_id, std::shared_ptr<BThreadControl>>;
thread_id sNextThread = 1;
// Exit values of the last threads that ended, so that a late wait_for_thread still gets one.
// A ring of fixed size: the fork handler below makes it anew, and must not allocate.
class EndedThreads {
public:
	void Add(thread_id thread, status_t exitValue)
	{
		fEntries[fNext] = {thread, exitValue};
		fNext = (fNext + 1) % kKept;
		if (fCount < kKept)
			fCount++;
	}

	bool Find(thread_id thread, status_t& exitValue) const
	{
		for (size_t i = 0; i < fCount; i++) {
			if (fEntries[i].first == thread) {
				exitValue = fEntries[i].second;
				return true;
			}
		}
		return false;
	}

private:
	static const size_t kKept = 256;
	std::pair<thread_id, status_t> fEntries[kKept];
	size_t fNext = 0;
	size_t fCount = 0;
};
EndedThreads& sEnded = *new EndedThreads;

// A copy of the process made by fork has none of these threads, and may have been made while
// another thread held the lock, halfway through a change: it starts its registry anew (the
// old one is left as it is, never freed). Nothing is locked across the fork, which could wait
// on a thread that allocates while the fork holds the allocator's locks, and nothing is
// allocated in the copy: another thread may have held an allocator's lock at the fork
// (AddressSanitizer's are spin locks, and the copy spun on one forever).
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sThreadLock) std::mutex;
	new (&sThreads) std::map<thread_id, std::shared_ptr<BThreadControl>>;
	new (&sEnded) EndedThreads;
});

std::shared_ptr<BThreadControl> find_thread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(sThreadLock);
	auto found = sThreads.find(thread);
	return found == sThreads.end() ? nullptr : found->second;
}

}	// namespace

thread_id register_thread(std::shared_ptr<BThreadControl> control)
{
	std::lock_guard<std::mutex> lock(sThreadLock);
	thread_id id = sNextThread++;
	if (sNextThread <= 0)
		sNextThread = 1;
	sThreads[id] = std::move(control);
	return id;
}

void unregister_thread(thread_id thread, status_t exitValue)
{
	std::lock_guard<std::mutex> lock(sThreadLock);
	sThreads.erase(thread);
	sEnded.Add(thread, exitValue);
}

status_t resume_thread(thread_id thread)
{
	auto control = find_thread(thread);
	return control ? control->Resume() : B_BAD_THREAD_ID;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	auto control = find_thread(thread);
	if (!control) {
		std::lock_guard<std::mutex> lock(sThreadLock);
		status_t ended = B_OK;
		if (!sEnded.Find(thread, ended))
			return B_BAD_THREAD_ID;
		if (exitValue != nullptr)
			*exitValue = ended;
		return B_OK;
	}
	status_t exit = B_OK;
	status_t result = control->Wait(&exit);
	if (exitValue != nullptr)
		*exitValue = exit;
	return result;
}

status_t kill_thread(thread_id thread)
{
	auto control = find_thread(thread);
	return control ? control->Kill() : B_BAD_THREAD_ID;
}

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

status_t snooze(bigtime_t microseconds)
{
	timespec delay = {(time_t)(microseconds / 1000000), (long)(microseconds % 1000000) * 1000};
	while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
	}
	return B_OK;
}
