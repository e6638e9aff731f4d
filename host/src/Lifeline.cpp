#include "Lifeline.h"

#include "Descriptors.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <mutex>
#include <new>

namespace {

std::mutex& sLifelineLock = *new std::mutex;
int sLifeline[2] = {-1, -1};
pid_t sLifelineOwner = 0;

// A copy of the process made by fork may have been made while another thread held this lock:
// it starts it anew (ensure_lifeline then makes the copy's own lifeline).
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sLifelineLock) std::mutex;
});

}	// namespace

bool ensure_lifeline()
{
	std::lock_guard<std::mutex> lock(sLifelineLock);
	if (sLifelineOwner == getpid())
		return true;
	close_fd(sLifeline[0]);
	close_fd(sLifeline[1]);
	if (!make_pipe(sLifeline))
		return false;
	sLifelineOwner = getpid();
	return true;
}

int lifeline_for_child()
{
	if (!ensure_lifeline())
		return -1;
	std::lock_guard<std::mutex> lock(sLifelineLock);
	return fcntl(sLifeline[0], F_DUPFD_CLOEXEC, 0);
}
