#include "ToolSupervisor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

namespace {

[[noreturn]] void child_fails(int report, int error)
{
	ssize_t ignored = write(report, &error, sizeof(error));
	(void)ignored;
	_exit(127);
}

// The supervisor ends as the tool ended: the same exit status, or the same signal.
[[noreturn]] void end_as(int status)
{
	if (WIFSIGNALED(status)) {
		int signal = WTERMSIG(status);
		struct rlimit noCore = {0, 0};
		setrlimit(RLIMIT_CORE, &noCore);	// a copy of the host is no core to keep
		struct sigaction defaults = {};
		defaults.sa_handler = SIG_DFL;
		sigaction(signal, &defaults, nullptr);
		raise(signal);
		_exit(128 + signal);
	}
	_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// The supervisor: the tool's parent and the leader of its session. It waits for the tool and
// for the host: once the host is gone, however it ended, the lifeline reaches its end and the
// whole group, the tool's children too, is killed at once. Signals meant for the group are for
// the tool; the supervisor only passes the tool's end on as its own.
[[noreturn]] void supervise(pid_t tool, int lifeline)
{
	struct sigaction ignore = {};
	ignore.sa_handler = SIG_IGN;
	for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
		sigaction(signal, &ignore, nullptr);
	// The tool's streams are the tool's: end of file comes when it closes them.
	close(0);
	close(1);
	close(2);
	int toolEnded = (int)syscall(SYS_pidfd_open, tool, 0);
	for (;;) {
		pollfd fds[2] = {{lifeline, POLLIN, 0}, {toolEnded, POLLIN, 0}};
		int ready = poll(fds, toolEnded >= 0 ? 2 : 1, toolEnded >= 0 ? -1 : 20);
		int status = 0;
		pid_t ended = waitpid(tool, &status, WNOHANG);
		if (ended == tool)
			end_as(status);
		if (ended < 0 && errno != EINTR)
			_exit(127);
		if (ready > 0 && fds[0].revents != 0)
			kill(0, SIGKILL);	// the host is gone
	}
}

}	// namespace

void run_child(int input, int output, int error, int go, int report, int lifeline,
	const char* program, char* const* argv, char* const* envp)
{
	// A session of its own: its own process group, so that ending the group ends all it
	// started, and no controlling terminal, so that a tool that wants to ask the user fails
	// at once instead of being stopped in the background.
	if (setsid() < 0)
		child_fails(report, errno);
	// Defaults first, so that a signal the host had blocked is not taken by its handler.
	struct sigaction defaults = {};
	defaults.sa_handler = SIG_DFL;
	for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTIN, SIGTTOU})
		sigaction(signal, &defaults, nullptr);
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);

	// 0-2 the tool's streams, 3 the start signal, 4 the report pipe, 5 the lifeline.
	int fds[6] = {input, output, error, go, report, lifeline};
	for (int& fd : fds)
		fd = fcntl(fd, F_DUPFD, 10);
	for (int i = 0; i < 6; i++)
		if (fds[i] < 0 || dup2(fds[i], i) < 0)
			child_fails(fds[4] >= 0 ? fds[4] : report, EMFILE);
	close_range(6, ~0U, 0);
	fcntl(4, F_SETFD, FD_CLOEXEC);	// the tool's copy closes at its exec, without a word
	fcntl(5, F_SETFD, FD_CLOEXEC);
	ssize_t ignored = write(4, &kSessionReady, 1);
	(void)ignored;

	char start;
	ssize_t got;
	while ((got = read(3, &start, 1)) < 0 && errno == EINTR) {
	}
	if (got != 1)
		child_fails(4, ECANCELED);	// ended before it was resumed
	close(3);
	// posix_spawn shares the supervisor's memory until the exec instead of copying its page
	// tables, and answers with execve's own error (glibc's takes no lock and allocates its
	// stack with mmap, so it is safe in this copy of a threaded process).
	pid_t tool = -1;
	int failed = posix_spawn(&tool, program, nullptr, nullptr, argv, envp);
	if (failed != 0)
		child_fails(4, failed);
	close(4);
	supervise(tool, 5);
}
