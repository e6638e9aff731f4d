// What sets fmt_zstd apart from the other compressed add-ons: its single-file listing from
// "zstd -lv" (a report whose frames may not record the decompressed size), the banner it writes
// on its error stream, and archives it names through a link.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

typedef std::vector<std::string> Strings;

const char* const kBanner = "*** Zstandard CLI (64-bit) v1.5.4, by Yann Collet ***";

struct ReportCase {
	const char* what;
	std::string script;		// what the stand-in prints for "-lv"
	status_t result;
	std::vector<Strings> entries;	// name, size, packed size, method, check
};

// Stand-in script lines for a text of several lines.
std::string Out(const std::string& text)
{
	std::string script;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		script += "out " + text.substr(start, end - start) + "\n";
		start = end + 1;
	}
	return script;
}

TEST(ZstdListingTest, TheReportGivesOneEntryAndSaysWhenTheSizeIsUnknown)
{
	const std::string head = "notes.txt.zst \n# Zstandard Frames: 1\nDictID: 0\n";
	const std::vector<ReportCase> cases = {
		{"a frame that records its size", Out(head + "Window Size: 12 B (12 B)\n"
			"Compressed Size: 25 B (25 B)\nDecompressed Size: 12 B (12 B)\nRatio: 0.4800\n"
			"Check: XXH64 207d6d8c\n") + "err " + kBanner,
			RESULT_DONE, {{"notes.txt", "12", "25", "-", "XXH64 207d6d8c"}}},
		{"a frame made from a pipe", Out(head + "Window Size: 2.00 MiB (2097152 B)\n"
			"Compressed Size: 25 B (25 B)\nCheck: XXH64 207d6d8c\n"),
			RESULT_DONE, {{"notes.txt", "unknown", "25", "-", "XXH64 207d6d8c"}}},
		{"sizes in KiB with separators", Out(head + "Compressed Size: 2.86 MiB (3,000,212 B)\n"
			"Decompressed Size: 2.86 MiB (3,000,000 B)\nCheck: None\n"),
			RESULT_DONE, {{"notes.txt", "3000000", "3000212", "-", "None"}}},
		{"a truncated frame", Out("trunc.zst \n# Zstandard Frames: 0\n")
			+ "err " + kBanner + "\nerr Error: could not read checksum\nifarg -lv exit 1",
			RESULT_ERRORS_FOUND, {}},
		{"facts before the frame count belong to no report",
			Out("Compressed Size: 25 B (25 B)\nnotes.txt.zst \n"), RESULT_DONE, {}},
	};
	for (const ReportCase& test : cases) {
		SCOPED_TRACE(test.what);
		StandIn standIn({"zstd", "tar"});
		standIn.Script("zstd", test.script);
		LoadedAddon addon("fmt_zstd");
		ASSERT_NE(nullptr, addon.Get()) << addon.Error();
		TempDir dir;
		std::string archive = dir / "notes.txt.zst";
		WriteFile(archive, "x");
		entry_ref ref = RefFor(archive);
		EXPECT_EQ(test.result, addon->Open(&ref, nullptr)) << addon->ErrorText();

		std::vector<StandInCall> calls = standIn.Calls();
		ASSERT_EQ(2u, calls.size());
		// The listing runs beside the decompression: either may start first.
		std::vector<StandInCall> decompressions = CallsWithArgument(calls, "-d");
		std::vector<StandInCall> listings = CallsWithArgument(calls, "-lv");
		ASSERT_EQ(1u, decompressions.size());
		ASSERT_EQ(1u, listings.size());
		EXPECT_EQ((Strings{standIn.ToolPath("zstd"), "-c", "-d", "--no-asyncio", archive}),
			decompressions[0].args);
		EXPECT_EQ((Strings{standIn.ToolPath("zstd"), "-lv", "notes.txt.zst"}), listings[0].args);
		EXPECT_EQ(dir.Path(), listings[0].cwd);
		std::vector<Strings> entries;
		for (int32 i = 0; i < addon->EntriesList()->CountItems(); i++) {
			ArchiveEntry* entry = static_cast<ArchiveEntry*>(addon->EntriesList()->ItemAt(i));
			entries.push_back({entry->fPathStr, entry->fSizeStr, entry->fPackedStr,
				entry->fMethodStr, entry->fCRCStr});
		}
		EXPECT_EQ(test.entries, entries);
	}
}

// zstd before 1.5.3 knows no "--no-asyncio": asked once, it refuses, the archive is
// decompressed again without it, and the same object does not ask again. A large archive is
// never given it.
TEST(ZstdSmallArchiveTest, ASwitchTheToolRefusesIsDroppedAndALargeArchiveNeverGetsIt)
{
	StandIn standIn({"zstd", "tar"});
	standIn.Script("zstd", "ifarg --no-asyncio err Incorrect parameter: --no-asyncio\n"
		"ifarg --no-asyncio exit 1\nout hello");
	LoadedAddon addon("fmt_zstd");
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	TempDir dir;
	std::string small = dir / "notes.txt.zst";
	std::string large = dir / "large.txt.zst";
	WriteFile(small, "x");
	WriteFile(large, std::string(1024 * 1024 + 1, 'x'));
	for (const std::string& archive : {small, small, large}) {
		entry_ref ref = RefFor(archive);
		EXPECT_EQ(RESULT_DONE, addon->Open(&ref, nullptr)) << addon->ErrorText();
		EXPECT_EQ(std::string::npos, std::string(addon->ErrorText()).find("Incorrect"));
		addon->ClearErrorText();
	}
	EXPECT_EQ("hello\n", ReadFile(std::string(addon->TempDirectoryPath()) + "/large.txt"));

	auto decompressions = [&standIn] {
		std::vector<Strings> runs;
		for (const StandInCall& call : CallsWithArgument(standIn.Calls(), "-d"))
			runs.push_back(call.args);
		return runs;
	};
	std::string zstd = standIn.ToolPath("zstd");
	EXPECT_EQ((std::vector<Strings>{{zstd, "-c", "-d", "--no-asyncio", small},
		{zstd, "-c", "-d", small}, {zstd, "-c", "-d", small}, {zstd, "-c", "-d", large}}),
		decompressions());

	// A tool that takes it is given it for a small archive only.
	standIn.Script("zstd", "out hello");
	LoadedAddon fresh("fmt_zstd");
	for (const std::string& archive : {small, large}) {
		entry_ref ref = RefFor(archive);
		EXPECT_EQ(RESULT_DONE, fresh->Open(&ref, nullptr)) << fresh->ErrorText();
	}
	std::vector<Strings> last = decompressions();
	ASSERT_EQ(6u, last.size());
	EXPECT_EQ((Strings{zstd, "-c", "-d", "--no-asyncio", small}), last[4]);
	EXPECT_EQ((Strings{zstd, "-c", "-d", large}), last[5]);
}

class ZstdRealToolTest : public ::testing::Test {
protected:
	ZstdRealToolTest() : fAddon("fmt_zstd") {}

	status_t Open(const std::string& path)
	{
		fRef = RefFor(path);
		fAddon->ClearEntries();
		return fAddon->Open(&fRef, nullptr);
	}

	LoadedAddon fAddon;
	TempDir fDir;
	entry_ref fRef;
};

// zstd skips a file named through a symbolic link, printing nothing: the add-on hands it the
// file itself, for the listing, the test and the decompression.
TEST_F(ZstdRealToolTest, AFileMadeFromAPipeAndNamedThroughALinkListsAndExtracts)
{
	ASSERT_EQ(0, Shell("printf 'hello world\\n' | zstd -q -c > " + Quote(fDir / "notes.txt.zst")));
	ASSERT_EQ(0, symlink((fDir / "notes.txt.zst").c_str(), (fDir / "link.txt.zst").c_str()));
	ASSERT_EQ(RESULT_DONE, Open(fDir / "link.txt.zst")) << fAddon->ErrorText();
	ASSERT_EQ(1, fAddon->EntriesList()->CountItems());
	ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->EntriesList()->ItemAt(0));
	EXPECT_STREQ("link.txt", entry->fPathStr);
	EXPECT_STREQ("unknown", entry->fSizeStr) << "a size the frame does not record";

	TempDir into;
	entry_ref destination = RefFor(into.Path());
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ("hello world\n", ReadFile(into / "link.txt"));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr));
}

// zstd 1.5.4's "-lv" never ends on a skippable frame whose length wraps to 0; its decompression
// and test fail at once. The add-on lists, tests and extracts it to an end, saying it is damaged.
TEST_F(ZstdRealToolTest, ASkippableFrameThatLoopsTheListingEndsEveryOperation)
{
	std::string archive = fDir / "loop.zst";
	ASSERT_EQ(0, Shell("cp " + Quote(std::string(FIXTURE_DIR) + "/compressed/skippable-loop.zst")
		+ " " + Quote(archive)));
	EXPECT_EQ(RESULT_ERRORS_FOUND, Open(archive));
	ASSERT_EQ(1, fAddon->EntriesList()->CountItems());
	ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->EntriesList()->ItemAt(0));
	EXPECT_STREQ("loop", entry->fPathStr);
	EXPECT_STREQ("0", entry->fSizeStr);
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, nullptr, nullptr));
	delete[] report;
	TempDir into;
	entry_ref destination = RefFor(into.Path());
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	EXPECT_TRUE(ChildProcesses().empty());
}

// A compressed tar of a large member is recompressed (on every processor) and reads back whole.
TEST_F(ZstdRealToolTest, ALargeTarRecompressesAndReadsBackWhole)
{
	std::string source = fDir / "source";
	MakeDirs(source);
	ASSERT_EQ(0, Shell("seq 1 3000000 > " + Quote(source + "/numbers.txt")));
	std::string archive = fDir / "big.tar.zst";
	ASSERT_EQ(0, Shell("tar -cf - -C " + Quote(source) + " numbers.txt | zstd -q -c > "
		+ Quote(archive)));
	ASSERT_EQ(RESULT_DONE, Open(archive));
	WriteFile(source + "/more.txt", "more\n");
	BMessage files = PathsMessage({"more.txt"});
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, source.c_str(), &files, nullptr, nullptr, nullptr));
	EXPECT_EQ(0, Shell("zstd -q -dc " + Quote(archive) + " | tar -xOf - numbers.txt | cmp -s - "
		+ Quote(source + "/numbers.txt")));
	EXPECT_EQ(0, Shell("zstd -q -dc " + Quote(archive) + " | tar -tf - | grep -qx more.txt"));
}

}	// namespace
