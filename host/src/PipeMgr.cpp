#include <PipeMgr.h>

#include <Archiver.h>
#include "ToolSearch.h"
#include <OS.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Process groups of the runs not yet reaped, for KillAllTools. Never destroyed, since a run's
// thread may still remove its group while the process exits.
std::mutex& sLiveLock = *new std::mutex;
std::vector<pid_t>& sLiveGroups = *new std::vector<pid_t>;

void add_live_group(pid_t group)
{
	std::lock_guard<std::mutex> lock(sLiveLock);
	sLiveGroups.push_back(group);
}

void remove_live_group(pid_t group)
{
	std::lock_guard<std::mutex> lock(sLiveLock);
	for (size_t i = 0; i < sLiveGroups.size(); i++) {
		if (sLiveGroups[i] == group) {
			sLiveGroups.erase(sLiveGroups.begin() + i);
			break;
		}
	}
}

const size_t kChunk = 64 * 1024;
// The pause after a small piece of output, so that line-by-line writes are passed on in batches.
const useconds_t kGatherMicroseconds = 2000;
const int kPipeSize = 256 * 1024;
// How long a tool asked to stop with SIGTERM may take before it is killed.
const auto kTermGrace = std::chrono::milliseconds(500);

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
			while (write(fGo, &go, 1) < 0 && errno == EINTR) {
			}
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
		fTerminating = true;
		if (!fResumed)
			close_fd(fGo);	// the child ends without running the program
		else if (!fExited)
			kill(-fPid, SIGTERM);
		if (!fChanged.wait_for(lock, kTermGrace, [this] { return fExited; }))
			kill(-fPid, SIGKILL);
		Wake();
		fChanged.wait(lock, [this] { return fFinished; });
		return B_OK;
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

	void Reap()
	{
		int status = 0;
		while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
		}
		std::lock_guard<std::mutex> lock(fLock);
		fExited = true;
		fExitValue = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		fChanged.notify_all();
		Wake();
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
				if (exited && fTerminating)
					kill(-fPid, SIGKILL);	// whatever the tool started goes with it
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
				usleep(kGatherMicroseconds);
		}

		// Leave nothing of the tool's process group behind, running or as a zombie.
		kill(-fPid, SIGKILL);
		while (waitpid(-fPid, nullptr, 0) > 0 || errno == EINTR) {
		}
		remove_live_group(fPid);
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
	bool fExited = false;
	bool fFinished = false;
	bool fTerminating = false;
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

void become_subreaper()
{
	// Children of a killed tool come back to us, so that we can reap them.
	static std::once_flag once;
	std::call_once(once, [] { prctl(PR_SET_CHILD_SUBREAPER, 1); });
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void run_child(int input, int output, int error, int go, const char* program,
	char* const* argv, char* const* envp)
{
	setpgid(0, 0);
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	struct sigaction defaults = {};
	defaults.sa_handler = SIG_DFL;
	for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
		sigaction(signal, &defaults, nullptr);

	int fds[4] = {input, output, error, go};
	for (int& fd : fds)
		fd = fcntl(fd, F_DUPFD, 10);
	for (int i = 0; i < 4; i++)
		if (fds[i] < 0 || dup2(fds[i], i) < 0)
			_exit(127);
	close_range(4, ~0U, 0);

	char start;
	ssize_t got;
	while ((got = read(3, &start, 1)) < 0 && errno == EINTR) {
	}
	if (got != 1)
		_exit(127);
	close(3);
	execve(program, argv, envp);
	_exit(127);
}

}	// namespace

PipeMgr::PipeMgr()
{
}

void PipeMgr::KillAllTools()
{
	// SIGTERM first, so that a tool can remove its own temporary files (zip's "ziXXXXXX"
	// beside the archive); what is still there after the grace period is killed.
	{
		std::lock_guard<std::mutex> lock(sLiveLock);
		for (pid_t group : sLiveGroups)
			kill(-group, SIGTERM);
	}
	auto deadline = std::chrono::steady_clock::now() + kTermGrace;
	for (;;) {
		{
			std::lock_guard<std::mutex> lock(sLiveLock);
			if (sLiveGroups.empty())
				return;
			if (std::chrono::steady_clock::now() >= deadline) {
				for (pid_t group : sLiveGroups)
					kill(-group, SIGKILL);
				return;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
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
	if (fArgs.empty())
		return -1;
	std::string program = FindTool(fArgs[0].c_str());
	if (program.empty())
		return -1;
	become_subreaper();

	// Everything the child needs is made before fork.
	std::vector<std::string> environment = tool_environment();
	std::vector<char*> argv, envp;
	for (const std::string& argument : fArgs)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	for (const std::string& entry : environment)
		envp.push_back(const_cast<char*>(entry.c_str()));
	envp.push_back(nullptr);

	auto run = std::make_shared<ToolRun>();
	int go[2] = {-1, -1}, input[2] = {-1, -1}, toolOut[2] = {-1, -1}, toolErr[2] = {-1, -1};
	int callerOut[2] = {-1, -1}, callerErr[2] = {-1, -1};
	int nullRead = open("/dev/null", O_RDONLY | O_CLOEXEC);
	int nullWrite = open("/dev/null", O_WRONLY | O_CLOEXEC);
	int outDummy = out ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
	int errDummy = err ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
	auto give_up = [&]() {
		for (int* fd : {&go[0], &go[1], &input[0], &input[1], &toolOut[0], &toolOut[1],
				&toolErr[0], &toolErr[1], &callerOut[0], &callerOut[1], &callerErr[0],
				&callerErr[1], &nullRead, &nullWrite, &outDummy, &errDummy})
			close_fd(*fd);
		return (thread_id)-1;
	};
	if (nullRead < 0 || nullWrite < 0 || (out && outDummy < 0) || (err && errDummy < 0)
		|| !make_pipe(go) || !make_pipe(run->fWake)
		|| (fHasInput && !make_pipe(input))
		|| (out && (!make_pipe(toolOut) || !make_pipe(callerOut)))
		|| (err && (!make_pipe(toolErr) || !make_pipe(callerErr))))
		return give_up();
	set_nonblocking(run->fWake[0]);
	set_nonblocking(run->fWake[1]);

	int childIn = fHasInput ? input[0] : nullRead;
	int childOut = out ? toolOut[1] : nullWrite;
	int childErr = err ? toolErr[1] : nullWrite;

	LockWorkingDirectory();
	if (!fWorkingFolder.empty() && chdir(fWorkingFolder.c_str()) != 0) {
		UnlockWorkingDirectory();
		return give_up();
	}
	pid_t pid = fork();
	if (pid == 0)
		run_child(childIn, childOut, childErr, go[0], program.c_str(), argv.data(), envp.data());
	UnlockWorkingDirectory();
	if (pid < 0)
		return give_up();
	setpgid(pid, pid);
	add_live_group(pid);

	close_fd(go[0]);
	close_fd(input[0]);
	close_fd(toolOut[1]);
	close_fd(toolErr[1]);
	close_fd(nullRead);
	close_fd(nullWrite);
	run->fPid = pid;
	run->fGo = go[1];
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
		out[0] = callerOut[0];
		out[1] = outDummy;
	}
	if (err) {
		run->fErr.source = toolErr[0];
		run->fErr.sink = callerErr[1];
		set_nonblocking(toolErr[0]);
		set_nonblocking(callerErr[1]);
		err[0] = callerErr[0];
		err[1] = errDummy;
	}

	thread_id id = register_thread(run);
	try {
		run->Start(id);
	} catch (...) {
		// No thread to watch the child: end it now rather than leave it waiting.
		unregister_thread(id);
		close_fd(run->fGo);
		waitpid(pid, nullptr, 0);
		remove_live_group(pid);
		if (out) {
			close_fd(out[0]);
			close_fd(out[1]);
		}
		if (err) {
			close_fd(err[0]);
			close_fd(err[1]);
		}
		return B_NO_MEMORY;
	}
	return id;
}
