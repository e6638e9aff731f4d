// The launcher: verbatim arguments, suspended start, streams that never block a run, cleanup.
#include "TestSupport.h"

#include "ArchiverCodes.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

class PipeMgrTest : public ::testing::Test {
protected:
	PipeMgrTest() : fStandIn({"tool"}) {}

	std::string Tool() const { return fStandIn.ToolPath("tool"); }

	// Reads a whole stream from a read end and closes it.
	static std::string Drain(int fd)
	{
		std::string data;
		char buffer[65536];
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
	const std::vector<std::string> tricky = {"two words", "it's", "\"quoted\"", "$HOME",
		"*", "a\nb", "", "-- -x", "; rm -rf /", "`date`", "naïve ü"};
	fPipe << Tool().c_str();
	for (const std::string& argument : tricky)
		fPipe << BString(argument.c_str());
	status_t result = fPipe.Pipe();
	EXPECT_EQ(B_OK, result);

	StandInCall call = fStandIn.LastCall();
	ASSERT_EQ(tricky.size() + 1, call.args.size());
	for (size_t i = 0; i < tricky.size(); i++)
		EXPECT_EQ(tricky[i], call.args[i + 1]);
	EXPECT_EQ("C.UTF-8", call.lcAll);
}

TEST_F(PipeMgrTest, ToolWaitsUntilResumed)
{
	fPipe << Tool().c_str();
	int out[2], err[2];
	thread_id thread = fPipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	close(out[1]);
	close(err[1]);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_TRUE(fStandIn.Calls().empty()) << "the tool ran before resume_thread";
	resume_thread(thread);
	Drain(out[0]);
	Drain(err[0]);
	EXPECT_EQ(1u, fStandIn.Calls().size());
}

TEST_F(PipeMgrTest, HugeErrorStreamBeforeOutputEndsDoesNotBlock)
{
	fStandIn.Script("errbulk 52428800\nout last line");
	fPipe << Tool().c_str();
	int out[2], err[2];
	thread_id thread = fPipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	resume_thread(thread);
	close(out[1]);
	close(err[1]);
	EXPECT_EQ("last line\n", Drain(out[0]));
	EXPECT_EQ(52428800u, Drain(err[0]).size());
}

TEST_F(PipeMgrTest, HugeOutputWhileCallerOnlyWaits)
{
	fStandIn.Script("outbulk 52428800\nerr done");
	fPipe << Tool().c_str();
	int out[2], err[2];
	thread_id thread = fPipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	status_t exitValue = -1;
	wait_for_thread(thread, &exitValue);
	EXPECT_EQ(0, exitValue);
	close(out[1]);
	close(err[1]);
	EXPECT_EQ(52428800u, Drain(out[0]).size());
	EXPECT_EQ("done\n", Drain(err[0]));
}

TEST_F(PipeMgrTest, TerminateLeavesNoProcessNorZombie)
{
	fStandIn.Script("ignoreterm\nspawn\nout started\nsleep 60000");
	Archiver archiver;
	fPipe << Tool().c_str();
	int out[2], err[2];
	thread_id thread = fPipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	resume_thread(thread);
	close(out[1]);
	close(err[1]);
	FILE* stream = fdopen(out[0], "r");
	char line[100];
	ASSERT_NE(nullptr, fgets(line, sizeof(line), stream));
	fclose(stream);
	close(err[0]);
	pid_t child = fStandIn.LastCall().child;
	ASSERT_GT(child, 0);

	auto started = std::chrono::steady_clock::now();
	archiver.TerminateThread(thread);
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
	EXPECT_FALSE(ProcessAlive(child)) << "state " << ProcessState(child);
	for (auto& process : ChildProcesses())
		ADD_FAILURE() << "left behind: " << process.first << " " << process.second;
}

TEST_F(PipeMgrTest, MissingProgramGivesNoThreadAndNoDescriptor)
{
	int before = CountOpenDescriptors();
	for (const char* program : {"/nonexistent/tool", "no-such-tool-anywhere", "/etc/passwd"}) {
		fPipe.FlushArgs();
		fPipe << program;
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

	fPipe.FlushArgs();
	fPipe << Tool().c_str();
	fPipe.Pipe();
	EXPECT_EQ("", fStandIn.LastCall().input) << "the text outlived FlushArgs";
}

TEST_F(PipeMgrTest, RunsLeakNoDescriptors)
{
	fStandIn.Script("out a\nerr b");
	Archiver archiver;
	int before = CountOpenDescriptors();
	for (int i = 0; i < 20; i++) {
		archiver.fPipeMgr.FlushArgs();
		archiver.fPipeMgr << Tool().c_str();
		ToolRun run;
		run.parser = [](FILE* output) {
			char line[100];
			while (fgets(line, sizeof(line), output)) {
			}
			return (status_t)RESULT_DONE;
		};
		run.errors = ERRORS_READ_ERR_STREAM;
		EXPECT_EQ(RESULT_ERRORS_FOUND, RunTool(archiver, run));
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
	int out[2], err[2];
	thread_id thread = fPipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	resume_thread(thread);
	close(out[1]);
	close(err[1]);
	close(out[0]);
	close(err[0]);
	wait_for_thread(thread, nullptr);
	SUCCEED();	// still here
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
	chdir(before);
}

}	// namespace

namespace {

TEST(KillAllToolsTest, EndsEveryRunningTool)
{
	StandIn standIn({"tool"});
	standIn.Script("ignoreterm\nspawn\nsleep 60000");
	PipeMgr pipe;
	pipe << standIn.ToolPath("tool").c_str();
	int out[2], err[2];
	thread_id thread = pipe.Pipe(out, err);
	ASSERT_GT(thread, 0);
	resume_thread(thread);
	for (int fd : {out[1], err[1]})
		close(fd);
	while (standIn.LastCall().child <= 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	PipeMgr::KillAllTools();
	status_t exitValue = 0;
	wait_for_thread(thread, &exitValue);
	EXPECT_EQ(128 + SIGKILL, exitValue);
	for (int fd : {out[0], err[0]})
		close(fd);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!ChildProcesses().empty() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_FALSE(ProcessAlive(standIn.LastCall().child));
}

}	// namespace
