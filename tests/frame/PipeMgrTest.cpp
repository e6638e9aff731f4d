// The launcher: verbatim arguments, suspended start, streams that never block a run, cleanup.
#include "TestSupport.h"

#include "ArchiverAddon.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// A run started with both pipes, write ends closed as every caller does.
struct StartedRun {
	thread_id thread = -1;
	int out = -1;
	int err = -1;
};

// Callers read the result through the thread field: zero or below means nothing started, and out
// and err are still -1 with nothing to close. With resume false the thread stays suspended, and
// the caller has to resume it or wait for it.
StartedRun StartTool(PipeMgr& pipe, bool resume)
{
	StartedRun run;
	int out[2], err[2];
	run.thread = pipe.Pipe(out, err);
	if (run.thread <= 0)
		return run;
	if (resume)
		resume_thread(run.thread);
	// Were the write ends left open here, this process would itself count as a writer, and a read
	// from either pipe would never see the end of the stream.
	close(out[1]);
	close(err[1]);
	run.out = out[0];
	run.err = err[0];
	return run;
}

class PipeMgrTest : public ::testing::Test {
protected:
	PipeMgrTest() : fStandIn({"tool"}) {}

	std::string Tool() const { return fStandIn.ToolPath("tool"); }

	// Reads a whole stream from a read end and closes it.
	static std::string Drain(int fd)
	{
		std::string data;
		char buffer[65536];
		// Zero marks the end of the stream and -1 an error; both end the loop, so a failed read
		// shows up as text that is too short.
		ssize_t got;
		while ((got = read(fd, buffer, sizeof(buffer))) > 0)
			data.append(buffer, got);
		close(fd);
		return data;
	}

	StandIn fStandIn;
	PipeMgr fPipe;
};

TEST_F(PipeMgrTest, ArgumentsReachTheProgramVerbatim)
{
	// Each entry is one that a shell, or a splitter working on blanks, would cut, expand, run or
	// drop. The empty string would vanish without trace if the arguments were ever joined into one
	// line.
	const std::vector<std::string> tricky = {"two words", "it's", "\"quoted\"", "$HOME",
		"*", "a\nb", "", "-- -x", "; rm -rf /", "`date`", "naïve ü"};
	fPipe << Tool().c_str();
	for (const std::string& argument : tricky)
		fPipe << BString(argument.c_str());
	status_t result = fPipe.Pipe();
	EXPECT_EQ(B_OK, result);

	StandInCall call = fStandIn.LastCall();
	// The program takes the first place in the recorded list, so 11 arguments make 12 entries and
	// tricky[i] is found at args[i + 1].
	ASSERT_EQ(tricky.size() + 1, call.args.size());
	for (size_t i = 0; i < tricky.size(); i++)
		EXPECT_EQ(tricky[i], call.args[i + 1]);
	EXPECT_EQ("C.UTF-8", call.lcAll);
}

// Unnamed, the zone is named for the tool as the C library would find it, so that it reads the
// zone file once; a zone the user named reaches the tool as it is.
TEST_F(PipeMgrTest, ToolsGetTheUsersZoneOrTheSystemsNamed)
{
	const char* before = getenv("TZ");
	// The text is copied because the pointer from getenv may go stale once setenv or unsetenv
	// runs. Afterwards the old pointer only serves to tell an unset TZ from an empty one.
	std::string kept = before != nullptr ? before : "";
	for (const char* zone : {static_cast<const char*>(nullptr), "Europe/Berlin"}) {
		if (zone == nullptr)
			unsetenv("TZ");
		else
			setenv("TZ", zone, 1);
		// A new PipeMgr for each round starts with an empty argument list; a shared one would need
		// FlushArgs, or the second command would be appended to the first.
		PipeMgr pipe;
		pipe << "/bin/sh" << "-c" << "printf %s \"$TZ\"";
		StartedRun run = StartTool(pipe, true);
		ASSERT_GT(run.thread, 0);
		EXPECT_EQ(zone != nullptr ? zone : ":/etc/localtime", Drain(run.out));
		Drain(run.err);
		status_t ended;
		wait_for_thread(run.thread, &ended);
	}
	if (before != nullptr)
		setenv("TZ", kept.c_str(), 1);
	else
		unsetenv("TZ");
}

// A tool is told what the argument list says and nothing more: the variables tools read as
// switches of their own stay with the user's shell.
TEST_F(PipeMgrTest, ToolsGetNoSwitchesFromTheEnvironment)
{
	const std::vector<std::string> names = {"TAR_OPTIONS", "GZIP", "XZ_OPT", "XZ_DEFAULTS",
		"BZIP2", "ZSTD_CLEVEL", "ZIPOPT", "UNZIP", "ZIPINFO", "RAR", "ARJ_SW"};
	for (const std::string& name : names)
		setenv(name.c_str(), "-x", 1);
	// This name merely begins with a removed one. It would be lost if names were compared by
	// prefix instead of up to the equals sign.
	setenv("TAR_OPTIONSX", "kept", 1);
	PipeMgr pipe;
	pipe << "/bin/sh" << "-c" << "env";
	StartedRun run = StartTool(pipe, true);
	ASSERT_GT(run.thread, 0);
	// The added newline lets the first variable be found like the others. Searching for "\nRAR="
	// matches a whole name at the start of a line, not the tail of a longer name.
	std::string environment = "\n" + Drain(run.out);
	Drain(run.err);
	status_t ended;
	wait_for_thread(run.thread, &ended);
	for (const std::string& name : names) {
		EXPECT_EQ(std::string::npos, environment.find("\n" + name + "=")) << name;
		unsetenv(name.c_str());
	}
	EXPECT_NE(std::string::npos, environment.find("\nTAR_OPTIONSX=kept\n"));
	unsetenv("TAR_OPTIONSX");
}

TEST_F(PipeMgrTest, ToolWaitsUntilResumed)
{
	fPipe << Tool().c_str();
	StartedRun run = StartTool(fPipe, false);
	ASSERT_GT(run.thread, 0);
	// A tool that started too early needs time to record its call; without the pause the check
	// could pass before it got that far.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_TRUE(fStandIn.Calls().empty()) << "the tool ran before resume_thread";
	resume_thread(run.thread);
	// Reading both streams to their end stands in for a wait: by then the tool has run and its
	// call is on record.
	Drain(run.out);
	Drain(run.err);
	EXPECT_EQ(1u, fStandIn.Calls().size());
}

TEST_F(PipeMgrTest, HugeErrorStreamBeforeOutputEndsDoesNotBlock)
{
	// 52428800 bytes are 50 MiB, far more than a pipe holds. The caller reads standard output
	// first, so if nothing took in the error stream meanwhile, the tool would block on it, never
	// reach its last line, and both sides would wait forever.
	fStandIn.Script("errbulk 52428800\nout last line");
	fPipe << Tool().c_str();
	StartedRun run = StartTool(fPipe, true);
	ASSERT_GT(run.thread, 0);
	EXPECT_EQ("last line\n", Drain(run.out));
	EXPECT_EQ(52428800u, Drain(run.err).size());
}

TEST_F(PipeMgrTest, HugeOutputWhileCallerOnlyWaits)
{
	fStandIn.Script("outbulk 52428800\nerr done");
	fPipe << Tool().c_str();
	StartedRun run = StartTool(fPipe, false);
	ASSERT_GT(run.thread, 0);
	// The run was started suspended and resume_thread is not called, so the wait itself has to set
	// it going. Nobody reads during the wait, yet the tool must finish; its 50 MiB are still there
	// to be read afterwards.
	status_t exitValue = -1;
	wait_for_thread(run.thread, &exitValue);
	EXPECT_EQ(0, exitValue);
	EXPECT_EQ(52428800u, Drain(run.out).size());
	EXPECT_EQ("done\n", Drain(run.err));
}

TEST_F(PipeMgrTest, TerminateLeavesNoProcessNorZombie)
{
	// The order of the script matters: once "started" can be read, the tool already ignores
	// SIGTERM and has its child, so the termination below meets the hard case.
	fStandIn.Script("ignoreterm\nspawn\nout started\nsleep 60000");
	Archiver archiver;
	fPipe << Tool().c_str();
	StartedRun run = StartTool(fPipe, true);
	ASSERT_GT(run.thread, 0);
	FILE* stream = fdopen(run.out, "r");
	char line[100];
	ASSERT_NE(nullptr, fgets(line, sizeof(line), stream));
	// fdopen took over run.out, so fclose closes that descriptor too and it must not be closed
	// again.
	fclose(stream);
	close(run.err);
	pid_t child = fStandIn.LastCall().child;
	ASSERT_GT(child, 0);

	// The tool sleeps for 60 seconds, so ending within 5 cannot be the script running out by
	// itself.
	auto started = std::chrono::steady_clock::now();
	archiver.TerminateThread(run.thread);
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
	EXPECT_FALSE(ProcessAlive(child)) << "state " << ProcessState(child);
	for (auto& process : ChildProcesses())
		ADD_FAILURE() << "left behind: " << process.first << " " << process.second;
}

TEST_F(PipeMgrTest, MissingProgramGivesNoThreadAndNoDescriptor)
{
	int before = CountOpenDescriptors();
	// Three ways to fail: a path that does not exist, a bare name that no search finds, and a file
	// that exists but is not executable.
	for (const char* program : {"/nonexistent/tool", "no-such-tool-anywhere", "/etc/passwd"}) {
		fPipe.FlushArgs();
		fPipe << program;
		// The value -7 is neither a descriptor nor the usual -1, so finding it unchanged shows
		// that Pipe did not touch the arrays when it failed.
		int out[2] = {-7, -7}, err[2] = {-7, -7};
		thread_id thread = fPipe.Pipe(out, err);
		EXPECT_TRUE(thread == -1 || thread == B_NO_MEMORY) << program;
		EXPECT_EQ(-7, out[0]);
		EXPECT_EQ(-7, err[0]);
	}
	EXPECT_EQ(before, CountOpenDescriptors());
}

TEST_F(PipeMgrTest, StandardInputTextReachesToolAndNotItsArguments)
{
	fPipe << Tool().c_str() << "-p";
	fPipe.SetStandardInput("s3cret pass\n");
	EXPECT_EQ(B_OK, fPipe.Pipe());
	StandInCall call = fStandIn.LastCall();
	EXPECT_EQ("s3cret pass\n", call.input);
	for (const std::string& argument : call.args)
		EXPECT_EQ(std::string::npos, argument.find("s3cret"));

	// FlushArgs has to drop the input text along with the arguments, or a password meant for one
	// run would be fed to the next tool.
	fPipe.FlushArgs();
	fPipe << Tool().c_str();
	fPipe.Pipe();
	EXPECT_EQ("", fStandIn.LastCall().input) << "the text outlived FlushArgs";
}

TEST_F(PipeMgrTest, RunsLeakNoDescriptors)
{
	fStandIn.Script("out a\nerr b");
	Archiver archiver;
	// Counted after the Archiver is made, so that whatever it holds open for its lifetime is part
	// of the baseline.
	int before = CountOpenDescriptors();
	for (int i = 0; i < 20; i++) {
		archiver.fPipeMgr.FlushArgs();
		archiver.fPipeMgr << Tool().c_str();
		ToolRun run;
		// The parser itself reports success. The expected RESULT_ERRORS_FOUND comes from the "b"
		// on the error stream, which this run asks to have read.
		run.parser = [](FILE* output) {
			char line[100];
			while (fgets(line, sizeof(line), output)) {
			}
			return (status_t)RESULT_DONE;
		};
		run.errors = ERRORS_READ_ERR_STREAM;
		EXPECT_EQ(RESULT_ERRORS_FOUND, RunTool(archiver, run).result);
	}
	// The host's reader of a run lets go of its descriptors once the tool has been reaped,
	// just after the caller has read both streams.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (CountOpenDescriptors() != before && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(before, CountOpenDescriptors());
}

TEST_F(PipeMgrTest, ClosingReadEndEarlyDoesNotKillHost)
{
	fStandIn.Script("outbulk 10000000");
	fPipe << Tool().c_str();
	StartedRun run = StartTool(fPipe, true);
	ASSERT_GT(run.thread, 0);
	// Writing to a pipe whose read end is closed raises SIGPIPE, which by default ends the writing
	// process. Reaching the last line shows that the host outlived it.
	close(run.out);
	close(run.err);
	wait_for_thread(run.thread, nullptr);
	SUCCEED();	// still here
}

// What a shell's "> file" gives the tool, without the shell; the next argument list has its
// output on the pipe again.
TEST_F(PipeMgrTest, StandardOutputGoesIntoTheGivenFileUntilFlushed)
{
	TempDir folder;
	std::string path = folder / "out.txt";
	int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	ASSERT_GE(file, 0);
	fStandIn.Script("out into the file\nerr on the pipe");
	fPipe << Tool().c_str();
	fPipe.SetStandardOutput(file);
	StartedRun run = StartTool(fPipe, true);
	// The caller's descriptor goes right after the start, perhaps before the tool has written
	// anything, so the run must not depend on it staying open.
	close(file);
	ASSERT_GT(run.thread, 0);
	EXPECT_EQ("", Drain(run.out));
	EXPECT_EQ("on the pipe\n", Drain(run.err));
	status_t exitValue = -1;
	wait_for_thread(run.thread, &exitValue);
	EXPECT_EQ(0, exitValue);
	EXPECT_EQ("into the file\n", ReadFile(path));

	fPipe.FlushArgs();
	fPipe << Tool().c_str();
	run = StartTool(fPipe, true);
	ASSERT_GT(run.thread, 0);
	EXPECT_EQ("into the file\n", Drain(run.out));
	Drain(run.err);
	wait_for_thread(run.thread, nullptr);
	// Still one line and not two: the second run wrote to its pipe alone.
	EXPECT_EQ("into the file\n", ReadFile(path));
}

TEST_F(PipeMgrTest, WorkingDirectoryIsTheToolsFolder)
{
	char before[4096];
	ASSERT_NE(nullptr, getcwd(before, sizeof(before)));
	TempDir folder;
	fPipe << Tool().c_str();
	fPipe.SetWorkingDirectory(folder.Path().c_str());
	EXPECT_EQ(B_OK, fPipe.Pipe());
	char cwd[4096];
	EXPECT_EQ(folder.Path(), fStandIn.LastCall().cwd);
	EXPECT_EQ(folder.Path(), std::string(getcwd(cwd, sizeof(cwd))));
	// The run has moved this process as well as the tool, as the getcwd check shows, so the test
	// goes back for the sake of those after it.
	chdir(before);
}

}	// namespace

namespace {

TEST(KillAllToolsTest, AsksEveryToolToEndThenKillsWhatStays)
{
	StandIn standIn({"stubborn", "polite"});
	standIn.Script("stubborn", "ignoreterm\nspawn\nsleep 60000");
	standIn.Script("polite", "sleep 60000");
	PipeMgr stubbornPipe, politePipe;
	stubbornPipe << standIn.ToolPath("stubborn").c_str();
	politePipe << standIn.ToolPath("polite").c_str();
	StartedRun stubborn = StartTool(stubbornPipe, true);
	StartedRun polite = StartTool(politePipe, true);
	ASSERT_GT(stubborn.thread, 0);
	ASSERT_GT(polite.thread, 0);
	auto spawned = [&] {
		for (const StandInCall& call : standIn.Calls())
			if (call.tool == "stubborn" && call.child > 0)
				return call.child;
		return -1;
	};
	// Both tools must be on record and the stubborn one must have its child. Its script ignores
	// SIGTERM before it spawns, so a known child means that the signal will no longer end it.
	while (spawned() <= 0 || standIn.Calls().size() < 2)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));

	PipeMgr::KillAllTools();
	status_t exitValue = 0;
	wait_for_thread(polite.thread, &exitValue);
	// A death by signal is reported as 128 plus its number: 143 for SIGTERM here, 137 for SIGKILL
	// below. The two values tell which of the steps ended each tool.
	EXPECT_EQ(128 + SIGTERM, exitValue) << "a tool that takes SIGTERM is not killed";
	wait_for_thread(stubborn.thread, &exitValue);
	EXPECT_EQ(128 + SIGKILL, exitValue);
	for (const StartedRun& run : {stubborn, polite}) {
		close(run.out);
		close(run.err);
	}
	// Processes may disappear a moment after the threads have ended, so the list is polled for up
	// to 5 seconds before it counts as a failure.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!ChildProcesses().empty() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_FALSE(ProcessAlive(spawned()));
}

}	// namespace
