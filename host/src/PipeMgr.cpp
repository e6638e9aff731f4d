#include <PipeMgr.h>

#include <Archiver.h>
#include "ToolSearch.h"
#include <OS.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

extern char** environ;

namespace {

// Process groups of the runs not yet reaped, for KillAllTools. Never destroyed, since a run's
// thread may still remove its group while the process exits.
struct LiveGroup {
	pid_t group;
	bool sweeping;	// killed by its run, which is reaping it: no signal may reach it now
};
std::mutex& sLiveLock = *new std::mutex;
std::vector<LiveGroup>& sLiveGroups = *new std::vector<LiveGroup>;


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

// The group is gone and reaped: KillAllTools leaves it alone from now on.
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

void signal_live_groups(int signal)
{
	for (const LiveGroup& live : sLiveGroups)
		if (!live.sweeping)
			kill(-live.group, signal);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#elif defined(__has_feature)
const bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
	|| __has_feature(memory_sanitizer);
#else
const bool kSanitized = false;
#endif

const size_t kChunk = 64 * 1024;
// The pause after a small piece of output, so that line-by-line writes are passed on in batches.
const int kGatherMilliseconds = 2;
const int kPipeSize = 256 * 1024;
// How long a tool asked to stop with SIGTERM may take before it is killed.
const auto kTermGrace = std::chrono::milliseconds(500);
// How long the killed runs' own threads may take to reap them.
const auto kReapGrace = std::chrono::milliseconds(2000);
// How many milliseconds a swept group's last members may take to come back to this process.
const int kSweepSettleRounds = 100;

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

// A write to a pipe whose reader may be gone (a child killed before it was resumed, when the
// host leaves): EPIPE then, without the SIGPIPE that would end a host that does not ignore it.
void write_without_sigpipe(int fd, const void* data, size_t size)
{
	sigset_t pipeSignal, old, pending;
	sigemptyset(&pipeSignal);
	sigaddset(&pipeSignal, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
	bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
	ssize_t put;
	while ((put = write(fd, data, size)) < 0 && errno == EINTR) {
	}
	if (put < 0 && errno == EPIPE && !wasPending) {
		const struct timespec now = {0, 0};
		while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
		}
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// One output of the tool: the host reads it from the tool's pipe as it comes and passes it on
// to the caller's pipe, holding what the caller has not read yet. Once the caller has closed
// its end the rest is read and dropped.
struct Relay {
	int source = -1;	// the tool writes the other end
	int sink = -1;		// the caller reads the other end
	std::string pending;
	size_t offset = 0;

	bool Done() const { return source < 0 && sink < 0; }

	// Returns how many bytes came in.
	size_t Fill()
	{
		char buffer[kChunk];
		size_t total = 0;
		// Bounded per round so that the other stream gets its turn.
		for (int round = 0; round < 16; round++) {
			ssize_t got = read(source, buffer, sizeof(buffer));
			if (got > 0) {
				if (sink >= 0)
					pending.append(buffer, got);
				total += got;
				continue;
			}
			if (got < 0 && errno == EINTR)
				continue;
			if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
				close_fd(source);
			return total;
		}
		return total;
	}


	void Flush()
	{
		while (sink >= 0 && offset < pending.size()) {
			ssize_t put = write(sink, pending.data() + offset, pending.size() - offset);
			if (put > 0) {
				offset += put;
				continue;
			}
			if (put < 0 && errno == EINTR)
				continue;
			if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				break;
			// EPIPE: the caller stopped reading.
			close_fd(sink);
			pending.clear();
			offset = 0;
		}
		if (offset == pending.size()) {
			pending.clear();
			offset = 0;
			if (source < 0)
				close_fd(sink);
		} else if (offset > 16 * kChunk && offset > pending.size() / 2) {
			pending.erase(0, offset);	// drop what the caller has read
			offset = 0;
		}
	}
};

class ToolRun : public BThreadControl, public std::enable_shared_from_this<ToolRun> {
public:
	~ToolRun() override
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

	status_t Resume() override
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

	status_t Wait(status_t* exitValue) override
	{
		Resume();
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return fExited; });
		if (exitValue)
			*exitValue = fExitValue;
		return B_OK;
	}

	status_t Kill() override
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

	// The starting thread has read the child's ready byte: the report pipe is Reap's now.
	void Started()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fStarted = true;
		fChanged.notify_all();
	}

	void Start(thread_id id)
	{
		fId = id;
		auto self = shared_from_this();
		std::thread([self] { self->Reap(); }).detach();
		std::thread([self] { self->Relay(); }).detach();
	}

	pid_t fPid = -1;
	int fGo = -1;
	int fReport = -1;	// read end of the child's report pipe, non-blocking
	int fWake[2] = {-1, -1};
	struct Relay fOut, fErr;
	int fInputSink = -1;
	std::string fInput;
	size_t fInputOffset = 0;

private:
	void Wake()
	{
		char wake = 'w';
		while (write(fWake[1], &wake, 1) < 0 && errno == EINTR) {
		}
	}

	// Reads how the supervisor ended, then sweeps its group: whatever the tool left running is
	// killed and reaped with the supervisor, before the run counts as ended. The supervisor is
	// read without being reaped, so that its zombie keeps its process id, and with it the
	// group's, from going to another process while the group is swept: reaped at once, the
	// id could go to a run started meanwhile, whose tool the sweep would kill and whose exit
	// it would take.
	void Reap()
	{
		siginfo_t info = {};
		int waited;
		while ((waited = waitid(P_PID, fPid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
		}
		status_t exitValue = TOOL_END_UNKNOWN;	// someone else reaped it (ECHILD)
		if (waited == 0 && info.si_pid == fPid) {
			if (info.si_code == CLD_EXITED)
				exitValue = info.si_status;
			else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
				exitValue = 128 + info.si_status;
		}
		{
			std::unique_lock<std::mutex> lock(fLock);
			fChanged.wait(lock, [this] { return fStarted; });
		}
		if (ExecFailed())
			exitValue = TOOL_NOT_STARTED;
		{
			std::lock_guard<std::mutex> lock(fLock);
			fSweeping = true;
		}
		SweepGroup();
		std::lock_guard<std::mutex> lock(fLock);
		fExited = true;
		fExitValue = exitValue;
		fChanged.notify_all();
		Wake();
	}

	// Leaves nothing of the tool's process group behind, running or as a zombie.
	void SweepGroup()
	{
		kill(-fPid, SIGKILL);
		mark_group_sweeping(fPid);
		for (int settle = 0; settle < kSweepSettleRounds;) {
			if (waitpid(-fPid, nullptr, 0) > 0 || errno == EINTR)
				continue;
			// No child of ours is left in the group; one still in it is on its way to us
			// (its parent has just died), and its membership keeps the group's id ours.
			if (kill(-fPid, 0) != 0)
				break;
			usleep(1000);
			settle++;
		}
		forget_group(fPid);
	}

	// The child reports on its report pipe why it did not run the program; a program that
	// started closed the pipe at exec without a word.
	bool ExecFailed()
	{
		int error = 0;
		ssize_t got;
		while ((got = read(fReport, &error, sizeof(error))) < 0 && errno == EINTR) {
		}
		close_fd(fReport);
		return got == (ssize_t)sizeof(error);
	}

	void FeedInput()
	{
		while (fInputSink >= 0 && fInputOffset < fInput.size()) {
			ssize_t put = write(fInputSink, fInput.data() + fInputOffset,
				fInput.size() - fInputOffset);
			if (put > 0)
				fInputOffset += put;
			else if (put < 0 && errno == EINTR)
				continue;
			else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				return;
			else
				break;
		}
		close_fd(fInputSink);
		explicit_bzero(&fInput[0], fInput.size());
	}

	// Waits a moment for more output to gather, but no longer than the tool keeps its streams
	// open: a tool that printed a line and ended is passed on at once. Asked for no event, poll
	// still reports a stream whose writers are all gone.
	void Gather(struct Relay* const* relays)
	{
		pollfd fds[3];
		int count = 0;
		fds[count++] = {fWake[0], POLLIN, 0};
		for (int i = 0; i < 2; i++)
			if (relays[i]->source >= 0)
				fds[count++] = {relays[i]->source, 0, 0};
		while (poll(fds, count, kGatherMilliseconds) < 0 && errno == EINTR) {
		}
	}

	void Relay()
	{
		// A closed reader must not kill the host: take SIGPIPE as EPIPE in this thread.
		sigset_t pipeSignal;
		sigemptyset(&pipeSignal);
		sigaddset(&pipeSignal, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

		struct Relay* relays[] = {&fOut, &fErr};
		for (;;) {
			bool exited;
			{
				std::lock_guard<std::mutex> lock(fLock);
				exited = fExited;
			}
			if (exited && fOut.Done() && fErr.Done() && fInputSink < 0)
				break;

			pollfd fds[6];
			int count = 0;
			fds[count++] = {fWake[0], POLLIN, 0};
			for (struct Relay* relay : relays) {
				if (relay->source >= 0)
					fds[count++] = {relay->source, POLLIN, 0};
				if (relay->sink >= 0 && relay->offset < relay->pending.size())
					fds[count++] = {relay->sink, POLLOUT, 0};
			}
			if (fInputSink >= 0)
				fds[count++] = {fInputSink, POLLOUT, 0};
			if (poll(fds, count, -1) < 0 && errno != EINTR)
				break;

			if (fds[0].revents & POLLIN) {
				char drain[64];
				while (read(fWake[0], drain, sizeof(drain)) > 0) {
				}
			}
			size_t arrived = 0;
			bool writing = false;
			for (struct Relay* relay : relays) {
				if (relay->source >= 0)
					arrived += relay->Fill();
				relay->Flush();
				writing = writing || relay->source >= 0;
			}
			if (fInputSink >= 0)
				FeedInput();
			// A tool that flushes every line (GNU tar's listing does) would otherwise wake
			// this thread, and the reader behind it, once a line: let a little gather first.
			if (writing && arrived > 0 && arrived < kChunk)
				Gather(relays);
		}

		close_fd(fOut.sink);
		close_fd(fErr.sink);
		{
			std::lock_guard<std::mutex> lock(fLock);
			fFinished = true;
			fChanged.notify_all();
		}
		unregister_thread(fId, fExitValue);
	}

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

std::vector<std::string> tool_environment()
{
	std::vector<std::string> environment;
	for (char** entry = environ; entry && *entry; entry++) {
		if (strncmp(*entry, "LC_ALL=", 7) == 0 || strncmp(*entry, "LANGUAGE=", 9) == 0)
			continue;
		environment.push_back(*entry);
	}
	environment.push_back("LC_ALL=C.UTF-8");
	return environment;
}

// Room the kernel gives a program's arguments and environment together: a quarter of the
// stack limit, at most 6 MiB and at least 128 KiB, less a pointer per string; a single
// string may hold at most 32 pages.
const size_t kMaxArgumentString = 32 * 4096;

size_t exec_room()
{
	struct rlimit stack;
	size_t room = 6 * 1024 * 1024;
	if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
		room = std::min<size_t>(room, stack.rlim_cur / 4);
	return std::max<size_t>(room, 128 * 1024);
}

bool fits_exec_limit(const std::string& program, const std::vector<std::string>& arguments,
	const std::vector<std::string>& environment)
{
	// The program's path is copied too; a page is kept for what else the kernel puts there.
	size_t needed = program.size() + 1 + 4096;
	for (const auto* list : {&arguments, &environment}) {
		for (const std::string& text : *list) {
			if (text.size() + 1 > kMaxArgumentString)
				return false;
			needed += text.size() + 1 + sizeof(char*);
		}
	}
	return needed <= exec_room();
}

// The host's lifeline: a pipe nobody writes. Every supervisor holds its read end, only the host
// process its write end, so the read end reaches end of file the moment the host is gone.
// One per process: a forked copy of the host makes its own and lets go of its parent's.
std::mutex& sLifelineLock = *new std::mutex;
int sLifeline[2] = {-1, -1};
pid_t sLifelineOwner = 0;

// A copy of the process made by fork runs none of its parent's tools, and may have been made
// while another thread held one of these locks: it starts them, and its list of groups, anew.
// Nothing is locked across the fork, which could wait on a thread that allocates while the
// fork holds the allocator's locks (as the sanitizers' fork does).
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sLiveLock) std::mutex;
	new (&sLiveGroups) std::vector<LiveGroup>;
	new (&sLifelineLock) std::mutex;
});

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

// A copy of the read end for one child to keep.
int lifeline_for_child()
{
	if (!ensure_lifeline())
		return -1;
	std::lock_guard<std::mutex> lock(sLifelineLock);
	return fcntl(sLifeline[0], F_DUPFD_CLOEXEC, 0);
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

// The child tells its parent on the report pipe: one byte once it leads a session of its own,
// then, if the program does not run, the errno that stopped it.
const char kSessionReady = 's';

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

// In the child between fork and exec, and in the supervisor: only async-signal-safe calls.
[[noreturn]] void run_child(int input, int output, int error, int go, int report, int lifeline,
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

}	// namespace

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

PipeMgr::PipeMgr()
{
	// Made with the first argument list rather than the first run, so that a run never
	// adds a descriptor the process did not have before.
	ensure_lifeline();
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

size_t PipeMgr::ArgumentSpace()
{
	size_t used = 4096;
	for (const std::string& entry : tool_environment())
		used += entry.size() + 1 + sizeof(char*);
	size_t room = exec_room();
	return room > used ? room - used : 0;
}

PipeMgr::~PipeMgr()
{
	FlushArgs();
}

void PipeMgr::FlushArgs()
{
	fArgs.clear();
	if (!fInput.empty())
		explicit_bzero(&fInput[0], fInput.size());
	fInput.clear();
	fHasInput = false;
	fWorkingFolder.clear();
	fOutputFile = -1;
	fEnvironment.clear();
}

PipeMgr& PipeMgr::operator<<(const char* argument)
{
	fArgs.push_back(argument ? argument : "");
	return *this;
}

PipeMgr& PipeMgr::operator<<(BString argument)
{
	fArgs.push_back(argument.String());
	return *this;
}

void PipeMgr::SetStandardInput(const char* text)
{
	if (!fInput.empty())
		explicit_bzero(&fInput[0], fInput.size());
	fInput = text ? text : "";
	fHasInput = text != nullptr;
}

void PipeMgr::SetWorkingDirectory(const char* folder)
{
	fWorkingFolder = folder ? folder : "";
}

void PipeMgr::SetStandardOutput(int fd)
{
	fOutputFile = fd;
}

void PipeMgr::SetEnvironment(const char* name, const char* value)
{
	if (name == nullptr || *name == '\0' || strchr(name, '=') != nullptr)
		return;
	std::string prefix = std::string(name) + "=";
	for (auto it = fEnvironment.begin(); it != fEnvironment.end(); ++it) {
		if (it->compare(0, prefix.size(), prefix) == 0) {
			fEnvironment.erase(it);
			break;
		}
	}
	fEnvironment.push_back(prefix + (value != nullptr ? value : ""));
}

const char* PipeMgr::ArgAt(int32 index) const
{
	return index < 0 || index >= CountArgs() ? nullptr : fArgs[index].c_str();
}

thread_id PipeMgr::Pipe(int* out, int* err) const
{
	if (out == nullptr || err == nullptr)
		return -1;
	return Start(out, err);
}

thread_id PipeMgr::Pipe(int* out) const
{
	if (out == nullptr)
		return -1;
	return Start(out, nullptr);
}

status_t PipeMgr::Pipe() const
{
	thread_id thread = Start(nullptr, nullptr);
	if (thread < 0)
		return thread;
	status_t exitValue = -1;
	wait_for_thread(thread, &exitValue);
	return exitValue == 0 ? B_OK : B_ERROR;
}

thread_id PipeMgr::Start(int* out, int* err) const
{
	// Once the host leaves, nothing new starts: no step after a killed one may run on.
	if (fArgs.empty() || HostIsLeaving())
		return -1;
	std::string program = FindTool(fArgs[0].c_str());
	if (program.empty())
		return -1;
	become_subreaper();

	// Everything the child needs is made before fork.
	std::vector<std::string> environment = tool_environment();
	for (const std::string& entry : fEnvironment) {
		size_t name = entry.find('=') + 1;
		for (auto it = environment.begin(); it != environment.end(); ++it) {
			if (it->compare(0, name, entry, 0, name) == 0) {
				environment.erase(it);
				break;
			}
		}
		environment.push_back(entry);
	}
	if (!fits_exec_limit(program, fArgs, environment))
		return -1;	// execve would fail with E2BIG
	std::vector<char*> argv, envp;
	for (const std::string& argument : fArgs)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	for (const std::string& entry : environment)
		envp.push_back(const_cast<char*>(entry.c_str()));
	envp.push_back(nullptr);

	auto run = std::make_shared<ToolRun>();
	int go[2] = {-1, -1}, input[2] = {-1, -1}, toolOut[2] = {-1, -1}, toolErr[2] = {-1, -1};
	int callerOut[2] = {-1, -1}, callerErr[2] = {-1, -1}, report[2] = {-1, -1};
	int lifeline = lifeline_for_child();
	// Only what the child needs is made before fork: the rest is made while it sets up.
	bool discards = !err || (!out && fOutputFile < 0);
	int nullRead = fHasInput ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
	int nullWrite = discards ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
	int outDummy = -1, errDummy = -1;
	auto give_up = [&]() {
		for (int* fd : {&go[0], &go[1], &input[0], &input[1], &toolOut[0], &toolOut[1],
				&toolErr[0], &toolErr[1], &callerOut[0], &callerOut[1], &callerErr[0],
				&callerErr[1], &report[0], &report[1], &lifeline, &nullRead, &nullWrite,
				&outDummy, &errDummy})
			close_fd(*fd);
		return (thread_id)-1;
	};
	if (lifeline < 0 || (!fHasInput && nullRead < 0) || (discards && nullWrite < 0)
		|| !make_pipe(go) || !make_pipe(report) || (fHasInput && !make_pipe(input))
		|| (out && !make_pipe(toolOut)) || (err && !make_pipe(toolErr)))
		return give_up();

	int childIn = fHasInput ? input[0] : nullRead;
	int childOut = fOutputFile >= 0 ? fOutputFile : out ? toolOut[1] : nullWrite;
	int childErr = err ? toolErr[1] : nullWrite;

	LockWorkingDirectory();
	if (!fWorkingFolder.empty() && chdir(fWorkingFolder.c_str()) != 0) {
		UnlockWorkingDirectory();
		return give_up();
	}
	// The child makes only async-signal-safe calls until it is the supervisor: it needs no
	// fork handler, nor the library locks (the allocator's, stdio's) that fork takes before
	// the copy and resets in it, at a cost to both processes. A sanitizer keeps fork, which
	// it intercepts.
	pid_t pid = kSanitized ? fork() : _Fork();
	if (pid == 0) {
		run_child(childIn, childOut, childErr, go[0], report[1], lifeline, program.c_str(),
			argv.data(), envp.data());
	}
	UnlockWorkingDirectory();
	if (pid < 0)
		return give_up();
	// Listed at once, so that a host leaving now waits for this start to be settled.
	add_live_group(pid);
	// The child has its copies: the host keeps only its own ends.
	for (int* fd : {&report[1], &lifeline, &go[0], &input[0], &toolOut[1], &toolErr[1],
			&nullRead, &nullWrite})
		close_fd(*fd);
	// The caller's pipes, the ends the caller closes at once, and the wake pipe are the
	// host's alone.
	if (pipe2(run->fWake, O_CLOEXEC | O_NONBLOCK) != 0
		|| (out && (!make_pipe(callerOut)
			|| (outDummy = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0))
		|| (err && (!make_pipe(callerErr)
			|| (errDummy = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0))) {
		give_up();	// without its start signal the child ends unresumed
		while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
		}
		forget_group(pid);
		return -1;
	}
	run->fPid = pid;
	run->fGo = go[1];
	run->fReport = report[0];
	if (fHasInput) {
		run->fInputSink = input[1];
		set_nonblocking(input[1]);
		run->fInput = fInput;
	}
	if (out) {
		run->fOut.source = toolOut[0];
		run->fOut.sink = callerOut[1];
		fcntl(callerOut[1], F_SETPIPE_SZ, kPipeSize);
		set_nonblocking(toolOut[0]);
		set_nonblocking(callerOut[1]);
	}
	if (err) {
		run->fErr.source = toolErr[0];
		run->fErr.sink = callerErr[1];
		set_nonblocking(toolErr[0]);
		set_nonblocking(callerErr[1]);
	}
	// The run owns these now; what is left for the caller is given only once the start holds.
	go[1] = input[1] = toolOut[0] = callerOut[1] = toolErr[0] = callerErr[1] = report[0] = -1;

	// The run's threads are made while the child sets up its session, which takes longer.
	// They only wait for it: the program runs only once resumed.
	thread_id id = register_thread(run);
	try {
		run->Start(id);
	} catch (...) {
		// No thread to watch the child: end it now rather than leave it waiting.
		unregister_thread(id);
		run->Started();	// a Reap already running may go on
		close_fd(run->fGo);
		waitpid(pid, nullptr, 0);
		forget_group(pid);
		give_up();
		return B_NO_MEMORY;
	}

	// Its group exists, and can be ended, once the child leads its own session. If leaving
	// began meanwhile, KillAllTools may have passed the group by: it is ended here, before it
	// runs the program.
	char ready = 0;
	while (read(run->fReport, &ready, 1) < 0 && errno == EINTR) {
	}
	set_nonblocking(run->fReport);
	run->Started();
	if (ready != kSessionReady || HostIsLeaving()) {
		run->Kill();	// not resumed: the child ends without running the program
		give_up();
		return -1;
	}
	if (out) {
		out[0] = callerOut[0];
		out[1] = outDummy;
	}
	if (err) {
		err[0] = callerErr[0];
		err[1] = errDummy;
	}
	return id;
}
