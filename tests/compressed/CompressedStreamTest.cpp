// A compressed tar is listed and extracted through a pipe from the decompressor
// ("decompressor -c -d ARCHIVE | tar -tv -f -"), with nothing written into the temporary folder.
// Against the stand-in: what runs, what tar reads, how each stage's failure and a cancel come
// out. With the real tools: tar stopping before the end of the stream is no failure, a cut-short
// archive gives up what came first, and a temporary folder far smaller than the tar is enough
// for reading.
#include "CompressedTestSupport.h"
#include "PrivateMounts.h"

#include "ArchiverAddon.h"

#include <PipeMgr.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

typedef std::vector<std::string> Strings;

// Whether the last line of the text begins with lineStart.
bool LastLineStartsWith(const std::string& text, const std::string& lineStart)
{
	size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
	size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
	start = start == std::string::npos ? 0 : start + 1;
	return text.compare(start, lineStart.size(), lineStart) == 0;
}

const char* const kListingLine = "out -rw-r--r-- u/g 5 2009-05-01 12:34 a b.txt";

class CompressedStreamTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedStreamTest()
		: fStandIn({GetParam().tool, "tar"}), fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		fArchive = fDir / ("x" + GetParam().extension);
		WriteFile(fArchive, "compressed bytes");
		fTempTar = std::string(fAddon->TempDirectoryPath()) + "/x.tar";
		// Add with a folder leaves the process there, and a shell started in a folder that is
		// gone says so.
		ASSERT_EQ(0, chdir("/"));
		// An earlier test's.
		unlink(fTempTar.c_str());
	}

	std::string Tool() const { return GetParam().tool; }

	status_t Open(const std::string& decompressor, const std::string& tar = kListingLine)
	{
		fStandIn.Script(Tool(), decompressor);
		fStandIn.Script("tar", tar);
		fArchiveRef = RefFor(fArchive);
		fAddon->ClearEntries();
		fAddon->ClearErrorText();
		return fAddon->Open(&fArchiveRef, nullptr);
	}

	status_t Extract(const std::string& decompressor, const std::string& tar,
		volatile bool* cancel = nullptr)
	{
		fStandIn.Script(Tool(), decompressor);
		fStandIn.Script("tar", tar);
		fAddon->ClearErrorText();
		entry_ref destinationRef = RefFor(fDestination.Path());
		ProgressRecorder progress;
		return fAddon->Extract(&destinationRef, nullptr, progress.Messenger(), cancel);
	}

	// The argument lists of the tool's runs, without the program.
	std::vector<Strings> ArgsOf(const std::string& tool) const
	{
		std::vector<Strings> args;
		for (const StandInCall& call : Runs(tool))
			args.emplace_back(call.args.begin() + 1, call.args.end());
		return args;
	}

	std::vector<StandInCall> Runs(const std::string& tool) const
	{
		std::vector<StandInCall> runs;
		for (const StandInCall& call : fStandIn.Calls())
			if (call.tool == tool)
				runs.push_back(call);
		return runs;
	}

	// Every tool of the calls made so far has ended, and the host has no child left.
	void ExpectNothingRunning()
	{
		std::vector<StandInCall> calls = fStandIn.Calls();
		for (size_t n = 1; n <= calls.size(); n++) {
			std::string pid = ReadFile(fStandIn.Dir() / ("calls/" + std::to_string(n) + "/pid"));
			EXPECT_FALSE(!pid.empty() && ProcessAlive(std::stoi(pid))) << calls[n - 1].tool;
		}
		EXPECT_TRUE(ChildProcesses().empty());
	}

	StandIn fStandIn;
	LoadedAddon fAddon;
	TempDir fDir;
	TempDir fDestination;
	std::string fArchive;
	std::string fTempTar;
	entry_ref fArchiveRef;
};

TEST_P(CompressedStreamTest, TheDecompressorFeedsTarThroughAPipe)
{
	// More than any pipe holds, so that the stages really run side by side.
	ASSERT_EQ(RESULT_DONE, Open("out first line\noutbulk 3000000"));
	EXPECT_FALSE(Exists(fTempTar));
	EXPECT_EQ((std::vector<Strings>{StreamedDecompression(fArchive)}), ArgsOf(Tool()));
	EXPECT_EQ((std::vector<Strings>{{"-tv", "-f", "-"}}), ArgsOf("tar"));
	ASSERT_EQ(1u, Runs("tar").size());
	std::string input = Runs("tar")[0].input;
	EXPECT_EQ(3000011u, input.size());
	EXPECT_EQ(0u, input.find("first line\n")) << "tar did not read what was decompressed";

	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"a b.txt", false}}),
		EntryNames(fAddon.Get()));
	EXPECT_TRUE(fAddon->CanAddFiles());
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());
	EXPECT_STREQ("", fAddon->ErrorText());

	EXPECT_EQ(RESULT_DONE, Extract("out first line\noutbulk 3000000", "out a b.txt"));
	EXPECT_FALSE(Exists(fTempTar));
	ASSERT_EQ(2u, Runs("tar").size());
	EXPECT_EQ((Strings{"-xpv", "-f", "-", "-C", fDestination.Path()}), ArgsOf("tar")[1]);
	EXPECT_EQ(3000011u, Runs("tar")[1].input.size());
	EXPECT_EQ(StreamedDecompression(fArchive), ArgsOf(Tool()).back());
}

struct StageCase {
	const char* what;
	std::string decompressor;	// its script
	std::string tar;
	status_t result;			// for gzip and xz, whose status 2 is a warning
	status_t otherResult;		// for bzip2 and zstd
	std::vector<std::string> texts;	// in the error text; "ARCHIVE" stands for the archive
};

// The listing and the extraction judge the pipeline alike: each stage by its own end.
TEST_P(CompressedStreamTest, EachStagesEndIsJudged)
{
	const std::vector<StageCase> cases = {
		{"decompression cut short", "out part\nerr " + Tool() + ": x: unexpected end of file\n"
			"exit 1", std::string(kListingLine) + "\nerr tar: Unexpected EOF in archive\n"
			"err tar: Error is not recoverable: exiting now\nexit 2",
			RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND,
			{"unexpected end of file", "Unexpected EOF in archive",
				Tool() + ": failed decompressing ARCHIVE for tar"}},
		{"a warning status", "out tar\nerr " + Tool() + ": x: trailing garbage ignored\nexit 2",
			kListingLine, RESULT_DONE, RESULT_ERRORS_FOUND, {"trailing garbage ignored"}},
		{"a silent death", "out part\nraise 9", kListingLine, RESULT_ERRORS_FOUND,
			RESULT_ERRORS_FOUND, {Tool() + ": killed by signal 9"}},
		// tar left the pipe before the end of the stream, as GNU tar does after the end
		// blocks: its end judges.
		{"the decompressor stopped by tar", "out tar\nraise 13", kListingLine, RESULT_DONE,
			RESULT_DONE, {}},
		{"tar failing", "out tar", std::string(kListingLine)
			+ "\nerr tar: Skipping to next header\n"
			"err tar: Exiting with failure status due to previous errors\nexit 2",
			RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, {"Skipping to next header"}},
		{"tar killed", "out tar", std::string(kListingLine) + "\nraise 9", RESULT_ERRORS_FOUND,
			RESULT_ERRORS_FOUND, {"tar: killed by signal 9"}},
		{"tar warning", "out tar", std::string(kListingLine)
			+ "\nerr tar: Removing leading `/' from member names", RESULT_DONE, RESULT_DONE,
			{"Removing leading"}},
		// The shell's own report is the last line, whatever a stage wrote before it.
		{"a failing stage faking success", "out part\nerr \\npipeline ends: 0 0\nexit 1",
			kListingLine, RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, {}},
		{"a sound stage faking failure", "out tar\nerr \\npipeline ends: 1 1", kListingLine,
			RESULT_DONE, RESULT_DONE, {}},
	};
	bool twoWarns = Tool() == "gzip" || Tool() == "xz";
	for (bool extracting : {false, true}) {
		for (const StageCase& test : cases) {
			SCOPED_TRACE(std::string(extracting ? "extract: " : "open: ") + test.what);
			if (extracting) {
				ASSERT_EQ(RESULT_DONE, Open("out tar"));
				EXPECT_EQ(twoWarns ? test.result : test.otherResult,
					Extract(test.decompressor, test.tar));
			} else {
				EXPECT_EQ(twoWarns ? test.result : test.otherResult,
					Open(test.decompressor, test.tar));
				// What came before the fault is listed.
				EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
			}
			std::string text = fAddon->ErrorText();
			for (std::string expected : test.texts) {
				size_t at = expected.find("ARCHIVE");
				if (at != std::string::npos)
					expected.replace(at, 7, fArchive);
				at = text.find(expected);
				EXPECT_NE(std::string::npos, at) << expected << " in: " << text;
				EXPECT_TRUE(at == std::string::npos
					|| text.find(expected, at + 1) == std::string::npos) << "twice: " << text;
			}
			// The shell's report is no complaint (a stage's imitation of it is).
			if (test.decompressor.find("pipeline ends") == std::string::npos) {
				EXPECT_FALSE(LastLineStartsWith(text, "pipeline ends: ")) << text;
			}
			EXPECT_FALSE(Exists(fTempTar));
		}
	}
}

// Reading never writes the temporary tar, so something in its place (here a folder; a full
// disk is the real-tool case) does not matter to it; a change, which needs the temporary tar,
// fails with the cause.
TEST_P(CompressedStreamTest, OnlyAChangeNeedsTheTemporaryTar)
{
	MakeDirs(fTempTar);
	EXPECT_EQ(RESULT_DONE, Open("out tar bytes"));
	EXPECT_EQ(RESULT_DONE, Extract("out tar bytes", "out a"));
	WriteFile(fDir / "new.txt", "new\n");
	BMessage files = PathsMessage({"new.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr,
		nullptr, nullptr));
	std::string text = fAddon->ErrorText();
	EXPECT_NE(std::string::npos, text.find("cannot create " + fTempTar + ": Is a directory"))
		<< text;
	EXPECT_EQ("compressed bytes", ReadFile(fArchive));
	ASSERT_EQ(0, rmdir(fTempTar.c_str()));
}

// Ending the tools, or a cancel during an extraction, ends the whole pipeline: the shell, the
// decompressor and tar.
TEST_P(CompressedStreamTest, EndingTheToolsLeavesNothingRunning)
{
	auto start = std::chrono::steady_clock::now();
	std::thread canceller([] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		PipeMgr::KillAllTools();
	});
	status_t result = Open("out part\nsleep 20000");
	canceller.join();
	EXPECT_NE(RESULT_DONE, result);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
	EXPECT_EQ(2u, fStandIn.Calls().size());
	ExpectNothingRunning();
	EXPECT_FALSE(LastLineStartsWith(fAddon->ErrorText(), "pipeline ends: "));

	ASSERT_EQ(RESULT_DONE, Open("out tar"));
	volatile bool cancel = true;
	start = std::chrono::steady_clock::now();
	EXPECT_EQ(RESULT_CANCELLED, Extract("out part", "out a\nsleep 20000", &cancel));
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
	EXPECT_EQ(6u, fStandIn.Calls().size());
	ExpectNothingRunning();
}

// A file named by BASH_ENV is read by every non-interactive bash, but not by this one: what it
// printed would go into the listing.
TEST_P(CompressedStreamTest, TheShellReadsNoStartupFile)
{
	std::string startup = fDir / "startup";
	WriteFile(startup, "echo '-rw-r--r-- u/g 1 2009-05-01 12:34 planted'\ntouch "
		+ Quote(fDir / "sentinel") + "\n");
	setenv("BASH_ENV", startup.c_str(), 1);
	status_t result = Open("out tar bytes");
	unsetenv("BASH_ENV");
	EXPECT_EQ(RESULT_DONE, result);
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"a b.txt", false}}),
		EntryNames(fAddon.Get()));
	EXPECT_FALSE(Exists(fDir / "sentinel"));
}

// The pipeline needs no tool from the PATH beside the two it runs (bash is found at its place).
TEST_P(CompressedStreamTest, ThePipelineNeedsOnlyTheTwoTools)
{
	const char* path = getenv("PATH");
	std::string oldPath = path ? path : "";
	setenv("PATH", fStandIn.BinDir().c_str(), 1);
	status_t result = Open("out tar bytes");
	setenv("PATH", oldPath.c_str(), 1);
	EXPECT_EQ(RESULT_DONE, result);
	EXPECT_STREQ("", fAddon->ErrorText());
	EXPECT_FALSE(Exists(fTempTar));
	EXPECT_EQ((std::vector<Strings>{{"-tv", "-f", "-"}}), ArgsOf("tar"));
	EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedStreamTest, ::testing::ValuesIn(Formats()),
	FormatName);

// #pragma mark - with the real tools

class CompressedStreamRealToolTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedStreamRealToolTest()
		: fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->InitCheck());
		// Add with a folder leaves the process there, and a shell started in a folder that is
		// gone says so.
		ASSERT_EQ(0, chdir("/"));
		fSource = fDir / "source";
		MakeDirs(fSource + "/sub");
		WriteFile(fSource + "/a.txt", "alpha\n");
		WriteFile(fSource + "/sub/b c.txt", "bravo\n");
	}

	std::string Tool() const { return GetParam().tool; }

	// The members, then what the shell text "extra" prints, compressed by the bare tool with
	// those switches.
	std::string MakeArchive(const std::string& members, const std::string& extra,
		const std::string& switches = "")
	{
		std::string archive = fDir / ("x" + GetParam().extension);
		EXPECT_EQ(0, Shell("{ tar -cf - -C " + Quote(fSource) + " " + members + "; " + extra
			+ "; } | " + Tool() + " -c " + switches + " > " + Quote(archive)));
		return archive;
	}

	// The tool's switches for each form it writes: the plain one, and in blocks where it
	// decompresses those in threads.
	std::vector<std::string> CompressForms() const
	{
		std::vector<std::string> forms = {""};
		if (!GetParam().blocksSwitches.empty())
			forms.push_back(GetParam().blocksSwitches);
		return forms;
	}

	status_t Open(const std::string& archive)
	{
		fArchiveRef = RefFor(archive);
		fAddon->ClearEntries();
		fAddon->ClearErrorText();
		return fAddon->Open(&fArchiveRef, nullptr);
	}

	status_t ExtractAll(const std::string& destination)
	{
		entry_ref destinationRef = RefFor(destination);
		return fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr);
	}

	std::set<std::string> ListedNames()
	{
		std::set<std::string> names;
		for (const auto& entry : EntryNames(fAddon.Get()))
			names.insert(entry.first);
		return names;
	}

	std::string TempTar() const { return std::string(fAddon->TempDirectoryPath()) + "/x.tar"; }

	LoadedAddon fAddon;
	TempDir fDir;
	std::string fSource;
	entry_ref fArchiveRef;
};

// GNU tar leaves its input once it has read the end blocks, and the decompressor then dies of
// SIGPIPE with what follows them (here a megabyte of zeros) unread: no failure, as for the bare
// tool. A change still works on the whole decompressed archive.
TEST_P(CompressedStreamRealToolTest, TarStoppingAtTheEndBlocksIsNoFailure)
{
	for (const std::string& form : CompressForms()) {
		SCOPED_TRACE(Tool() + " -c " + form);
		std::string archive = MakeArchive("a.txt sub", "head -c 1000000 /dev/zero", form);
		ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
		EXPECT_EQ((std::set<std::string>{"a.txt", "sub/", "sub/b c.txt"}), ListedNames());
		TempDir destination;
		EXPECT_EQ(RESULT_DONE, ExtractAll(destination.Path())) << fAddon->ErrorText();
		EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", "alpha\n"}, {"sub", "<dir>"},
			{"sub/b c.txt", "bravo\n"}}), ListTree(destination.Path()));
		EXPECT_STREQ("", fAddon->ErrorText());

		WriteFile(fDir / "new.txt", "new\n");
		BMessage files = PathsMessage({"new.txt"});
		EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
			nullptr)) << fAddon->ErrorText();
		ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
		EXPECT_EQ((std::set<std::string>{"a.txt", "new.txt", "sub/", "sub/b c.txt"}),
			ListedNames());
	}
}

// An archive cut short lists, and extracts, the members that came before the cut, and fails
// with the decompressor's complaint.
TEST_P(CompressedStreamRealToolTest, ACutShortArchiveGivesUpWhatCameFirst)
{
	ASSERT_EQ(0, Shell("head -c 3000000 /dev/urandom > " + Quote(fSource + "/noise.bin")));
	for (const std::string& form : CompressForms()) {
		SCOPED_TRACE(Tool() + " -c " + form);
		std::string archive = MakeArchive("a.txt noise.bin", "true", form);
		std::string data = ReadFile(archive);
		WriteFile(archive, data.substr(0, data.size() * 2 / 3));
		EXPECT_EQ(RESULT_ERRORS_FOUND, Open(archive));
		EXPECT_EQ(1u, ListedNames().count("a.txt"));
		std::string text = fAddon->ErrorText();
		EXPECT_NE(std::string::npos, text.find("failed decompressing " + archive + " for tar"))
			<< text;
		EXPECT_FALSE(LastLineStartsWith(text, "pipeline ends: ")) << text;

		fAddon->ClearErrorText();
		TempDir destination;
		EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractAll(destination.Path()));
		EXPECT_EQ("alpha\n", ReadFile(destination / "a.txt"));
		text = fAddon->ErrorText();
		EXPECT_NE(std::string::npos, text.find("failed decompressing " + archive + " for tar"))
			<< text;
	}
}

// A temporary folder far smaller than the tar is enough for listing, extracting and testing it
// (a change needs the tar there: CompressedRealToolTest).
TEST_P(CompressedStreamRealToolTest, ReadingNeedsNoRoomInTheTemporaryFolder)
{
	ASSERT_EQ(0, Shell("head -c 3000000 /dev/urandom > " + Quote(fSource + "/noise.bin")));
	std::string archive = MakeArchive("a.txt noise.bin", "true");
	std::string noise = ReadFile(fSource + "/noise.bin");
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		std::string mounted = MountTmpfs(fAddon->TempDirectoryPath(), "2m");
		if (!mounted.empty())
			return mounted;
		if (Open(archive) != RESULT_DONE)
			return std::string("Open failed: ") + fAddon->ErrorText();
		if (ListedNames() != std::set<std::string>{"a.txt", "noise.bin"})
			return "the listing is not whole";
		TempDir destination;
		if (ExtractAll(destination.Path()) != RESULT_DONE)
			return std::string("the extraction failed: ") + fAddon->ErrorText();
		if (ReadFile(destination / "noise.bin") != noise)
			return "the extracted file is not whole";
		char* report = nullptr;
		if (fAddon->Test(report, nullptr, nullptr) != RESULT_DONE)
			return "the test failed";
		return "";
	});
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedStreamRealToolTest, ::testing::ValuesIn(Formats()),
	FormatName);

}	// namespace
