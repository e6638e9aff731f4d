// Ctrl-C in the middle of a large extraction: the run stops, status 130, no tool left.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const int kMembers = 20000;

class CliCancel : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		if (!AddonBuilt("tar"))
			return;
		sDir = new TempDir();
		MakeDirs(*sDir / "many");
		ASSERT_EQ(0, Shell("cd " + Quote(*sDir / "many") + " && i=0; while [ $i -lt "
			+ std::to_string(kMembers) + " ]; do echo $i > member-$i.txt; i=$((i+1)); done"));
		ASSERT_EQ(0, Shell("tar -cf " + Quote(*sDir / "large.tar") + " -C "
			+ Quote(*sDir / "many") + " ."));
	}

	static void TearDownTestSuite()
	{
		delete sDir;
		sDir = nullptr;
	}

	void SetUp() override
	{
		if (!AddonBuilt("tar"))
			GTEST_SKIP() << "fmt_tar is not built";
		// Whatever the command leaves behind comes back to this process, where it can be seen.
		prctl(PR_SET_CHILD_SUBREAPER, 1);
	}

	// Starts the extraction and waits for its first progress line.
	RunningArchive StartExtraction(const std::string& out)
	{
		RunningArchive running = StartArchive({"extract", *sDir / "large.tar", "-C", out});
		std::string line;
		while (ReadLine(running.err, line))
			if (line.compare(0, 10, "extracting") == 0)
				break;
		return running;
	}

	size_t Extracted(const std::string& out)
	{
		return ListTree(out).size();
	}

	static TempDir* sDir;
};

TempDir* CliCancel::sDir = nullptr;

TEST_F(CliCancel, FirstInterruptStopsTheRunWithStatus130)
{
	TempDir out;
	RunningArchive running = StartExtraction(out.Path());
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	std::string rest;
	int status = FinishArchive(running, &rest);
	EXPECT_EQ(130, status) << rest;
	// Stopped through the cancel flag, not by leaving at once.
	EXPECT_NE(std::string::npos, rest.find("stopping after the current member")) << rest;
	EXPECT_NE(std::string::npos, rest.find("archive: cancelled (cana)")) << rest;
	EXPECT_LT(Extracted(out.Path()), (size_t)kMembers);
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(CliCancel, SecondInterruptLeavesAtOnce)
{
	TempDir out;
	RunningArchive running = StartExtraction(out.Path());
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	std::string rest;
	int status = FinishArchive(running, &rest);
	EXPECT_EQ(130, status) << rest;
	EXPECT_LT(Extracted(out.Path()), (size_t)kMembers);
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(CliCancel, UninterruptedRunExtractsEverything)
{
	TempDir out;
	CliResult extracted = RunArchive({"extract", *sDir / "large.tar", "-C", out.Path(),
		"--no-progress"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ((size_t)kMembers, Extracted(out.Path()));
}

}	// namespace
