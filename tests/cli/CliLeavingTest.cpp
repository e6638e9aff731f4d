// Leaving in the middle of a change to a compressed tar: SIGTERM, SIGHUP or a second Ctrl-C
// while tar appends or gzip recompresses leaves the archive byte for byte as it was; SIGKILL
// leaves no tool running, and the next start of the command removes the temporary folder.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <random>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

struct Leaving {
	const char* name;
	int signal;
	bool twice;		// Ctrl-C: the first asks to stop, the second leaves at once
	int expectedStatus;
};

void PrintTo(const Leaving& leaving, std::ostream* out)
{
	*out << leaving.name;
}

class CliLeaving : public ::testing::TestWithParam<Leaving> {
protected:
	static void SetUpTestSuite()
	{
		if (!NotReady("gzip", {"gzip", "tar"}).empty())
			return;
		sDir = new TempDir();
		std::mt19937 random(11);
		std::string data(24 * 1024 * 1024, '\0');
		for (char& byte : data)
			byte = (char)random();
		WriteFile(*sDir / "old.bin", data);
		WriteFile(*sDir / "new.bin", data.substr(0, 12 * 1024 * 1024));
		ASSERT_EQ(0, Shell("cd " + Quote(sDir->Path()) + " && tar cf - old.bin | gzip -1 "
			"> big.tar.gz"));
	}

	static void TearDownTestSuite()
	{
		delete sDir;
		sDir = nullptr;
	}

	void SetUp() override
	{
		std::string why = NotReady("gzip", {"gzip", "tar"});
		if (!why.empty())
			GTEST_SKIP() << why;
		// What the command leaves running comes back to this process, where it can be seen.
		prctl(PR_SET_CHILD_SUBREAPER, 1);
		fOriginal = ReadFile(*sDir / "big.tar.gz");
		WriteFile(fWork / "big.tar.gz", fOriginal);
		fTemp = fWork / "tmp";
		MakeDirs(fTemp);
		setenv("TMPDIR", fTemp.c_str(), 1);
	}

	void TearDown() override
	{
		unsetenv("TMPDIR");
	}

	// Starts adding and waits for its progress line: the temporary tar is being written.
	RunningArchive StartAdding()
	{
		RunningArchive running = StartArchive({"add", fWork / "big.tar.gz", "-C",
			sDir->Path(), "new.bin"});
		std::string line;
		while (ReadLine(running.err, line))
			if (line.compare(0, 6, "adding") == 0)
				break;
		return running;
	}

	// Entries of the temporary folder the commands use.
	std::vector<std::string> TempFolders() const
	{
		std::vector<std::string> names;
		for (const auto& [path, content] : ListTree(fTemp))
			if (path.find('/') == std::string::npos)
				names.push_back(path);
		return names;
	}

	// What lies beside the archive, the temporary folder aside.
	std::vector<std::string> ArchiveFolderEntries() const
	{
		std::vector<std::string> names;
		for (const auto& [path, content] : ListTree(fWork.Path()))
			if (path.find('/') == std::string::npos && path != "tmp")
				names.push_back(path);
		return names;
	}

	// A killed command cannot reap its tools: they end at once and come, as zombies, to this
	// process, which reaps them here. Still running after a second is a fault.
	void ReapKilledTools()
	{
		auto deadline = Clock::now() + std::chrono::seconds(1);
		while (Clock::now() < deadline) {
			bool running = false;
			for (const auto& process : ChildProcesses()) {
				if (process.second == 'Z')
					waitpid(process.first, nullptr, 0);
				else
					running = true;
			}
			if (!running)
				return;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	void ExpectNoToolLeft()
	{
		auto deadline = Clock::now() + std::chrono::seconds(1);
		while (!ChildProcesses().empty() && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		for (const auto& process : ChildProcesses())
			ADD_FAILURE() << "left running: " << process.first << " " << process.second << " "
				<< ReadFile("/proc/" + std::to_string(process.first) + "/comm");
	}

	static TempDir* sDir;
	TempDir fWork;
	std::string fOriginal;
	std::string fTemp;
};

TempDir* CliLeaving::sDir = nullptr;

TEST_P(CliLeaving, TheArchiveStaysAsItWasWhereverTheSignalComes)
{
	const Leaving& leaving = GetParam();
	// Early: tar appends to the temporary tar; later: gzip recompresses it.
	for (int delayMs : {0, 300, 900, 1600}) {
		SCOPED_TRACE(delayMs);
		RunningArchive running = StartAdding();
		std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
		ASSERT_EQ(0, kill(running.pid, leaving.signal));
		if (leaving.twice) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			kill(running.pid, leaving.signal);
		}
		std::string rest;
		int status = FinishArchive(running, &rest);
		// A change put in place before the signal came is a change made: the archive is then
		// whole and holds both members, whether the command still got to finish or was
		// terminated on its way out. Anything else must leave it byte for byte as it was.
		if (status != 0) {
			EXPECT_EQ(leaving.expectedStatus, status) << rest;
		}
		if (status == 0 || ReadFile(fWork / "big.tar.gz") != fOriginal) {
			EXPECT_EQ(0, Shell("gzip -t " + Quote(fWork / "big.tar.gz")))
				<< "the archive changed and is not whole: " << rest;
			EXPECT_EQ(2u, ListedMembers(fWork / "big.tar.gz").size())
				<< "the archive changed: " << rest;
		}
		ExpectNoToolLeft();
		EXPECT_EQ(std::vector<std::string>{"big.tar.gz"}, ArchiveFolderEntries())
			<< "a scratch file stayed beside the archive";
		WriteFile(fWork / "big.tar.gz", fOriginal);
	}
}

INSTANTIATE_TEST_SUITE_P(Signals, CliLeaving, ::testing::Values(
	Leaving{"term", SIGTERM, false, 128 + SIGTERM},
	Leaving{"hangup", SIGHUP, false, 128 + SIGHUP},
	Leaving{"second_interrupt", SIGINT, true, 130}),
	[](const ::testing::TestParamInfo<Leaving>& info) { return info.param.name; });

TEST_F(CliLeaving, AKilledCommandLeavesNoToolAndTheNextStartSweepsUp)
{
	// On a loaded machine the change can be done before the kill comes: that run shows
	// nothing of a killed change, and the next one tries again, sooner.
	const int delaysMs[] = {300, 100, 0, 0};
	for (int attempt = 0;; attempt++) {
		SCOPED_TRACE(attempt);
		RunningArchive running = StartAdding();
		std::this_thread::sleep_for(std::chrono::milliseconds(delaysMs[attempt]));
		bool working = !TempFolders().empty();	// the command removes its folder on leaving
		ASSERT_EQ(0, kill(running.pid, SIGKILL));
		FinishArchive(running);
		auto died = Clock::now();
		ReapKilledTools();
		EXPECT_LT(Clock::now() - died, std::chrono::seconds(1)) << "tools outlived the command";
		ExpectNoToolLeft();
		if (working && ReadFile(fWork / "big.tar.gz") == fOriginal)
			break;
		EXPECT_EQ(2u, ListedMembers(fWork / "big.tar.gz").size())
			<< "the archive changed, and not by a change done before the kill";
		ASSERT_LT(attempt + 1, (int)(sizeof(delaysMs) / sizeof(delaysMs[0])))
			<< "the change was always done before the kill came";
		WriteFile(fWork / "big.tar.gz", fOriginal);
	}

	CliResult next = RunArchive({"formats"});
	EXPECT_EQ(0, next.status) << next.err;
	EXPECT_EQ(std::vector<std::string>{}, TempFolders())
		<< "the killed command's temporary folder outlived the next start";
	EXPECT_EQ(std::vector<std::string>{"big.tar.gz"}, ArchiveFolderEntries())
		<< "the killed command's scratch file outlived the next start";
}

}	// namespace
