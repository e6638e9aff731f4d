// A compressed tar whose name says tar is listed while it is decompressed: the decompressor's
// output goes both into the temporary tar and into "tar -tv -f -" (through tee, or from a
// second decompression at the same time). Against the stand-in: what runs, what the temporary
// tar and tar's input hold, and how each stage's failure, a cancel and a missing tee come out.
// With the real tools: the temporary tar is the whole decompressed archive even where tar stops
// reading early, and a cut-short archive lists what came first, also where the tool
// decompresses in threads.
#include "CompressedTestSupport.h"
#include "PrivateMounts.h"

#include "ArchiverCodes.h"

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

class CompressedOnePassTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedOnePassTest()
		: fStandIn({GetParam().tool, "tar"}), fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		fArchive = fDir / ("x" + GetParam().extension);
		WriteFile(fArchive, "compressed bytes");
		fTempTar = std::string(fAddon->TempDirectoryPath()) + "/x.tar";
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

	// Whether the temporary tar counts as the archive's decompressed form: an extraction then
	// works on it as it is, without decompressing the archive again.
	bool TempTarCountsAsCurrent()
	{
		size_t before = Runs(Tool()).size();
		fStandIn.Script(Tool(), "out rebuilt");
		fStandIn.Script("tar", "out a");
		TempDir destination;
		entry_ref destinationRef = RefFor(destination.Path());
		fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr);
		return Runs(Tool()).size() == before;
	}

	StandIn fStandIn;
	LoadedAddon fAddon;
	TempDir fDir;
	std::string fArchive;
	std::string fTempTar;
	entry_ref fArchiveRef;
};

TEST_P(CompressedOnePassTest, TheDecompressorFeedsTheTemporaryTarAndTheListingAtOnce)
{
	// More than any pipe holds, so that the stages really run side by side.
	ASSERT_EQ(RESULT_DONE, Open("out first line\noutbulk 3000000"));
	std::string decompressed = "first line\n" + ReadFile(fTempTar).substr(11);
	ASSERT_EQ(3000011u, decompressed.size());
	EXPECT_EQ(decompressed, ReadFile(fTempTar));

	EXPECT_EQ(TarOpenDecompressions(GetParam(), fArchive), ArgsOf(Tool()));
	EXPECT_EQ((std::vector<Strings>{{"-tv", "-f", "-"}}), ArgsOf("tar"));
	ASSERT_EQ(1u, Runs("tar").size());
	EXPECT_TRUE(Runs("tar")[0].input == decompressed) << "tar did not read what was decompressed";

	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"a b.txt", false}}),
		EntryNames(fAddon.Get()));
	EXPECT_TRUE(fAddon->CanAddFiles());
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());
	EXPECT_STREQ("", fAddon->ErrorText());
	EXPECT_TRUE(TempTarCountsAsCurrent());
}

struct StageCase {
	const char* what;
	std::string decompressor;	// its script
	std::string tar;
	status_t result;			// for gzip and xz, whose status 2 is a warning
	status_t otherResult;		// for bzip2 and zstd
	bool current;				// the temporary tar counts as the archive's decompressed form
	std::vector<std::string> texts;	// in the error text; "TEMP" stands for the temporary tar
};

TEST_P(CompressedOnePassTest, EachStagesEndIsJudgedAsInTwoSteps)
{
	const std::vector<StageCase> cases = {
		{"decompression cut short", "out part\nerr " + Tool() + ": x: unexpected end of file\n"
			"exit 1", std::string(kListingLine) + "\nerr tar: Unexpected EOF in archive\n"
			"err tar: Error is not recoverable: exiting now\nexit 2",
			RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, false,
			{"unexpected end of file", "Unexpected EOF in archive",
				Tool() + ": failed decompressing " + "ARCHIVE into TEMP"}},
		{"a warning status", "out tar\nerr " + Tool() + ": x: trailing garbage ignored\nexit 2",
			kListingLine, RESULT_DONE, RESULT_ERRORS_FOUND, true, {"trailing garbage ignored"}},
		{"a silent death", "out part\nraise 9", kListingLine, RESULT_ERRORS_FOUND,
			RESULT_ERRORS_FOUND, false, {Tool() + ": killed by signal 9"}},
		{"tar failing", "out tar", std::string(kListingLine)
			+ "\nerr tar: Skipping to next header\n"
			"err tar: Exiting with failure status due to previous errors\nexit 2",
			RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, true, {"Skipping to next header"}},
		{"tar killed", "out tar", std::string(kListingLine) + "\nraise 9", RESULT_ERRORS_FOUND,
			RESULT_ERRORS_FOUND, true, {"tar: killed by signal 9"}},
		{"tar warning", "out tar", std::string(kListingLine)
			+ "\nerr tar: Removing leading `/' from member names", RESULT_DONE, RESULT_DONE,
			true, {"Removing leading"}},
		// The shell's own report is the last line, whatever a stage wrote before it.
		{"a failing stage faking success", "out part\nerr \\npipeline ends: 0 0 0\nexit 1",
			kListingLine, RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, false, {}},
		{"a sound stage faking failure", "out tar\nerr \\npipeline ends: 1 1 1", kListingLine,
			RESULT_DONE, RESULT_DONE, true, {}},
	};
	bool twoWarns = Tool() == "gzip" || Tool() == "xz";
	for (const StageCase& test : cases) {
		SCOPED_TRACE(test.what);
		EXPECT_EQ(twoWarns ? test.result : test.otherResult, Open(test.decompressor, test.tar));
		// What came before the fault is listed.
		EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
		std::string text = fAddon->ErrorText();
		for (std::string expected : test.texts) {
			for (const auto& [from, to] : {std::pair<std::string, std::string>{"ARCHIVE",
					fArchive}, {"TEMP", fTempTar}}) {
				size_t at = expected.find(from);
				if (at != std::string::npos)
					expected.replace(at, from.size(), to);
			}
			size_t at = text.find(expected);
			EXPECT_NE(std::string::npos, at) << expected << " in: " << text;
			// A second decompression's complaints would only repeat the first's.
			EXPECT_TRUE(at == std::string::npos
				|| text.find(expected, at + 1) == std::string::npos) << "twice: " << text;
		}
		// The shell's report is no complaint (a stage's imitation of it is).
		if (test.decompressor.find("pipeline ends") == std::string::npos) {
			EXPECT_FALSE(LastLineStartsWith(text, "pipeline ends: ")) << text;
		}
		bool warningIsFailure = !twoWarns && test.result != test.otherResult;
		EXPECT_EQ(test.current && !warningIsFailure, TempTarCountsAsCurrent());
	}
}

// tee, or the shell for the decompressor, cannot write the temporary tar (here a folder stands
// in its place; a full disk is the real-tool case): the listing is still read, but the run fails
// with the writer's complaint, and the temporary tar is not taken for the archive's
// decompressed form.
TEST_P(CompressedOnePassTest, ATemporaryTarThatCannotBeWrittenFailsTheOpen)
{
	unlink(fTempTar.c_str());	// an earlier test's
	MakeDirs(fTempTar);
	struct stat info;
	ASSERT_TRUE(stat(fTempTar.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
	EXPECT_EQ(RESULT_ERRORS_FOUND, Open("out tar bytes"));
	EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
	std::string text = fAddon->ErrorText();
	std::string complaint = fTempTar + ": Is a directory";
	if (!GetParam().twiceAtOnce)
		complaint = "tee: " + complaint;
	EXPECT_NE(std::string::npos, text.find(complaint)) << text;
	EXPECT_NE(std::string::npos, text.find("failed decompressing")) << text;
	ASSERT_EQ(0, rmdir(fTempTar.c_str()));
	EXPECT_FALSE(TempTarCountsAsCurrent());
}

// A cancel ends the whole pipeline: the shell, the decompressor (or both), tee and tar.
TEST_P(CompressedOnePassTest, EndingTheToolsLeavesNothingRunning)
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
	std::vector<StandInCall> calls = fStandIn.Calls();
	EXPECT_EQ(TarOpenDecompressions(GetParam(), fArchive).size() + 1, calls.size());
	for (size_t n = 1; n <= calls.size(); n++) {
		std::string pid = ReadFile(fStandIn.Dir() / ("calls/" + std::to_string(n) + "/pid"));
		EXPECT_FALSE(!pid.empty() && ProcessAlive(std::stoi(pid))) << calls[n - 1].tool;
	}
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_FALSE(LastLineStartsWith(fAddon->ErrorText(), "pipeline ends: "));
	EXPECT_FALSE(TempTarCountsAsCurrent());
}

// A file named by BASH_ENV is read by every non-interactive bash, but not by this one: what it
// printed would go into the listing.
TEST_P(CompressedOnePassTest, TheShellReadsNoStartupFile)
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

// Without tee on the PATH a listing through tee is made in two steps instead: the archive is
// decompressed first and the temporary tar listed after. Two decompressions need no tee.
TEST_P(CompressedOnePassTest, WithoutTeeOnlyTheTeeListingFallsBackToTwoSteps)
{
	const char* path = getenv("PATH");
	std::string oldPath = path ? path : "";
	setenv("PATH", fStandIn.BinDir().c_str(), 1);
	status_t result = Open("out tar bytes");
	setenv("PATH", oldPath.c_str(), 1);
	EXPECT_EQ(RESULT_DONE, result);
	EXPECT_EQ("tar bytes\n", ReadFile(fTempTar));
	EXPECT_EQ((std::vector<Strings>{{"-tv", "-f", GetParam().twiceAtOnce ? "-" : fTempTar}}),
		ArgsOf("tar"));
	EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedOnePassTest, ::testing::ValuesIn(FormatsListed(true)),
	FormatName);

// A format that decompresses faster than tee copies lists the written temporary tar, tee or not.
class CompressedTwoStepTest : public CompressedOnePassTest {};

TEST_P(CompressedTwoStepTest, TheWrittenTemporaryTarIsListed)
{
	EXPECT_EQ(RESULT_DONE, Open("out tar bytes"));
	EXPECT_EQ("tar bytes\n", ReadFile(fTempTar));
	EXPECT_EQ((std::vector<Strings>{{"-tv", "-f", fTempTar}}), ArgsOf("tar"));
	EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedTwoStepTest, ::testing::ValuesIn(FormatsListed(false)),
	FormatName);

// #pragma mark - with the real tools

class CompressedOnePassRealToolTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedOnePassRealToolTest()
		: fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->InitCheck());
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

// GNU tar leaves its input once it has read the end blocks; what follows them (here a megabyte
// of zeros) must still reach the temporary tar, which later changes are made on.
TEST_P(CompressedOnePassRealToolTest, TheTemporaryTarIsWholeWhereTarStopsReadingEarly)
{
	for (const std::string& form : CompressForms()) {
		SCOPED_TRACE(Tool() + " -c " + form);
		std::string archive = MakeArchive("a.txt sub", "head -c 1000000 /dev/zero", form);
		ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
		EXPECT_EQ((std::set<std::string>{"a.txt", "sub/", "sub/b c.txt"}), ListedNames());
		std::string bare = fDir / "bare.tar";
		ASSERT_EQ(0, Shell(Tool() + " -dc " + Quote(archive) + " > " + Quote(bare)));
		EXPECT_TRUE(ReadFile(bare) == ReadFile(TempTar())) << "the temporary tar is not whole";

		WriteFile(fDir / "new.txt", "new\n");
		BMessage files = PathsMessage({"new.txt"});
		EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
			nullptr)) << fAddon->ErrorText();
		ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
		EXPECT_EQ((std::set<std::string>{"a.txt", "new.txt", "sub/", "sub/b c.txt"}),
			ListedNames());
	}
}

// An archive cut short lists the members that came before the cut, and fails with the
// decompressor's complaint.
TEST_P(CompressedOnePassRealToolTest, ACutShortArchiveListsWhatCameFirst)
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
		EXPECT_NE(std::string::npos, text.find("failed decompressing " + archive + " into "
			+ TempTar())) << text;
		EXPECT_FALSE(LastLineStartsWith(text, "pipeline ends: ")) << text;
	}
}

// A temporary folder too small for the tar: the writer's complaint (tee's, or the
// decompressor's) is the cause given, and the cut tar it leaves is not worked on: an extraction
// decompresses again (and fails the same way) instead of reading the cut tar.
TEST_P(CompressedOnePassRealToolTest, AFullTemporaryFolderIsTheCauseAndTheCutTarIsNotUsed)
{
	ASSERT_EQ(0, Shell("head -c 3000000 /dev/urandom > " + Quote(fSource + "/noise.bin")));
	std::string archive = MakeArchive("a.txt noise.bin", "true");
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		std::string mounted = MountTmpfs(fAddon->TempDirectoryPath(), "2m");
		if (!mounted.empty())
			return mounted;
		if (Open(archive) != RESULT_ERRORS_FOUND)
			return "Open did not fail";
		std::string text = fAddon->ErrorText();
		std::string complaint = GetParam().twiceAtOnce ? "(stdout): Write error: "
			: "tee: " + TempTar() + ": ";
		if (text.find(complaint + "No space left on device") == std::string::npos
			|| text.find("failed decompressing " + archive + " into " + TempTar())
				== std::string::npos)
			return "the writer's complaint is missing: " + text;
		fAddon->ClearErrorText();
		TempDir destination;
		entry_ref destinationRef = RefFor(destination.Path());
		if (fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr) != RESULT_ERRORS_FOUND)
			return "the extraction did not fail";
		text = fAddon->ErrorText();
		if (text.find("No space left on device") == std::string::npos)
			return "the cut tar was extracted instead: " + text;
		return "";
	});
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedOnePassRealToolTest,
	::testing::ValuesIn(FormatsListed(true)),
	FormatName);

}	// namespace
