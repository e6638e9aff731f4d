#include <PipeMgr.h>

#include <atomic>

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> sHostLeaving(false);
static_assert(std::atomic<bool>::is_always_lock_free, "the leaving flag must be lock-free");

}	// namespace

bool HostIsLeaving()
{
	return sHostLeaving.load();
}

void SetHostLeaving()
{
	sHostLeaving.store(true);
}
