/*
 * Wraps descriptor calls, and lets a write fail with EPIPE by blocking SIGPIPE in the calling
 * thread and consuming it.
 */
#include "Descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

void close_fd(int& fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

bool make_pipe(int fds[2])
{
	return pipe2(fds, O_CLOEXEC) == 0;
}

void set_nonblocking(int fd)
{
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void write_without_sigpipe(int fd, const void* data, size_t size)
{
	sigset_t pipeSignal, old, pending;
	sigemptyset(&pipeSignal);
	sigaddset(&pipeSignal, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
	// One pending before the write is not ours to take, so it stays pending.
	bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
	ssize_t put;
	while ((put = write(fd, data, size)) < 0 && errno == EINTR) {
	}
	if (put < 0 && errno == EPIPE && !wasPending) {
		// A zero timeout takes the signal without waiting, before restoring the mask could deliver
		// it.
		const struct timespec now = {0, 0};
		while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
		}
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
