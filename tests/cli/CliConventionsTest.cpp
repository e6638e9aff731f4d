// What people expect of a command: --version, a word for a typo, -q, one compression level
// option for every format.
#include "CliRun.h"
#include "MenuSettings.h"
#include "TestSupport.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

namespace {

// Exit status 2 marks a command line that could not be understood; a well-formed command that
// fails at its work gives 1, as the missing archive under -q does below.
TEST(CliConventions, VersionUnknownOptionsAndTypos)
{
	CliResult version = RunArchive({"--version"});
	EXPECT_EQ(0, version.status);
	// Position 0, not merely found: the output has to begin with the program's name and a blank.
	EXPECT_EQ(0u, version.out.find("archive ")) << version.out;

	CliResult unknown = RunArchive({"--frobnicate", "list", "x.zip"});
	EXPECT_EQ(2, unknown.status);
	EXPECT_NE(std::string::npos, unknown.err.find("unknown option --frobnicate")) << unknown.err;
	// With no command word at all, the message must still name the option. Only the text is
	// checked here, not the status.
	CliResult before = RunArchive({"--frobnicate"});
	EXPECT_NE(std::string::npos, before.err.find("unknown option --frobnicate")) << before.err;

	// Two swapped pairs of letters and two dropped letters. The loop accepts any suggestion; the
	// exact word is checked only for "extarct" below, and "banana" must bring none.
	for (const char* typo : {"extarct", "exract", "lsit", "creat"}) {
		CliResult result = RunArchive({typo, "x.zip"});
		EXPECT_EQ(2, result.status) << typo;
		EXPECT_NE(std::string::npos, result.err.find("did you mean '")) << result.err;
	}
	EXPECT_NE(std::string::npos, RunArchive({"extarct", "x"}).err.find("did you mean 'extract'?"));
	EXPECT_EQ(std::string::npos, RunArchive({"banana", "x"}).err.find("did you mean"));

	CliResult help = RunArchive({"--help"});
	for (const char* word : {"zstd", "--version", "--quiet", "--level", "--volume-size",
			"--here", "--names"})
		EXPECT_NE(std::string::npos, help.out.find(word)) << word;
}

TEST(CliConventions, QuietSaysNothingButFailures)
{
	if (!AddonBuilt("tar"))
		GTEST_SKIP() << "fmt_tar is not built";
	TempDir dir;
	WriteFile(dir / "a.txt", "a\n");
	CliOptions here{"", dir.Path(), {}};
	for (const char* quiet : {"-q", "--quiet"}) {
		// The second pass finds a.tar left by the first, so --force lets it be written again.
		CliResult created = RunArchive({"create", "a.tar", "a.txt", quiet, "--force"}, here);
		EXPECT_EQ(0, created.status) << created.err;
		EXPECT_EQ("", created.out + created.err);
		// The folder takes the option's spelling, "out-q" then "out--quiet", so the second
		// extraction never meets files from the first.
		CliResult extracted = RunArchive({"extract", "a.tar", "-C", std::string("out") + quiet,
			quiet}, here);
		EXPECT_EQ(0, extracted.status) << extracted.err;
		EXPECT_EQ("", extracted.out + extracted.err);
	}
	// Quiet must not swallow errors: the status and the message on standard error both stay.
	CliResult failed = RunArchive({"extract", "missing.tar", "-q"}, here);
	EXPECT_EQ(1, failed.status);
	EXPECT_NE(std::string::npos, failed.err.find("archive missing")) << failed.err;
}

// One level for every format, marked in the add-on's own menu.
struct LevelCase {
	const char* addon;
	int level;
	const char* marked;		// the label marked, or null for a refusal
};

// GoogleTest prints the parameter through this, so a failing case reads as "fmt_gzip 9".
std::ostream& operator<<(std::ostream& out, const LevelCase& c)
{
	return out << c.addon << " " << c.level;
}

class CliLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(CliLevel, TheLevelMarksTheFormatsOwnItem)
{
	const LevelCase& c = GetParam();
	// Drops the four characters of "fmt_": AddonBuilt takes "gzip" where LoadedAddon takes
	// "fmt_gzip". Every addon in the table needs that prefix.
	if (!AddonBuilt(std::string(c.addon).substr(4)))
		GTEST_SKIP() << c.addon << " is not built";
	// LoadedAddon builds the menu, as a host does once.
	LoadedAddon addon(c.addon);
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	std::string error;
	bool applied = ApplyLevel(addon->SettingsMenu(), c.level, error);
	if (c.marked == nullptr) {
		EXPECT_FALSE(applied);
		EXPECT_NE(std::string::npos, error.find("has no")) << error;
		return;
	}
	ASSERT_TRUE(applied) << error;
	BMenuItem* item = addon->SettingsMenu()->FindItem(c.marked);
	ASSERT_NE(nullptr, item) << c.marked;
	EXPECT_TRUE(item->IsMarked()) << c.marked;
	// FindMarked gives the first marked item of the submenu, so a default left marked above the
	// chosen item would show up here.
	EXPECT_EQ(item, item->Menu()->FindMarked());
}

// Levels are on the command's scale, labels on each format's own: 9 becomes 19 for zstd and 5 for
// rar, while arj counts backwards, 9 giving "1 (Best, Default)" and 1 giving "4 (Fastest)". Level
// 0 needs an item for no compression, which zip has and gzip lacks. A changed label in an add-on's
// menu must be changed here too.
INSTANTIATE_TEST_SUITE_P(Formats, CliLevel, ::testing::Values(
	LevelCase{"fmt_gzip", 9, "9 (Best)"}, LevelCase{"fmt_gzip", 1, "1 (Fastest)"},
	LevelCase{"fmt_gzip", 0, nullptr}, LevelCase{"fmt_xz", 4, "4"},
	LevelCase{"fmt_bzip2", 9, "9 (Best)"},
	LevelCase{"fmt_zstd", 9, "19 (Best)"}, LevelCase{"fmt_zstd", 1, "1 (Fastest)"},
	LevelCase{"fmt_zip", 9, "9 (Best, default)"}, LevelCase{"fmt_zip", 0, "0 (None)"},
	LevelCase{"fmt_rar", 9, "5 (Best)"}, LevelCase{"fmt_rar", 0, "0 (None)"},
	LevelCase{"fmt_rar", 4, "4"},
	LevelCase{"fmt_7zip", 9, "9 (Maximum)"}, LevelCase{"fmt_7zip", 3, "5 (Default)"},
	LevelCase{"fmt_7zip", 7, "7"},
	LevelCase{"fmt_arj", 9, "1 (Best, Default)"}, LevelCase{"fmt_arj", 1, "4 (Fastest)"},
	LevelCase{"fmt_arj", 0, "0 (None)"},
	LevelCase{"fmt_lha", 9, nullptr}, LevelCase{"fmt_tar", 9, nullptr}));

TEST(CliLevel, ALabelIsFoundWithoutItsNote)
{
	if (!AddonBuilt("zip"))
		GTEST_SKIP() << "fmt_zip is not built";
	LoadedAddon addon("fmt_zip");
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	std::string error;
	ASSERT_TRUE(ApplySetting(addon->SettingsMenu(), "Compression Level/0", error)) << error;
	EXPECT_TRUE(addon->SettingsMenu()->FindItem("0 (None)")->IsMarked());
	// Applied to the same menu, so the mark has to move from 0 to 9.
	ASSERT_TRUE(ApplySetting(addon->SettingsMenu(), "Compression Level/9", error)) << error;
	EXPECT_TRUE(addon->SettingsMenu()->FindItem("9 (Best, default)")->IsMarked());
}

TEST(CliLevel, TheCommandHandsTheLevelToTheTool)
{
	if (!AddonBuilt("gzip"))
		GTEST_SKIP() << "fmt_gzip is not built";
	TempDir dir;
	WriteFile(dir / "a.txt", std::string(10000, 'a'));
	CliOptions here{"", dir.Path(), {}};
	// gzip writes 2 in the header's extra flags for its best level, 4 for its fastest.
	for (auto [level, flags] : {std::pair<const char*, char>{"9", 2}, {"1", 4}}) {
		CliResult created = RunArchive({"create", "a.tar.gz", "a.txt", "--level", level,
			"--force"}, here);
		ASSERT_EQ(0, created.status) << created.err;
		// Offset 8 follows the two magic bytes, the method, the flags and the four-byte time. The
		// ASSERT above keeps a failed create from being indexed.
		EXPECT_EQ(flags, ReadFile(dir / "a.tar.gz")[8]) << level;
	}
	// The refusal must come before anything is written, hence the check that a.tar does not exist.
	CliResult refused = RunArchive({"create", "a.tar", "a.txt", "--level", "5"}, here);
	EXPECT_EQ(2, refused.status);
	EXPECT_NE(std::string::npos, refused.err.find("has no compression levels")) << refused.err;
	EXPECT_FALSE(Exists(dir / "a.tar"));
	// The format has levels and the input exists, so only the 10, one past the top, can be at
	// fault.
	EXPECT_EQ(2, RunArchive({"create", "b.tar.gz", "a.txt", "--level", "10"}, here).status);
}

}	// namespace
