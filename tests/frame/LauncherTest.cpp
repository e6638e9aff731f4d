// The launcher under faults: a tool's end read by its run alone and judged where its text says
// nothing, programs that cannot be executed, a host that leaves or dies, a terminal to ask on.
#include "TestSupport.h"

#include "ArchiverAddon.h"
#include <Archiver.h>
#include "ReplacementFile.h"
#include "ScratchFiles.h"
#include "WorkCopy.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

// Reads the whole output, so that the run's result is the error stream's and the end's.
status_t DrainOutput(FILE* output)
{
	char line[1024];
	while (fgets(line, sizeof(line), output) != nullptr) {
	}
	return RESULT_DONE;
}

ToolRun DrainingRun()
{
	ToolRun run;
	run.parser = DrainOutput;
	run.errors = ERRORS_READ_ERR_STREAM;
	return run;
}

// A file of the stand-in's n-th call ("pid", "child"), once it is there.
std::string CallFile(const StandIn& standIn, int call, const char* name,
	std::chrono::milliseconds patience = std::chrono::milliseconds(5000))
{
	std::string path = standIn.Dir() / ("calls/" + std::to_string(call) + "/" + name);
	auto deadline = Clock::now() + patience;
	while (ReadFile(path).empty() && Clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return ReadFile(path);
}

pid_t CallPid(const StandIn& standIn, int call, const char* name = "pid")
{
	return (pid_t)atoi(CallFile(standIn, call, name).c_str());
}

// The tools of a killed host come back to this process (a child subreaper once it has run a
// tool) when their host dies: reaped here, by their own ids, so that no later test finds them.
void ReapOrphansOfDeadHosts(const std::vector<pid_t>& known)
{
	auto deadline = Clock::now() + std::chrono::seconds(3);
	for (;;) {
		bool waiting = false;
		for (const auto& child : ChildProcesses()) {
			if (std::find(known.begin(), known.end(), child.first) == known.end())
				continue;
			if (child.second == 'Z')
				waitpid(child.first, nullptr, 0);
			else
				waiting = true;
		}
		if (!waiting || Clock::now() > deadline)
			return;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

// Runs body in a forked copy of this process, so that process-wide state (the leaving flag, a
// controlling terminal, a death) stays out of the test process. Its exit status, or 200 + the
// signal that ended it, or -1 when it took longer than patience (it is then killed).
int InChild(const std::function<int()>& body,
	std::chrono::milliseconds patience = std::chrono::milliseconds(20000))
{
	pid_t child = fork();
	if (child == 0)
		_exit(body());
	auto deadline = Clock::now() + patience;
	int status = 0;
	while (waitpid(child, &status, WNOHANG) == 0) {
		if (Clock::now() > deadline) {
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

bool Gone(pid_t pid)
{
	char state = ProcessState(pid);
	return state == 0 || state == 'Z';
}

// #pragma mark - how a run ended

TEST(ToolEndTest, SignalDeathOrFatalExitFailsWhereTheTextSaysNothing)
{
	StandIn standIn({"tool"});
	struct Case {
		const char* script;
		int failingExit;
		bool callerJudges;		// callerJudgesEnd: the run leaves the judging to it
		status_t expected;
		const char* reason;		// in ErrorText
	} cases[] = {
		{"out fine\nraise 9", 0, false, RESULT_ERRORS_FOUND, "ended by signal 9"},
		{"raise 15", 0, false, RESULT_ERRORS_FOUND, "ended by signal 15"},
		{"exit 2", 2, false, RESULT_ERRORS_FOUND, "exit status 2"},
		{"exit 1", 2, false, RESULT_DONE, ""},
		{"exit 2", 0, false, RESULT_DONE, ""},
		{"err it broke\nraise 9", 0, false, RESULT_ERRORS_FOUND, "it broke"},
		{"raise 9", 0, true, RESULT_DONE, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.script);
		standIn.Script(c.script);
		Archiver archiver;
		archiver.fPipeMgr << standIn.ToolPath("tool").c_str();
		ToolRun run = DrainingRun();
		run.failingExit = c.failingExit;
		run.callerJudgesEnd = c.callerJudges;
		ToolOutcome ran = RunTool(archiver, run);
		EXPECT_EQ(c.expected, ran.result);
		EXPECT_NE(std::string::npos, std::string(archiver.ErrorText()).find(c.reason))
			<< archiver.ErrorText();
		if (c.callerJudges) {
			EXPECT_EQ(128 + SIGKILL, ran.exitStatus);
		}
	}
}

TEST(ToolEndTest, AnExitTakenByAnotherWaiterIsNeverSuccess)
{
	// Someone else in the process reaps the tool (a waitpid(-1) of a host, a SIGCHLD handler):
	// a run that could not read how the tool ended must not read that as exit 0. The tool
	// exits with 3, so a run that read the end before the thief took it is told apart.
	StandIn standIn({"tool"});
	standIn.Script("sleep 150\nexit 3");
	int call = 0;
	int stolen[2] = {0, 0};	// runs judged by RunTool, runs that hand the status over
	for (int attempt = 0; attempt < 40 && (stolen[0] < 2 || stolen[1] < 2); attempt++) {
		bool handOver = attempt % 2 == 1;
		Archiver archiver;
		archiver.fPipeMgr << standIn.ToolPath("tool").c_str();
		std::atomic<bool> taken(false);
		int thisCall = ++call;
		std::thread thief([&] {
			// The host's child is the session leader that runs the tool.
			pid_t pid = getsid(CallPid(standIn, thisCall));
			for (;;) {
				pid_t reaped = waitpid(pid, nullptr, WNOHANG);
				if (reaped == pid)
					taken = true;
				if (reaped != 0)
					return;
			}
		});
		ToolRun run = DrainingRun();
		run.failingExit = 3;
		run.callerJudgesEnd = handOver;
		ToolOutcome ran = RunTool(archiver, run);
		status_t result = ran.result;
		int exitStatus = ran.exitStatus;
		thief.join();
		bool readFirst = handOver ? exitStatus == 3
			: strstr(archiver.ErrorText(), "exit status 3") != nullptr;
		if (!taken || readFirst)
			continue;	// the run's own wait came first this time
		stolen[handOver]++;
		if (handOver) {
			EXPECT_EQ(-1, exitStatus) << "a missing wait read as an exit status";
		} else {
			EXPECT_EQ(RESULT_ERRORS_FOUND, result);
			EXPECT_NE(nullptr, strstr(archiver.ErrorText(), "exit could not be read"));
		}
	}
	if (stolen[0] + stolen[1] == 0)
		GTEST_SKIP() << "the run's own wait always came first";
}

// The next process id the kernel hands out is after last; false where this process may not
// set it (it needs root in its pid namespace).
bool SetLastPid(pid_t last)
{
	int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
	if (fd < 0)
		return false;
	std::string text = std::to_string(last);
	bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
	close(fd);
	return written;
}

pid_t NewChild(const std::vector<std::pair<pid_t, char>>& before)
{
	for (const auto& child : ChildProcesses())
		if (std::find(before.begin(), before.end(), child) == before.end())
			return child.first;
	return -1;
}

void ReadToEnd(int fd)
{
	char buffer[65536];
	while (read(fd, buffer, sizeof(buffer)) > 0) {
	}
	close(fd);
}

TEST(ToolEndTest, ARunStillPassingOnOutputLeavesTheNextRunsEndAlone)
{
	// A tool that has ended while its output still waits for the caller: its run must not
	// let go of the tool's process id (and so of its group's) before it is done with the
	// group, or a run started meanwhile can be given that id, and the first run's last sweep
	// of "its" group kills the second tool and takes its exit.
	StandIn standIn({"bulk", "tool"});
	standIn.Script("bulk", "outbulk 2000000");
	standIn.Script("tool", "sleep 300\nexit 7");
	for (int attempt = 0; attempt < 20; attempt++) {
		Archiver first, second;
		first.fPipeMgr << standIn.ToolPath("bulk").c_str();
		second.fPipeMgr << standIn.ToolPath("tool").c_str();
		auto children = ChildProcesses();
		int firstOut[2];
		thread_id firstRun = first.fPipeMgr.Pipe(firstOut);
		ASSERT_GT(firstRun, 0);
		close(firstOut[1]);
		pid_t firstLeader = NewChild(children);
		ASSERT_GT(firstLeader, 0);
		resume_thread(firstRun);
		// The bulk tool ends at once; most of what it wrote waits in the run.
		auto deadline = Clock::now() + std::chrono::seconds(5);
		while (ProcessState(firstLeader) != 0 && ProcessState(firstLeader) != 'Z'
			&& Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		bool released = ProcessState(firstLeader) == 0;
		if (released && !SetLastPid(firstLeader - 1))
			GTEST_SKIP() << "cannot choose the next process id here";

		children = ChildProcesses();
		int secondOut[2];
		thread_id secondRun = second.fPipeMgr.Pipe(secondOut);
		ASSERT_GT(secondRun, 0);
		close(secondOut[1]);
		bool sameId = NewChild(children) == firstLeader;
		resume_thread(secondRun);
		ASSERT_FALSE(CallFile(standIn, 2 * attempt + 2, "pid").empty());

		ReadToEnd(firstOut[0]);
		status_t end = -100;
		wait_for_thread(firstRun, &end);
		EXPECT_EQ(0, end);
		ReadToEnd(secondOut[0]);
		wait_for_thread(secondRun, &end);
		EXPECT_EQ(7, end) << "the second run's tool was taken by the first run's sweep";
		if (!released || sameId)
			return;	// the id was held, or it was handed on and the runs kept apart
		// Another process took the id first: try again.
	}
	GTEST_SKIP() << "the freed process id went to another process each time";
}

// #pragma mark - starting

TEST(ToolStartTest, AProgramThatCannotBeExecutedIsMinusOneNeverSuccess)
{
	TempDir dir;
	std::string noFormat = dir / "no-format";
	WriteFile(noFormat, "neither a script nor a program\n");	// ENOEXEC
	std::string noInterpreter = dir / "no-interpreter";
	WriteFile(noInterpreter, "#!/nonexistent/interpreter\n");	// ENOENT
	chmod(noFormat.c_str(), 0755);
	chmod(noInterpreter.c_str(), 0755);

	for (const std::string& program : {noFormat, noInterpreter}) {
		SCOPED_TRACE(program);
		Archiver archiver;
		archiver.fPipeMgr << program.c_str();
		ToolRun run = DrainingRun();
		EXPECT_EQ(-1, RunTool(archiver, run).result);
		run.callerJudgesEnd = true;
		ToolOutcome ran = RunTool(archiver, run);
		EXPECT_EQ(-1, ran.result);
		EXPECT_EQ(-1, ran.exitStatus);
		EXPECT_NE(B_OK, archiver.fPipeMgr.Pipe());

		int out[2], err[2];
		thread_id thread = archiver.fPipeMgr.Pipe(out, err);
		ASSERT_GT(thread, 0);
		resume_thread(thread);
		for (int fd : {out[0], out[1], err[0], err[1]})
			close(fd);
		status_t end = 0;
		wait_for_thread(thread, &end);
		EXPECT_EQ(TOOL_NOT_STARTED, end);
	}
}

TEST(ToolStartTest, AProcessForkedWhileRunsEndStillRunsTools)
{
	// Another thread's runs start and end all the time; a copy of the process made meanwhile
	// must not inherit the launcher's locks held.
#if defined(__SANITIZE_ADDRESS__)
	// Seen with GCC 12's AddressSanitizer: its own allocator's lock is copied held as well, and
	// the copy hangs in its first allocation, whatever the launcher does.
	GTEST_SKIP() << "the address sanitizer's allocator does not survive this fork";
#endif
	struct Idle : BThreadControl {
		status_t Resume() override { return B_OK; }
		status_t Wait(status_t*) override { return B_OK; }
		status_t Kill() override { return B_OK; }
	};
	std::atomic<bool> stop(false);
	std::thread busy([&] {
		auto idle = std::make_shared<Idle>();
		while (!stop)
			unregister_thread(register_thread(idle));
	});
	std::thread running([&] {
		while (!stop) {
			Archiver archiver;
			archiver.fPipeMgr << "/bin/true";
			archiver.fPipeMgr.Pipe();
		}
	});
	int hung = 0, failed = 0;
	for (int i = 0; i < 100; i++) {
		int status = InChild([] {
			Archiver archiver;
			archiver.fPipeMgr << "/bin/true";
			return archiver.fPipeMgr.Pipe() == B_OK ? 0 : 1;
		}, std::chrono::milliseconds(5000));
		hung += status == -1;
		failed += status != 0 && status != -1;
	}
	stop = true;
	busy.join();
	running.join();
	EXPECT_EQ(0, hung) << "copies of the process hung";
	EXPECT_EQ(0, failed);
}

TEST(ToolStartTest, AnArgumentListBeyondTheSystemLimitDoesNotStart)
{
	StandIn standIn({"tool"});
	const size_t space = PipeMgr::ArgumentSpace();
	ASSERT_GT(space, 64u * 1024);
	const std::string piece(999, 'a');	// 1000 bytes with its terminator

	struct Case {
		const char* what;
		size_t pieces;			// arguments of 1000 bytes
		size_t oneArgument;		// or a single argument of this length
		bool starts;
	} cases[] = {
		{"half the room", space / 2 / (1000 + sizeof(char*)), 0, true},
		{"beyond the room", space / 1000 + 10, 0, false},
		{"one argument over 128 KiB", 0, 32 * 4096, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Archiver archiver;
		archiver.fPipeMgr << standIn.ToolPath("tool").c_str();
		for (size_t i = 0; i < c.pieces; i++)
			archiver.fPipeMgr << piece.c_str();
		if (c.oneArgument > 0)
			archiver.fPipeMgr << std::string(c.oneArgument, 'b').c_str();
		size_t callsBefore = standIn.Calls().size();
		ToolRun run = DrainingRun();
		EXPECT_EQ(c.starts ? RESULT_DONE : -1, RunTool(archiver, run).result);
		EXPECT_EQ(callsBefore + (c.starts ? 1 : 0), standIn.Calls().size());
		if (c.starts) {
			EXPECT_EQ(c.pieces + 1, standIn.LastCall().args.size());
		}
	}
}

TEST(ToolStartTest, NothingStartsOrCountsOnceTheHostLeaves)
{
	StandIn standIn({"tool"});
	standIn.Script("out first\nsleep 200\nout second");
	int status = InChild([&] {
		Archiver archiver;
		archiver.fPipeMgr << standIn.ToolPath("tool").c_str();
		ToolRun run;
		run.parser = [](FILE* output) {
			char line[100];
			if (fgets(line, sizeof(line), output) != nullptr)
				SetHostLeaving();	// a terminating signal while the tool runs
			return DrainOutput(output);
		};
		int failures = 0;
		if (RunTool(archiver, run).result != RESULT_CANCELLED)
			failures |= 1;
		if (!HostIsLeaving())
			failures |= 2;
		if (RunTool(archiver, run).result != -1)
			failures |= 4;
		if (archiver.fPipeMgr.Pipe() == B_OK)
			failures |= 8;
		if (standIn.Calls().size() != 1)
			failures |= 16;
		return failures;
	});
	EXPECT_EQ(0, status) << "1: a run that ended while leaving counted; 2: flag not set; "
		"4, 8: a tool started while leaving; 16: calls";
	EXPECT_FALSE(HostIsLeaving()) << "the flag is the process's own";
}

TEST(ToolStartTest, LeavingWhileRunsStartLeavesNoProcessNorDescriptor)
{
	// The host may begin to leave between a start's fork and its child's ready byte: that
	// start gives no thread and ends its child; the runs already started end as killed.
	for (int round = 0; round < 10; round++) {
		SCOPED_TRACE(round);
		int status = InChild([] {
			// A start signal written to a child the leaving host has just killed must not
			// raise SIGPIPE, which a host may leave at its default.
			signal(SIGPIPE, SIG_DFL);
			sigset_t pipeSignal;
			sigemptyset(&pipeSignal);
			sigaddset(&pipeSignal, SIGPIPE);
			pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
			PipeMgr first;	// the process's lifeline is made with the first argument list
			int before = CountOpenDescriptors();
			std::vector<std::thread> starters;
			for (int t = 0; t < 4; t++) {
				starters.emplace_back([] {
					while (!HostIsLeaving()) {
						Archiver archiver;
						archiver.fPipeMgr << "/bin/true";
						ToolRun run = DrainingRun();
						RunTool(archiver, run);
					}
				});
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			SetHostLeaving();
			PipeMgr::KillAllTools();
			for (std::thread& starter : starters)
				starter.join();
			int failures = 0;
			if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD)
				failures |= 1;
			auto deadline = Clock::now() + std::chrono::seconds(5);
			while (CountOpenDescriptors() != before && Clock::now() < deadline)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			if (CountOpenDescriptors() != before) {
				failures |= 2;
				system(("ls -l /proc/" + std::to_string(getpid()) + "/fd >&2").c_str());
			}
			return failures;
		}, std::chrono::milliseconds(10000));
		EXPECT_EQ(0, status) << "1: a child was left; 2: descriptors leaked; -1: a start hung; "
			"213: SIGPIPE";
	}
}

// #pragma mark - no terminal to ask on

// In a forked child: a new session whose controlling terminal is a pseudo-terminal, as for
// a command typed at a terminal. Returns the master, or -1.
int BecomeTerminalSession()
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0)
		return -1;
	int slave = open(ptsname(master), O_RDWR);
	if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
		return -1;
	tcsetpgrp(slave, getpgrp());
	dup2(slave, 0);
	return master;
}

TEST(ToolSessionTest, ToolsRunWithoutTheHostsTerminal)
{
	StandIn standIn({"tool"});
	standIn.Script("tty");
	int status = InChild([&] {
		if (BecomeTerminalSession() < 0)
			return 90;
		int own = open("/dev/tty", O_RDWR | O_NOCTTY);
		if (own < 0)
			return 91;	// the host itself has the terminal
		close(own);
		Archiver archiver;
		archiver.fPipeMgr << standIn.ToolPath("tool").c_str();
		std::string said;
		ToolRun run;
		run.parser = [&](FILE* output) {
			char line[100];
			while (fgets(line, sizeof(line), output) != nullptr)
				said += line;
			return (status_t)RESULT_DONE;
		};
		RunTool(archiver, run);
		return said == "tty: none\n" ? 0 : 1;
	});
	EXPECT_EQ(0, status) << "1: the tool could open the host's terminal";
}

TEST(ToolSessionTest, UnzipAskingForAPasswordFailsAtOnceOnATerminal)
{
	if (Shell("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
		GTEST_SKIP() << "zip and unzip are installed by scripts/setup";
	TempDir dir;
	WriteFile(dir / "secret.txt", "kept under a password\n");
	ASSERT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && zip -q -P pw enc.zip secret.txt"));
	MakeDirs(dir / "out");
	int status = InChild([&] {
		if (BecomeTerminalSession() < 0)
			return 90;
		Archiver archiver;
		char unzip[1024];
		if (!archiver.IsBinaryFound(unzip, "unzip"))
			return 91;
		archiver.fPipeMgr << unzip << "-o" << (dir / "enc.zip").c_str() << "-d"
			<< (dir / "out").c_str();
		BString said;
		ToolRun run;
		run.parser = [&](FILE* output) {
			archiver.ReadStream(output, said);
			return (status_t)RESULT_DONE;
		};
		run.errors = ERRORS_AS_TEXT;
		run.callerJudgesEnd = true;
		ToolOutcome ran = RunTool(archiver, run);
		said << ran.errors;
		int exitStatus = ran.exitStatus;
		return said.FindFirst("unable to get password") >= 0 && exitStatus > 0 ? 0 : 1;
	}, std::chrono::milliseconds(10000));
	EXPECT_EQ(0, status) << "-1: unzip was stopped waiting for the terminal";
	EXPECT_FALSE(Exists(dir / "out/secret.txt"));
}

// #pragma mark - the host's death

TEST(HostDeathTest, ToolsEndWithinASecondOfTheHost)
{
	StandIn standIn({"tool"});
	standIn.Script("spawn\nout started\nsleep 60000");
	int ready[2];
	ASSERT_EQ(0, pipe(ready));
	pid_t host = fork();
	if (host == 0) {
		// The tool is started by a thread that then ends, as a host's worker thread may.
		std::thread([&] {
			PipeMgr pipe;
			pipe << standIn.ToolPath("tool").c_str();
			int out[2], err[2];
			thread_id thread = pipe.Pipe(out, err);
			if (thread < 0)
				_exit(1);
			resume_thread(thread);
			close(out[1]);
			close(err[1]);
			char first;
			if (read(out[0], &first, 1) != 1)
				_exit(2);
		}).join();
		ssize_t ignored = write(ready[1], "r", 1);
		(void)ignored;
		for (;;)
			pause();
	}
	close(ready[1]);
	char word = 0;
	ASSERT_EQ(1, read(ready[0], &word, 1));
	close(ready[0]);
	pid_t tool = CallPid(standIn, 1);
	pid_t spawned = CallPid(standIn, 1, "child");
	ASSERT_GT(tool, 0);
	ASSERT_GT(spawned, 0);
	pid_t leader = getsid(tool);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_FALSE(Gone(tool)) << "the tool ended with the thread that started it";

	kill(host, SIGKILL);
	waitpid(host, nullptr, 0);
	auto died = Clock::now();
	while ((!Gone(tool) || !Gone(spawned)) && Clock::now() - died < std::chrono::seconds(3))
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_LE(Clock::now() - died, std::chrono::seconds(1));
	EXPECT_TRUE(Gone(tool));
	EXPECT_TRUE(Gone(spawned)) << "what the tool started outlived the host";
	for (pid_t pid : {tool, spawned})
		if (!Gone(pid))
			kill(pid, SIGKILL);
	ReapOrphansOfDeadHosts({leader, tool, spawned});
}

// A temporary base of the test's own for the hosts it starts (TMPDIR, read when a process first
// makes its temporary folder): the hosts of tests running beside it sweep another base, and
// cannot take a dead host's folder from under the test before its own host starts.
class PrivateTempBase {
public:
	PrivateTempBase()
	{
		// This process's own temporary folder is made, once, in the usual base first: made
		// under the test's base it would be removed with it, under the tests that run later.
		(void)Archiver().TempDirectoryPath();
		const char* old = getenv("TMPDIR");
		fHadOld = old != nullptr;
		if (fHadOld)
			fOld = old;
		setenv("TMPDIR", fBase.Path().c_str(), 1);
	}
	~PrivateTempBase()
	{
		if (fHadOld)
			setenv("TMPDIR", fOld.c_str(), 1);
		else
			unsetenv("TMPDIR");
	}

private:
	TempDir fBase;
	bool fHadOld = false;
	std::string fOld;
};

// Runs leave in a forked host, which is killed once it has told the path it made. Empty when
// that path was not there before the kill (once the host is dead, any host that starts in
// another process may sweep it).
std::string LeftByAKilledHost(const std::function<std::string()>& leave)
{
	int channel[2];
	if (pipe(channel) != 0)
		return "";
	pid_t host = fork();
	if (host == 0) {
		std::string path = leave();
		ssize_t ignored = write(channel[1], path.c_str(), path.size());
		(void)ignored;
		close(channel[1]);
		for (;;)
			pause();
	}
	close(channel[1]);
	char path[4096] = {};
	ssize_t got = read(channel[0], path, sizeof(path) - 1);
	close(channel[0]);
	bool made = got > 0 && Exists(path);
	kill(host, SIGKILL);
	waitpid(host, nullptr, 0);
	return made ? path : "";
}

// A host starting, in a process of its own: it sweeps up after hosts that no longer run.
bool AHostStarts()
{
	return InChild([] {
		Archiver next;
		return 0;
	}) == 0;
}

TEST(HostDeathTest, TheNextHostRemovesTheTemporaryFolderOfADeadOne)
{
	PrivateTempBase privateBase;
	Archiver live;
	std::string own = live.TempDirectoryPath();
	WriteFile(own + "/kept", "a live host's file");
	std::string base = own.substr(0, own.rfind('/'));
	std::string foreign = base + "/archive-addons-made-by-hand";
	MakeDirs(foreign);

	std::string left = LeftByAKilledHost([] {
		Archiver host;
		std::string folder = host.TempDirectoryPath();
		WriteFile(folder + "/temporary.tar", std::string(100000, 'x'));
		return folder;
	});
	ASSERT_NE(own, left) << "a forked host shares its parent's folder";
	ASSERT_TRUE(Exists(left + "/temporary.tar"));
	EXPECT_TRUE(Exists(left)) << "nothing removes it before a host starts";

	EXPECT_TRUE(AHostStarts());
	EXPECT_FALSE(Exists(left)) << "the dead host's folder stayed";
	EXPECT_TRUE(Exists(own + "/kept")) << "a live host's folder was removed";
	EXPECT_TRUE(Exists(foreign)) << "a folder without an owner lock is not ours to remove";
	rmdir(foreign.c_str());
}

TEST(HostDeathTest, TheNextHostRemovesTheScratchFilesOfADeadOne)
{
	PrivateTempBase privateBase;
	TempDir dir;
	std::string archive = dir / "a b.tar.gz";
	WriteFile(archive, "the archive");
	std::string byHand = dir / ".a b.tar.gz.new-byhand";
	WriteFile(byHand, "nobody noted this one");

	// A host writing the new archive beside the old one, killed before it is done.
	std::string scratch = LeftByAKilledHost([&] {
		// Never deleted: the host dies with it unfinished.
		ReplacementFile* file = new ReplacementFile(archive.c_str(), false);
		WriteFile(file->Path(), "half of a new archive");
		return std::string(file->Path());
	});
	ASSERT_FALSE(scratch.empty());

	EXPECT_TRUE(AHostStarts());
	EXPECT_FALSE(Exists(scratch)) << "the dead host's scratch file stayed";
	EXPECT_EQ("the archive", ReadFile(archive));
	EXPECT_TRUE(Exists(byHand)) << "a file no host noted is not ours to remove";

	// A live host's scratch file, and one it has put in place, are left alone.
	ReplacementFile live(archive.c_str(), false);
	WriteFile(live.Path(), "a live host's new archive");
	EXPECT_TRUE(AHostStarts());
	EXPECT_TRUE(Exists(live.Path()));
	ASSERT_EQ(B_OK, live.Commit());
	EXPECT_EQ("a live host's new archive", ReadFile(archive));
}

// A killed host its parent has not waited for yet is dead all the same: the new archive it was
// making goes with its folder. One whose maker still runs keeps its folder too, for a later
// sweep to take once it is gone.
TEST(HostDeathTest, TheNextHostRemovesTheNewArchiveOfAKilledHostNotWaitedFor)
{
	PrivateTempBase privateBase;
	TempDir dir;
	for (bool makerRuns : {false, true}) {
		SCOPED_TRACE(makerRuns ? "the maker still runs" : "the killed host is not waited for");
		int channel[2];
		ASSERT_EQ(0, pipe(channel));
		pid_t maker = makerRuns ? fork() : 0;
		if (maker == 0 && makerRuns) {
			for (;;)
				pause();
		}
		pid_t host = fork();
		if (host == 0) {
			Archiver archiver;
			std::string folder = archiver.TempDirectoryPath();
			pid_t owner = makerRuns ? maker : getpid();
			std::string made = dir / (".archive-" + std::to_string(owner) + "-0-new.tar");
			NoteScratchFile(made);
			WriteFile(made, "half of a new archive");
			std::string both = made + "\n" + folder;
			ssize_t ignored = write(channel[1], both.c_str(), both.size());
			(void)ignored;
			for (;;)
				pause();
		}
		close(channel[1]);
		char text[8192] = {};
		ssize_t got = read(channel[0], text, sizeof(text) - 1);
		close(channel[0]);
		ASSERT_GT(got, 0);
		std::string made(text, strchr(text, '\n') - text);
		std::string folder(strchr(text, '\n') + 1);
		kill(host, SIGKILL);
		// Dead, and not waited for.
		while (ReadFile("/proc/" + std::to_string(host) + "/stat").find(") Z ")
				== std::string::npos)
			std::this_thread::yield();
		EXPECT_TRUE(AHostStarts());
		EXPECT_NE(makerRuns, !Exists(made));
		EXPECT_NE(makerRuns, !Exists(folder)) << "the notes go only with what they name";
		waitpid(host, nullptr, 0);
		if (makerRuns) {
			kill(maker, SIGKILL);
			waitpid(maker, nullptr, 0);
			EXPECT_TRUE(AHostStarts());
			EXPECT_FALSE(Exists(made)) << "the later sweep took it";
			EXPECT_FALSE(Exists(folder));
		}
	}
}

TEST(HostDeathTest, TheNextHostRemovesTheWorkFolderOfADeadOne)
{
	PrivateTempBase privateBase;
	TempDir dir;
	std::string archive = dir / "a b.7z";
	WriteFile(archive, "the archive");
	std::string byHand = dir / ".a b.7z.7za-byhand";
	MakeDirs(byHand);

	// A host whose tool works on a copy of the archive, killed before it is done.
	std::string folder = LeftByAKilledHost([&] {
		// Never deleted: the host dies with the tool still at work.
		WorkCopy* work = new WorkCopy(archive.c_str(), WorkCopyNames::AfterArchive("7za", "x"));
		WriteFile(work->Path(), "a half-changed copy");
		std::string path = work->Path();
		return path.substr(0, path.rfind('/'));
	});
	ASSERT_FALSE(folder.empty());
	ASSERT_NE(dir.Path(), folder);

	EXPECT_TRUE(AHostStarts());
	EXPECT_FALSE(Exists(folder)) << "the dead host's work folder stayed";
	EXPECT_EQ("the archive", ReadFile(archive));
	EXPECT_TRUE(Exists(byHand)) << "a folder no host noted is not ours to remove";

	// A live host's work folder is left alone, and goes with its work copy.
	std::string live;
	{
		WorkCopy work(archive.c_str(), WorkCopyNames::AfterArchive("7za", "x"));
		live = work.Path();
		EXPECT_TRUE(AHostStarts());
		EXPECT_TRUE(Exists(live));
	}
	EXPECT_FALSE(Exists(live));
}

}	// namespace
