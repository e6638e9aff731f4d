// Ctrl-C in the middle of a large extraction: the run stops, status 130, no tool left. SIGTERM
// in the middle of a zip creation: the command leaves, and zip with its temporary file goes.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <random>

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
	EXPECT_EQ(std::string::npos, rest.find("at once")) << rest;
	EXPECT_LT(Extracted(out.Path()), (size_t)kMembers);
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(CliCancel, SecondInterruptLeavesAtOnce)
{
	TempDir out;
	RunningArchive running = StartExtraction(out.Path());
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	// Two signals sent back to back may arrive as one: the second goes once the first was seen.
	std::string line;
	bool seen = false;
	while (!seen && ReadLine(running.err, line))
		seen = line.find("stopping after the current member") != std::string::npos;
	ASSERT_TRUE(seen);
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	std::string rest;
	int status = FinishArchive(running, &rest);
	EXPECT_EQ(130, status) << rest;
	EXPECT_NE(std::string::npos, rest.find("archive: cancelled (cana): every tool ended at once"))
		<< rest;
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

// SIGTERM while an archive is made: the command leaves with 143 and leaves nothing behind.
struct TerminateCase {
	const char* format;
	std::vector<std::string> tools;
	int files;
	size_t size;	// of each file, of data deflate cannot shrink
};

std::ostream& operator<<(std::ostream& out, const TerminateCase& format)
{
	return out << format.format;
}

class CliTerminate : public ::testing::TestWithParam<TerminateCase> {};

// zip writes the new archive to a temporary "ziXXXXXX" beside it, which it removes when it is
// asked to stop but not when it is killed; tar writes the scratch-named archive itself, which
// the command removes. Standard error is not read after the first member, so that the command
// cannot finish before the signal.
TEST_P(CliTerminate, TermDuringCreateLeavesNoFileAndNoProcess)
{
	const TerminateCase& format = GetParam();
	std::string why = NotReady(format.format, format.tools);
	if (!why.empty())
		GTEST_SKIP() << why;
	prctl(PR_SET_CHILD_SUBREAPER, 1);
	TempDir dir;
	MakeDirs(dir / "src");
	MakeDirs(dir / "dest");
	std::mt19937 random(7);
	std::string data(format.size, '\0');
	for (char& byte : data)
		byte = (char)random();
	for (int i = 0; i < format.files; i++)
		WriteFile(dir / ("src/part-" + std::to_string(i)), data);

	RunningArchive running = StartArchive({"create", dir / "dest/new.archive", "--format",
		format.format, "-C", dir / "src", "."});
	std::string line;
	while (ReadLine(running.err, line))
		if (line.compare(0, 6, "adding") == 0)
			break;
	ASSERT_EQ(0, line.compare(0, 6, "adding")) << line;
	ASSERT_EQ(0, kill(running.pid, SIGTERM));
	std::string rest;
	int status = FinishArchive(running, &rest);
	EXPECT_EQ(128 + SIGTERM, status) << rest;
	EXPECT_NE(std::string::npos, rest.find("archive: terminated")) << rest;
	// The tool's end is no failure of the run to report.
	EXPECT_EQ(std::string::npos, rest.find("errors found")) << rest;
	EXPECT_EQ(std::string::npos, rest.find("no archive made")) << rest;
	std::vector<std::string> left;
	for (const auto& [path, content] : ListTree(dir / "dest"))
		left.push_back(path);
	EXPECT_EQ(std::vector<std::string>{}, left);
	EXPECT_TRUE(ChildProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, CliTerminate, ::testing::Values(
	TerminateCase{"zip", {"zip", "unzip"}, 30, 3 * 1024 * 1024},
	TerminateCase{"tar", {"tar"}, 2000, 0}),
	[](const ::testing::TestParamInfo<TerminateCase>& info) { return info.param.format; });

}	// namespace
