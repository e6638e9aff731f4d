// What the command hands an add-on through the Archiver interface, seen by a stand-in add-on
// (tests/cli/probe): the password, the menu marks, the request, the listing columns.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>

namespace {

class CliProbe : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Exists(std::string(kProbeAddons) + "/fmt_probe.so"));
		fArchive = fDir / "sample.probe";
		WriteFile(fArchive, "a.txt 10\ndocs/\ndocs/b c.txt 20\nencrypted\n");
	}

	std::vector<std::string> With(std::vector<std::string> args)
	{
		args.push_back("--addons");
		args.push_back(kProbeAddons);
		return args;
	}

	std::map<std::string, std::string> RunRecord(const std::string& folder)
	{
		std::map<std::string, std::string> record;
		std::string text = ReadFile(folder + "/probe-run.txt");
		size_t start = 0;
		while (start < text.size()) {
			size_t end = text.find('\n', start);
			std::string line = text.substr(start, end - start);
			size_t equals = line.find('=');
			record[line.substr(0, equals)] += line.substr(equals + 1);
			start = end + 1;
		}
		return record;
	}

	TempDir fDir;
	std::string fArchive;
};

TEST_F(CliProbe, PasswordFromStandardInputReachesTheAddOnWhole)
{
	// Blanks, a dollar and a star stay: the password is one line, taken as it is.
	CliResult extracted = RunArchive(With({"extract", fArchive, "-C", fDir / "out",
		"--password"}), {" s3cr3t $HOME * \n", "", {}});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ(" s3cr3t $HOME * ", RunRecord(fDir / "out")["password"]);
	EXPECT_EQ(std::string::npos, extracted.err.find("s3cr3t"));
	EXPECT_EQ(std::string::npos, extracted.out.find("s3cr3t"));
}

TEST_F(CliProbe, NoPasswordWhenNotAsked)
{
	CliResult extracted = RunArchive(With({"extract", fArchive, "-C", fDir / "out"}),
		{"unused\n", "", {}});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ("", RunRecord(fDir / "out")["password"]);
}

TEST_F(CliProbe, PasswordAskedButStandardInputEmpty)
{
	CliResult extracted = RunArchive(With({"extract", fArchive, "-C", fDir / "out",
		"--password"}));
	EXPECT_EQ(1, extracted.status);
	EXPECT_NE(std::string::npos, extracted.err.find("no password")) << extracted.err;
	EXPECT_FALSE(Exists(fDir / "out/probe-run.txt"));
}

TEST_F(CliProbe, SettingsMarkRadioAndCheckItemsByTheirLabels)
{
	CliResult extracted = RunArchive(With({"extract", fArchive, "-C", fDir / "out",
		"--set", "Level/Fast", "--set", "Options/Keep going=on",
		"--set", "Options/Read/write slowly=off", "docs/b c.txt"}));
	ASSERT_EQ(0, extracted.status) << extracted.err;
	std::map<std::string, std::string> record = RunRecord(fDir / "out");
	EXPECT_EQ("Fast", record["level"]);
	EXPECT_EQ("1", record["keep"]);
	EXPECT_EQ("0", record["slow"]);
	EXPECT_EQ("docs/b c.txt", record["member"]);
	EXPECT_EQ("3", record["entries"]);
}

TEST_F(CliProbe, WrongSettingsAreUsageErrorsThatListTheChoices)
{
	const std::vector<std::string> wrong = {"Level/Slowest", "Level/Fast=off",
		"Options/Keep going", "Nothing/Keep going=on"};
	for (const std::string& setting : wrong) {
		CliResult result = RunArchive(With({"extract", fArchive, "-C", fDir / "out", "--set",
			setting}));
		EXPECT_EQ(2, result.status) << setting;
		EXPECT_FALSE(Exists(fDir / "out/probe-run.txt")) << setting;
	}
	CliResult result = RunArchive(With({"extract", fArchive, "--set", "Level/Slowest"}));
	EXPECT_NE(std::string::npos, result.err.find("\"Options/Keep going\"=on|off")) << result.err;
}

TEST_F(CliProbe, SettingsCommandShowsTheMarksAsJson)
{
	CliResult settings = RunArchive(With({"settings", "probe", "--json"}));
	ASSERT_EQ(0, settings.status) << settings.err;
	Json json;
	ASSERT_TRUE(ParseJson(settings.out, json)) << settings.out;
	ASSERT_EQ(2u, json["menus"].Size());
	const Json& level = json["menus"][0];
	EXPECT_EQ("Level", level["title"].text);
	EXPECT_TRUE(level["radio"].boolean);
	EXPECT_FALSE(level["items"][0]["marked"].boolean);
	EXPECT_EQ("Best (default)", level["items"][1]["label"].text);
	EXPECT_TRUE(level["items"][1]["marked"].boolean);
	EXPECT_FALSE(json["menus"][1]["radio"].boolean);
}

TEST_F(CliProbe, ListHidesExactlyTheColumnsTheAddOnNames)
{
	CliResult listed = RunArchive(With({"list", fArchive}));
	ASSERT_EQ(0, listed.status) << listed.err;
	std::string header = listed.out.substr(0, listed.out.find('\n'));
	for (const char* shown : {"Size", "Packed", "Ratio", "Date", "Method", "Path"})
		EXPECT_NE(std::string::npos, header.find(shown)) << shown;
	EXPECT_EQ(std::string::npos, header.find("CRC"));
	EXPECT_NE(std::string::npos, listed.out.find("docs/b c.txt"));
	EXPECT_NE(std::string::npos, listed.err.find("encrypted")) << listed.err;
}

// The stand-in gives every member a packed size of 1, so the ratio is 100 divided by the size as
// strtod reads it, to the nearest whole number (halves to the even one); a text that is no number
// leaves the cell blank, and a share too long for the cell is cut to 15 characters. A control
// character counts as the one "?" shown for it when the columns are measured.
TEST_F(CliProbe, ListTableShowsRatiosAndPadsColumnsToTheWidestShownCell)
{
	WriteFile(fArchive, "half 8\nquarter 40\ntie 200\nthird 3\nsixth 6\nempty 0\nzeros 007\n"
		"exponent 1e2\nhex 0x10\ninfinite inf\nnot nan\nnegative -5\nword abc\ntiny 1e-20\n"
		"long 12345678901234567890\nfraction 0.5\nescape \x1b" "5\nc1 \xc2\x9b" "9\n"
		"\xe4\xb8\xad\xe6\x96\x87 2\nfolder/\n");
	CliResult listed = RunArchive(With({"list", fArchive}));
	ASSERT_EQ(0, listed.status) << listed.err;
	EXPECT_EQ(
		"                Size  Packed            Ratio  Date              Method  Path\n"
		"                   8       1              12%  2026-12-21 10:00  probed  half\n"
		"                  40       1               2%  2026-12-21 10:00  probed  quarter\n"
		"                 200       1               0%  2026-12-21 10:00  probed  tie\n"
		"                   3       1              33%  2026-12-21 10:00  probed  third\n"
		"                   6       1              17%  2026-12-21 10:00  probed  sixth\n"
		"                   0       1                   2026-12-21 10:00  probed  empty\n"
		"                 007       1              14%  2026-12-21 10:00  probed  zeros\n"
		"                 1e2       1               1%  2026-12-21 10:00  probed  exponent\n"
		"                0x10       1               6%  2026-12-21 10:00  probed  hex\n"
		"                 inf       1               0%  2026-12-21 10:00  probed  infinite\n"
		"                 nan       1             nan%  2026-12-21 10:00  probed  not\n"
		"                  -5       1                   2026-12-21 10:00  probed  negative\n"
		"                 abc       1                   2026-12-21 10:00  probed  word\n"
		"               1e-20       1  100000000000000  2026-12-21 10:00  probed  tiny\n"
		"12345678901234567890       1               0%  2026-12-21 10:00  probed  long\n"
		"                 0.5       1             200%  2026-12-21 10:00  probed  fraction\n"
		"                  ?5       1                   2026-12-21 10:00  probed  escape\n"
		"                  ?9       1                   2026-12-21 10:00  probed  c1\n"
		"                   2       1              50%  2026-12-21 10:00  probed  "
			"\xe4\xb8\xad\xe6\x96\x87\n"
		"                   0       1                   2026-12-21 10:00  probed  folder/\n",
		listed.out);
}

// A long listing goes out in blocks of many lines: every member comes once, in order, and the
// widest cell, the last member's, sets its column's width on every line before it. A cell of
// ten C1 controls is 20 bytes that show as 10.
TEST_F(CliProbe, LongListingKeepsTheMembersInOrderWithOneWidthPerColumn)
{
	const int kMembers = 20000;
	std::string controls;
	for (int i = 0; i < 10; i++)
		controls += "\xc2\x9b";
	std::string archive;
	for (int i = 0; i < kMembers - 1; i++)
		archive += "m" + std::to_string(i) + " " + (i == 12345 ? controls : "4") + "\n";
	archive += "last 123456789012\n";
	WriteFile(fArchive, archive);
	CliResult listed = RunArchive(With({"list", fArchive}));
	ASSERT_EQ(0, listed.status) << listed.err;

	std::string expected =
		"        Size  Packed  Ratio  Date              Method  Path\n";
	for (int i = 0; i < kMembers - 1; i++)
		expected += (i == 12345 ? "  ??????????       1         "
			: "           4       1    25%  ")
			+ std::string("2026-12-21 10:00  probed  m") + std::to_string(i) + "\n";
	expected += "123456789012       1     0%  2026-12-21 10:00  probed  last\n";
	// Line by line, so that a failure shows the first line that differs.
	std::istringstream wanted(expected), got(listed.out);
	std::string wantedLine, gotLine;
	for (int line = 0; std::getline(wanted, wantedLine); line++) {
		ASSERT_TRUE(std::getline(got, gotLine)) << "the listing ends at line " << line;
		ASSERT_EQ(wantedLine, gotLine) << "line " << line;
	}
	EXPECT_FALSE(std::getline(got, gotLine)) << "more lines than members: " << gotLine;
	EXPECT_TRUE(expected == listed.out);
}

TEST_F(CliProbe, TestPrintsTheReportAndTheVerdict)
{
	CliResult passed = RunArchive(With({"test", fArchive}));
	EXPECT_EQ(0, passed.status) << passed.err;
	EXPECT_NE(std::string::npos, passed.out.find("probe report: all good"));
	EXPECT_NE(std::string::npos, passed.out.find("test passed"));

	WriteFile(fArchive, "a.txt 10\ndamaged\n");
	CliResult failed = RunArchive(With({"test", fArchive}));
	EXPECT_EQ(1, failed.status);
	EXPECT_NE(std::string::npos, failed.out.find("probe report: 1 bad member"));
	EXPECT_NE(std::string::npos, failed.err.find("archive: errors found (errf)"));
	// The tool's own words come with the failure.
	EXPECT_NE(std::string::npos, failed.err.find("probe: member 2 is damaged"));
}

TEST_F(CliProbe, NamesInTheReportAndTheToolTextReachTheTerminalWithoutControls)
{
	// A title change (OSC ... BEL), a colour (CSI in ESC form) and a screen clear (CSI as the
	// C1 character U+009B), each inside a member name the tool repeats.
	WriteFile(fArchive, "a\x1b]0;owned\x07" "b.txt 10\nred\x1b[31m\tx.txt 5\n"
		"c\xc2\x9b" "2J.txt 1\ndamaged\n");
	CliResult failed = RunArchive(With({"test", fArchive}));
	EXPECT_EQ(1, failed.status);
	for (const std::string* stream : {&failed.out, &failed.err})
		for (const char* control : {"\x1b", "\x07", "\xc2\x9b"})
			EXPECT_EQ(std::string::npos, stream->find(control)) << *stream;
	// Line ends and tabs stay: the report and the tool's text keep their shape.
	EXPECT_NE(std::string::npos, failed.out.find("tested a?]0;owned?b.txt\ntested red?[31m"
		"\tx.txt\ntested c?2J.txt\nprobe report: 1 bad member\n")) << failed.out;
	EXPECT_NE(std::string::npos, failed.err.find("  probe: member 2 is damaged\n"
		"  \ttested a?]0;owned?b.txt\n  tested red?[31m\tx.txt\n")) << failed.err;
}

TEST_F(CliProbe, CommentIsSetFromTextOrFileAndReadBack)
{
	ASSERT_EQ(0, RunArchive(With({"comment", fArchive, "--set", "first $comment"})).status);
	EXPECT_EQ("first $comment\n", RunArchive(With({"comment", fArchive})).out);

	WriteFile(fDir / "comment.txt", "line one\nline two\n");
	ASSERT_EQ(0, RunArchive(With({"comment", fArchive, "--set-file",
		fDir / "comment.txt"})).status);
	EXPECT_EQ("line one\nline two\n", RunArchive(With({"comment", fArchive})).out);

	ASSERT_EQ(0, RunArchive(With({"comment", fArchive, "--set-file", "-"}),
		{"from input\n", "", {}}).status);
	EXPECT_EQ("from input\n", RunArchive(With({"comment", fArchive})).out);
}

TEST_F(CliProbe, FailedCreateWithForceKeepsTheOldArchive)
{
	// The stand-in cannot create: the run fails after the add-on was called.
	std::string before = ReadFile(fArchive);
	WriteFile(fDir / "new.txt", "new\n");
	CliResult created = RunArchive(With({"create", fArchive, "-C", fDir.Path(), "new.txt",
		"--force"}));
	EXPECT_EQ(1, created.status);
	EXPECT_NE(std::string::npos, created.err.find("not supported (anso)")) << created.err;
	EXPECT_EQ(before, ReadFile(fArchive));
	for (const auto& [path, content] : ListTree(fDir.Path()))
		EXPECT_EQ(std::string::npos, path.find(".archive-")) << path;
}

// On a terminal the password is asked for and typed without echo.
TEST_F(CliProbe, PasswordTypedOnATerminalIsNotEchoed)
{
	std::string out = fDir / "out";
	TerminalRun run = RunOnTerminal(With({"extract", fArchive, "-C", out, "--password",
		"--no-progress"}), "Password: ", "tty secret\n");
	const std::string& shown = run.shown;
	EXPECT_EQ(0, run.status) << shown;
	EXPECT_TRUE(run.typed) << shown;
	EXPECT_EQ(std::string::npos, shown.find("tty secret")) << shown;
	EXPECT_EQ("tty secret", RunRecord(out)["password"]);
}

// An archive with encrypted members asks for the password on a terminal without being told;
// one without asks nothing.
TEST_F(CliProbe, AnEncryptedArchiveAsksForThePasswordOnATerminal)
{
	TerminalRun run = RunOnTerminal(With({"extract", fArchive, "-C", fDir / "out",
		"--no-progress"}), "Password: ", "asked\n");
	EXPECT_EQ(0, run.status) << run.shown;
	EXPECT_TRUE(run.typed) << run.shown;
	EXPECT_EQ(std::string::npos, run.shown.find("asked")) << run.shown;
	EXPECT_EQ("asked", RunRecord(fDir / "out")["password"]);

	WriteFile(fDir / "open.probe", "a.txt 10\n");
	TerminalRun open = RunOnTerminal(With({"extract", fDir / "open.probe", "-C",
		fDir / "open", "--no-progress"}), "Password: ", "never\n");
	EXPECT_EQ(0, open.status) << open.shown;
	EXPECT_FALSE(open.typed) << open.shown;
	EXPECT_EQ("", RunRecord(fDir / "open")["password"]);
}

// A column no member fills is left out, as one the add-on hides.
TEST_F(CliProbe, AColumnNoMemberFillsIsNotShown)
{
	WriteFile(fArchive, "nomethod\na.txt 10\nb.txt 20\n");
	CliResult listed = RunArchive(With({"list", fArchive}));
	ASSERT_EQ(0, listed.status) << listed.err;
	std::string header = listed.out.substr(0, listed.out.find('\n'));
	EXPECT_EQ(std::string::npos, header.find("Method")) << header;
	EXPECT_NE(std::string::npos, header.find("Size")) << header;
	EXPECT_NE(std::string::npos, header.find("Date")) << header;
}

// The first Ctrl-C ends the tool in the middle of a member: the file it was writing goes, the
// members it finished stay.
TEST_F(CliProbe, AFileCutShortByTheCancelIsRemoved)
{
	WriteFile(fArchive, "done.txt 10\ncut\ndocs/\ndocs/cut.bin 1000\n");
	RunningArchive running = StartArchive(With({"extract", fArchive, "-C", fDir / "out"}));
	std::string line;
	while (ReadLine(running.err, line))
		if (line.find("cut.bin") != std::string::npos)
			break;
	ASSERT_NE(std::string::npos, line.find("cut.bin")) << line;
	ASSERT_EQ(0, kill(running.pid, SIGINT));
	std::string rest;
	EXPECT_EQ(130, FinishArchive(running, &rest)) << rest;
	EXPECT_NE(std::string::npos, rest.find("removed docs/cut.bin")) << rest;
	EXPECT_FALSE(Exists(fDir / "out/docs/cut.bin"));
	EXPECT_EQ(std::string(10, 'x'), ReadFile(fDir / "out/done.txt"));
}

}	// namespace
