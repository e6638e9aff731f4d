// A signal as a change begins to rewrite an archive that has a second hard link: for every
// format that changes archives and every change it makes, the archive is found whole through
// both names afterwards: byte for byte as it was, or, where the change was put in place before
// the signal came, changed and still read by the format's own tool.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ostream>
#include <random>
#include <thread>

namespace {

struct LinkedFormat {
	const char* name;		// the add-on's type name
	const char* archive;	// the archive's file name
	std::vector<std::string> tools;
	const char* make;		// makes the archive ("%s": its path) of old.bin and small.txt
	const char* check;		// the format's own tool reading the whole archive ("%s": its path)
	bool comment;			// the format keeps an archive comment
};

void PrintTo(const LinkedFormat& format, std::ostream* out)
{
	*out << format.name;
}

// How many entries the folder holds, without reading any of them.
size_t CountEntries(const std::string& folder)
{
	size_t count = 0;
	if (DIR* dir = opendir(folder.c_str())) {
		while (readdir(dir) != nullptr)
			count++;
		closedir(dir);
	}
	return count;
}

class CliHardLink : public ::testing::TestWithParam<LinkedFormat> {
protected:
	static void SetUpTestSuite()
	{
		sData = new TempDir();
		std::mt19937 random(5);
		std::string data(3 * 1024 * 1024, '\0');
		for (char& byte : data)
			byte = (char)random();
		WriteFile(*sData / "old.bin", data);
		WriteFile(*sData / "small.txt", "a small member\n");
		WriteFile(*sData / "new.bin", data.substr(0, 1024 * 1024));
	}

	static void TearDownTestSuite()
	{
		delete sData;
		sData = nullptr;
	}

	void SetUp() override
	{
		const LinkedFormat& format = GetParam();
		std::string why = NotReady(format.name, format.tools);
		if (!why.empty())
			GTEST_SKIP() << why;
		fArchive = fWork / format.archive;
		fSecond = fWork / "second";
		char make[1024];
		snprintf(make, sizeof(make), format.make, Quote(fArchive).c_str());
		ASSERT_EQ(0, Shell("cd " + Quote(sData->Path()) + " && " + make + " >/dev/null 2>&1"));
		fOriginal = ReadFile(fArchive);
		ASSERT_FALSE(fOriginal.empty());
		ASSERT_EQ(0, link(fArchive.c_str(), fSecond.c_str()));
	}

	enum Moment {
		kFirstSign,			// something new beside the archive (a copy, a scratch file), or
							// the archive itself changing
		kArchiveChanges		// the archive itself: where a tool rewrites it in place
	};

	// Starts the change and sends the signal at that moment (or once the command has ended).
	void ChangeAndSignal(const std::vector<std::string>& args, int signal, Moment moment,
		std::string& rest)
	{
		size_t before = CountEntries(fWork.Path());
		struct stat old;
		stat(fArchive.c_str(), &old);
		RunningArchive running = StartArchive(args);
		for (;;) {
			struct stat now;
			bool archiveChanged = stat(fArchive.c_str(), &now) != 0 || now.st_size != old.st_size
				|| now.st_mtim.tv_nsec != old.st_mtim.tv_nsec || now.st_mtime != old.st_mtime;
			// A change the format refuses ends without touching anything.
			siginfo_t info = {};
			bool ended = waitid(P_PID, running.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0
				&& info.si_pid == running.pid;
			bool beside = moment == kFirstSign && CountEntries(fWork.Path()) != before;
			if (archiveChanged || beside || ended)
				break;
			std::this_thread::yield();
		}
		kill(running.pid, signal);
		FinishArchive(running, &rest);
	}

	// A change put in place before the signal came is a change made, whether the command still
	// got to finish or was ended on its way out: either way the archive is whole.
	void ExpectWhole(const std::string& rest)
	{
		const LinkedFormat& format = GetParam();
		struct stat first, second;
		ASSERT_EQ(0, stat(fArchive.c_str(), &first)) << "the archive is gone: " << rest;
		ASSERT_EQ(0, stat(fSecond.c_str(), &second));
		EXPECT_EQ(first.st_ino, second.st_ino) << "the archive is no longer the linked file";
		EXPECT_EQ(2u, (unsigned)first.st_nlink);
		std::string now = ReadFile(fArchive);
		char check[1024];
		snprintf(check, sizeof(check), format.check, Quote(fArchive).c_str());
		EXPECT_EQ(0, Shell(std::string(check) + " >/dev/null 2>&1"))
			<< "the archive is not whole (" << now.size() << " bytes of " << fOriginal.size()
			<< " before): " << rest;
	}

	static TempDir* sData;
	TempDir fWork;
	std::string fArchive;
	std::string fSecond;
	std::string fOriginal;
};

TempDir* CliHardLink::sData = nullptr;

TEST_P(CliHardLink, ASignalAsAChangeBeginsLeavesTheLinkedArchiveWhole)
{
	const LinkedFormat& format = GetParam();
	struct Change {
		const char* what;
		std::vector<std::string> args;
	} changes[] = {
		{"add", {"add", fArchive, "-C", sData->Path(), "new.bin", "--no-progress"}},
		{"delete", {"delete", fArchive, "small.txt", "--no-progress"}},
		{"comment", {"comment", fArchive, "--set", "a new comment", "--no-progress"}},
	};
	for (const Change& change : changes) {
		if (std::string(change.what) == "comment" && !format.comment)
			continue;
		for (int signal : {SIGTERM, SIGHUP}) {
			for (Moment moment : {kFirstSign, kArchiveChanges}) {
				SCOPED_TRACE(std::string(change.what) + " " + strsignal(signal)
					+ (moment == kFirstSign ? ", at the first sign" : ", as the archive changes"));
				std::string rest;
				ChangeAndSignal(change.args, signal, moment, rest);
				ExpectWhole(rest);
				// Back to the original, through the link, for the next change.
				WriteFile(fSecond, fOriginal);
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Formats, CliHardLink, ::testing::Values(
	LinkedFormat{"tar", "a.tar", {"tar"}, "tar cf %s old.bin small.txt", "tar tf %s", false},
	LinkedFormat{"gzip", "a.tar.gz", {"tar", "gzip"}, "tar czf %s old.bin small.txt",
		"tar tzf %s", false},
	LinkedFormat{"xz", "a.tar.xz", {"tar", "xz"}, "tar cJf %s old.bin small.txt", "tar tJf %s",
		false},
	LinkedFormat{"bzip2", "a.tar.bz2", {"tar", "bzip2"}, "tar cjf %s old.bin small.txt",
		"tar tjf %s", false},
	LinkedFormat{"zstd", "a.tar.zst", {"tar", "zstd"}, "tar --zstd -cf %s old.bin small.txt",
		"tar --zstd -tf %s", false},
	LinkedFormat{"zip", "a.zip", {"zip", "unzip"}, "zip -q -0 %s old.bin small.txt",
		"unzip -tq %s", true},
	LinkedFormat{"rar", "a.rar", {"rar", "unrar"}, "rar a -idq -m0 %s old.bin small.txt",
		"unrar t -idq %s", true},
	LinkedFormat{"7zip", "a.7z", {"7za"}, "7za a -mx0 %s old.bin small.txt", "7za t %s", false},
	LinkedFormat{"arj", "a.arj", {"arj"}, "arj a -m0 %s old.bin small.txt", "arj t %s", false},
	// jlha's test always exits 0: lhasa's tells.
	LinkedFormat{"lha", "a.lzh", {"lha", "lhasa"}, "lha a %s old.bin small.txt", "lhasa t %s",
		false}),
	[](const ::testing::TestParamInfo<LinkedFormat>& info) { return info.param.name; });

}	// namespace
