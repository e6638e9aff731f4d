#include <OS.h>

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <deque>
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
// Exit values of ended threads, oldest first, so that a late wait_for_thread still gets one.
std::deque<std::pair<thread_id, status_t>>& sEnded = *new std::deque<std::pair<thread_id, status_t>>;
const size_t kEndedKept = 256;

// A copy of the process made by fork has none of these threads, and may have been made while
// another thread held the lock, halfway through a change: it starts its registry anew (the
// old one is left as it is, never freed). Nothing is locked across the fork, which could wait
// on a thread that allocates while the fork holds the allocator's locks.
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sThreadLock) std::mutex;
	new (&sThreads) std::map<thread_id, std::shared_ptr<BThreadControl>>;
	new (&sEnded) std::deque<std::pair<thread_id, status_t>>;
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
	sEnded.emplace_back(thread, exitValue);
	if (sEnded.size() > kEndedKept)
		sEnded.pop_front();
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
		for (const auto& ended : sEnded) {
			if (ended.first == thread) {
				if (exitValue != nullptr)
					*exitValue = ended.second;
				return B_OK;
			}
		}
		return B_BAD_THREAD_ID;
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
