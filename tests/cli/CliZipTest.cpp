// What a user meets with zip archives at the command: a link as the destination, options where
// they are typed, files in the way, a narrow terminal, raw control bytes, a failed create, a
// folder of 20,000 long names, comments without zipnote.
#include "CliRun.h"
#include "StoredZip.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built command on zip archives that StoredZip puts together in memory, so a test can
// choose exact names, thousands of members or bytes in front. SetUp writes a plain archive of two
// members, or skips the test when the add-on or a tool is missing. RunArchive serves where the
// separate streams matter. For the progress bar, OnATerminal runs the command on a pseudo-terminal
// and returns what was shown, BarDraws cuts that into single redraws, and Columns measures their
// width.
class CliZip : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string why = NotReady("zip", {"zip", "unzip"});
		if (!why.empty())
			GTEST_SKIP() << why;
		StoredZip zip;
		// The contents begin with "archived" so that the tests with files in the way can tell them
		// from the user's "mine".
		zip.Add("a.txt", "archived a\n");
		zip.Add("docs/b.txt", "archived b\n");
		fArchive = fDir / "plain.zip";
		WriteFile(fArchive, zip.Bytes());
	}

	TempDir fDir;
	std::string fArchive;
};

// Every piece of what a terminal shows that the bar drew: the text after each "\r\033[K" up to
// the next "\r" or line end.
std::vector<std::string> BarDraws(const std::string& shown)
{
	// For example "\r\033[K10%\r\033[K20%\r\033[Kextracted" yields 10% and 20%: three pieces are
	// cut out, and the last, the closing line, is dropped.
	std::vector<std::string> draws;
	const std::string clear = "\r\033[K";
	// The last one clears the bar for the command's closing line.
	for (size_t at = shown.find(clear); at != std::string::npos; at = shown.find(clear, at)) {
		// Moving past the marker also lets the loop advance, since the next search starts at this
		// position.
		at += clear.size();
		size_t end = shown.find_first_of("\r\n", at);
		draws.push_back(shown.substr(at, end == std::string::npos ? end : end - at));
	}
	// Text without a bar gives no pieces, and pop_back on an empty vector is undefined.
	if (!draws.empty())
		draws.pop_back();
	return draws;
}

// Runs the command on a terminal of the given width; everything the terminal showed. With
// resizeTo, the terminal gets that width once the first redraw has come.
std::string OnATerminal(std::vector<std::string> args, unsigned short columns, int* status,
	unsigned short resizeTo = 0)
{
	// execv wants pointers to non-const char but does not write through them. The others point
	// into args, which is this function's own copy and stays unchanged until the call.
	std::vector<char*> argv = {const_cast<char*>(kArchiveCommand)};
	for (std::string& arg : args)
		argv.push_back(&arg[0]);
	// execv finds the end of the arguments by this null pointer.
	argv.push_back(nullptr);
	struct winsize size = {};
	size.ws_row = 24;
	size.ws_col = columns;
	int terminal = -1;
	// The child gets the terminal as its standard input, output and error; the parent gets the
	// other end, from which it reads what is shown.
	pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
	if (pid == 0) {
		execv(kArchiveCommand, argv.data());
		// Reached only when execv fails. _exit leaves the test program's exit handlers and
		// buffered output alone, which the forked child would otherwise run and write a second
		// time.
		_exit(127);
	}
	std::string shown;
	for (;;) {
		struct pollfd ready = {terminal, POLLIN, 0};
		// Ends the loop after two minutes without output, so a command that hangs cannot hold up
		// the test run for good.
		if (poll(&ready, 1, 120000) <= 0)
			break;
		char buffer[4096];
		ssize_t got = read(terminal, buffer, sizeof(buffer));
		// On Linux, reading fails with EIO once the last process has closed its side of the
		// terminal, so an error here is the usual end as well.
		if (got <= 0)
			break;
		shown.append(buffer, got);
		// Searches all that has been shown so far, because the marker may be split between two
		// reads.
		if (resizeTo != 0 && shown.find("\r\033[K") != std::string::npos) {
			size.ws_col = resizeTo;
			// Setting the size from this end makes the kernel send SIGWINCH to the foreground
			// process group. Zeroing resizeTo afterwards keeps it to one resize.
			ioctl(terminal, TIOCSWINSZ, &size);
			resizeTo = 0;
		}
	}
	// Closed before the wait: this hangs up the terminal, so a command still running after the
	// time limit gets SIGHUP and does not by default keep waitpid waiting.
	close(terminal);
	// The status is coded as in CliResult: a command ended by SIGHUP, signal 1, gives 129.
	int raw = 0;
	waitpid(pid, &raw, 0);
	*status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
	return shown;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: c3 a9 counts
// once, for c3. Each character is taken to be one column wide, which would not hold for
// double-width or combining ones.
size_t Columns(const std::string& text)
{
	size_t columns = 0;
	for (unsigned char c : text)
		if ((c & 0xc0) != 0x80)
			columns++;
	return columns;
}

}	// namespace

TEST_F(CliZip, ALinkToAFolderIsThatFolder)
{
	MakeDirs(fDir / "real");
	// The link's target is relative and so resolves beside the link, inside fDir.
	ASSERT_EQ(0, symlink("real", (fDir / "link").c_str()));
	CliResult result = RunArchive({"extract", fArchive, "-C", fDir / "link"});
	EXPECT_EQ(0, result.status) << result.err;
	// Read through the real folder, which shows that the link was followed and not replaced by a
	// new folder.
	EXPECT_EQ("archived a\n", ReadFile(fDir / "real/a.txt"));
	EXPECT_EQ("archived b\n", ReadFile(fDir / "real/docs/b.txt"));
}

TEST_F(CliZip, CommonOptionsAreTakenBeforeOrAfterEveryCommand)
{
	WriteFile(fDir / "new.txt", "new\n");
	// The order matters: add puts new.txt into fArchive and the later delete takes it out again,
	// so each round starts with the same members. Nine commands, two positions and three options
	// make 54 runs.
	const std::vector<std::vector<std::string>> commands = {
		{"formats"}, {"list", fArchive}, {"extract", fArchive, "-C", fDir / "out"},
		{"test", fArchive}, {"create", fDir / "made.zip", "-C", fDir.Path(), "new.txt"},
		{"add", fArchive, "-C", fDir.Path(), "new.txt"}, {"delete", fArchive, "new.txt"},
		{"comment", fArchive}, {"settings", "zip"},
	};
	const std::vector<std::vector<std::string>> options = {{"--no-progress"},
		{"--format", "zip"}, {"--set", "Compression Level/1 (Fastest)"}};
	for (const std::vector<std::string>& option : options) {
		for (bool before : {true, false}) {
			for (const std::vector<std::string>& command : commands) {
				std::vector<std::string> args = before ? option : std::vector<std::string>{};
				args.insert(args.end(), command.begin(), command.end());
				if (!before)
					args.insert(args.end(), option.begin(), option.end());
				std::string shown;
				for (const std::string& arg : args)
					shown += arg + " ";
				CliResult result = RunArchive(args);
				EXPECT_EQ(0, result.status) << shown << "\n" << result.err;
				// Without this, the next round's extract would find files in the way and its
				// create an existing archive, and both would be refused.
				Shell("rm -rf " + Quote(fDir / "out") + " " + Quote(fDir / "made.zip"));
			}
		}
	}
}

TEST_F(CliZip, FilesInTheWayStopTheExtractionUnlessTheUserSaysOtherwise)
{
	std::string out = fDir / "out";
	MakeDirs(out + "/docs");
	WriteFile(out + "/a.txt", "mine a\n");
	WriteFile(out + "/docs/b.txt", "mine b\n");

	CliResult refused = RunArchive({"extract", fArchive, "-C", out});
	EXPECT_EQ(1, refused.status);
	EXPECT_NE(std::string::npos, refused.err.find("a.txt, docs/b.txt would be overwritten"))
		<< refused.err;
	EXPECT_NE(std::string::npos, refused.err.find("--overwrite")) << refused.err;
	EXPECT_EQ("mine a\n", ReadFile(out + "/a.txt")) << "no tool ran";

	CliResult one = RunArchive({"extract", fArchive, "-C", out, "docs/b.txt"});
	EXPECT_EQ(1, one.status);
	// The comma is part of the search because a.txt stood first in the list of the refusal above;
	// here docs/b.txt alone may be named.
	EXPECT_EQ(std::string::npos, one.err.find("a.txt,")) << "only what is asked for counts";

	// The setting already says what happens to existing files, so the command lets the extraction
	// go ahead and a.txt survives it.
	CliResult kept = RunArchive({"extract", fArchive, "-C", out, "--set",
		"While Extracting/Never overwrite existing files=on"});
	EXPECT_EQ(0, kept.status) << kept.err;
	EXPECT_EQ("mine a\n", ReadFile(out + "/a.txt")) << "the format's setting decides";

	CliResult replaced = RunArchive({"extract", fArchive, "-C", out, "--overwrite"});
	EXPECT_EQ(0, replaced.status) << replaced.err;
	EXPECT_EQ("archived a\n", ReadFile(out + "/a.txt"));
	EXPECT_EQ("archived b\n", ReadFile(out + "/docs/b.txt"));

	// A folder where a folder goes is in nobody's way.
	CliResult fresh = RunArchive({"extract", fArchive, "-C", fDir / "other"});
	EXPECT_EQ(0, fresh.status) << fresh.err;
	// Removes the two files but leaves the folder docs, so the second extraction meets an existing
	// folder and nothing else.
	Shell("rm " + Quote(fDir / "other/a.txt") + " " + Quote(fDir / "other/docs/b.txt"));
	CliResult again = RunArchive({"extract", fArchive, "-C", fDir / "other"});
	EXPECT_EQ(0, again.status) << again.err;
}

TEST_F(CliZip, FilesInTheWayAreFoundWhereUnzipWritesThem)
{
	// Without folders unzip writes each file by its leaf; it writes a name it lists in caret
	// form ("^J") without the control character.
	StoredZip zip;
	zip.Add("sub/f2.txt", "archived f2\n");
	zip.Add("new\nline.txt", "archived line\n");
	std::string archive = fDir / "odd.zip";
	WriteFile(archive, zip.Bytes());
	struct Case {
		std::string mine;
		std::vector<std::string> options;
	};
	// Each case puts a file where unzip writes, not where the member's name points: sub/f2.txt
	// goes to f2.txt, and the name with a line end goes to newline.txt. Comparing the stored names
	// with the disk would miss both.
	for (const Case& c : {Case{"f2.txt", {"--set", "While Extracting/Extract folders=off"}},
			Case{"newline.txt", {}}}) {
		std::string out = fDir / ("out-" + c.mine);
		MakeDirs(out);
		WriteFile(out + "/" + c.mine, "mine\n");
		std::vector<std::string> args = {"extract", archive, "-C", out};
		args.insert(args.end(), c.options.begin(), c.options.end());
		CliResult refused = RunArchive(args);
		EXPECT_EQ(1, refused.status) << c.mine << ": " << refused.err;
		EXPECT_NE(std::string::npos, refused.err.find("would be overwritten")) << refused.err;
		EXPECT_EQ("mine\n", ReadFile(out + "/" + c.mine)) << "no tool ran";
	}
}

TEST_F(CliZip, TheBarKeepsToOneLineOfANarrowTerminal)
{
	StoredZip zip;
	for (int i = 0; i < 3000; i++)
		zip.Add("a folder with a long name/member number " + std::to_string(i)
			+ " with a name longer than the terminal is wide.txt", "x");
	std::string archive = fDir / "many.zip";
	WriteFile(archive, zip.Bytes());
	// The member names are longer than either width, so the bar cannot show one in full and has to
	// shorten it.
	for (unsigned short columns : {40, 24}) {
		int status = -1;
		std::string out = fDir / ("out" + std::to_string(columns));
		std::string shown = OnATerminal({"extract", archive, "-C", out}, columns, &status);
		EXPECT_EQ(0, status) << shown;
		std::vector<std::string> draws = BarDraws(shown);
		ASSERT_FALSE(draws.empty()) << shown;
		// Strictly fewer, so at most 39 of 40 columns: text that reaches the edge can wrap, and
		// "\r" would then go back only to the start of the second line.
		for (const std::string& draw : draws)
			EXPECT_GT(columns, Columns(draw)) << "'" << draw << "' at " << columns;
		// Nothing but the final line ends a line: each redraw went over the one before.
		size_t lineEnds = 0;
		// Counts the line ends before the closing "extracted" message; if the message is absent,
		// rfind gives npos and the whole text is counted.
		for (char c : shown.substr(0, shown.rfind("extracted ")))
			lineEnds += c == '\n';
		EXPECT_EQ(0u, lineEnds) << shown.substr(0, 2000);
	}
}

TEST_F(CliZip, TheBarFollowsAResizedTerminal)
{
	StoredZip zip;
	// So many members keep the extraction running long enough for redraws to follow the resize.
	for (int i = 0; i < 20000; i++)
		zip.Add("member number " + std::to_string(i) + " with a name of some length.txt", "x");
	std::string archive = fDir / "many.zip";
	WriteFile(archive, zip.Bytes());
	int status = -1;
	std::string shown = OnATerminal({"extract", archive, "-C", fDir / "out"}, 100, &status, 30);
	EXPECT_EQ(0, status);
	std::vector<std::string> draws = BarDraws(shown);
	// At least three redraws, which leaves room for some on either side of the resize.
	ASSERT_LT(2u, draws.size()) << "the extraction lasts a few redraws";
	// Wider than 30 columns proves that the bar began at the width of 100. Only the first and last
	// redraw are compared, since those between may belong to either width.
	EXPECT_LT(30u, Columns(draws.front())) << draws.front();
	EXPECT_GT(30u, Columns(draws.back())) << draws.back();
}

TEST_F(CliZip, AWarningLetsTheWorkSucceedAndIsShown)
{
	// A self-extractor made without zip -A: unzip warns of the program in front, exit 1.
	StoredZip zip;
	zip.Add("inside.txt", "inside\n");
	std::string archive = fDir / "sfx.zip";
	// unzip looks for the zip directory from the end of the file, so it can still read the archive
	// behind these 3,000 bytes.
	WriteFile(archive, zip.Bytes(std::string(3000, '\x7f')));
	for (const std::vector<std::string>& args : {std::vector<std::string>{"list", archive},
			{"test", archive}, {"extract", archive, "-C", fDir / "out"}}) {
		CliResult result = RunArchive(args);
		EXPECT_EQ(0, result.status) << args[0] << ": " << result.err;
		// For test only the status is checked; list and extract must pass the tool's warning on as
		// well.
		if (args[0] != "test") {
			EXPECT_NE(std::string::npos, result.err.find("extra bytes at beginning"))
				<< args[0] << ": " << result.err;
		}
	}
	EXPECT_EQ("inside\n", ReadFile(fDir / "out/inside.txt"));
}

TEST_F(CliZip, AFailedCreateNamesTheArchiveNotItsScratchFile)
{
	// zip ignores a FIFO and then has nothing to do, naming the archive in its complaint.
	MakeDirs(fDir / "src");
	ASSERT_EQ(0, mkfifo((fDir / "src/pipe").c_str(), 0600));
	CliResult result = RunArchive({"create", fDir / "new.zip", "-C", fDir / "src", "pipe"});
	EXPECT_EQ(1, result.status);
	EXPECT_EQ(std::string::npos, result.err.find(".archive-")) << result.err;
	// The message has to carry the name the user typed, although the tool worked on a scratch
	// file.
	EXPECT_NE(std::string::npos, result.err.find(fDir / "new.zip")) << result.err;
	EXPECT_FALSE(Exists(fDir / "new.zip"));
}

TEST_F(CliZip, RawControlBytesNeverReachTheTerminal)
{
	// 0x9b alone is an 8-bit CSI; ESC starts a 7-bit one.
	StoredZip zip;
	// The literal is in two parts because a hex escape takes in every hex digit that follows:
	// \x9b31 would be read as one value.
	zip.Add("csi\x9b" "31m.txt", "c\n");
	zip.Add("esc\x1b]0;title\x07.txt", "e\n");
	std::string archive = fDir / "raw.zip";
	WriteFile(archive, zip.Bytes());
	// The loop variable is unsigned because 0x9b in a signed char is negative and would not
	// compare equal. Line ends pass, as the output needs them.
	auto raw = [](const std::string& text) {
		for (unsigned char c : text)
			if (c == 0x9b || c == 0x1b || c == 0x07)
				return true;
		return false;
	};
	CliResult listed = RunArchive({"list", archive});
	EXPECT_EQ(0, listed.status) << listed.err;
	EXPECT_FALSE(raw(listed.out)) << listed.out;
	CliResult tested = RunArchive({"test", archive});
	EXPECT_FALSE(raw(tested.out + tested.err)) << tested.out << tested.err;
	CliResult extracted = RunArchive({"extract", archive, "-C", fDir / "out"});
	EXPECT_FALSE(raw(extracted.out + extracted.err)) << extracted.err;
	// The control bytes come from the command line this time, not from the archive; the error that
	// repeats the name must not pass them on either.
	CliResult named = RunArchive({"extract", archive, "-C", fDir / "out2",
		"no\x1b[2Jsuch\x9b" "2J"});
	EXPECT_EQ(1, named.status);
	EXPECT_NE(std::string::npos, named.err.find("is not a member")) << named.err;
	EXPECT_FALSE(raw(named.err)) << named.err;
}

TEST_F(CliZip, AFolderOfManyLongNamesIsExtractedInBatches)
{
	// 2,500 members of a deep tree, 1,000 bytes a name: 2.5 MB of names, beyond the system's
	// 2 MB for a command line. (unzip matches every member against every name it is given, so
	// more and shorter names make the same point slowly.)
	const int kMembers = 2500;
	StoredZip zip;
	std::string folder = "a folder holding many members with long names";
	// 45 bytes of folder name, three parts of 240 and the slashes make 768; the leaf brings this
	// to 1,004 at most. Each single part stays below the 255 bytes Linux file systems commonly
	// allow for a name.
	std::string deep = folder + "/" + std::string(240, 'a') + "/" + std::string(240, 'b') + "/"
		+ std::string(240, 'c');
	for (int i = 0; i < kMembers; i++)
		zip.Add(deep + "/" + std::string(230, 'n') + "-" + std::to_string(i), "");
	zip.Add("outside.txt", "outside\n");
	std::string archive = fDir / "many.zip";
	WriteFile(archive, zip.Bytes());
	// The archive has no entry for the folder itself, so the command must find it through the
	// members below it and turn one typed name into 2,500.
	CliResult result = RunArchive({"extract", archive, "-C", fDir / "out", folder,
		"--no-progress"});
	ASSERT_EQ(0, result.status) << result.err.substr(0, 2000);
	std::map<std::string, std::string> tree = ListTree(fDir / "out");
	// The four folders are the named one and the three of 240 letters, made from the members'
	// paths.
	EXPECT_EQ((size_t)kMembers + 4, tree.size()) << "every member and the four folders";
	EXPECT_EQ(0u, tree.count("outside.txt"));

	CliResult deleted = RunArchive({"delete", archive, folder, "--no-progress"});
	ASSERT_EQ(0, deleted.status) << deleted.err.substr(0, 2000);
	std::vector<std::pair<std::string, bool>> left = ListedMembers(archive);
	// Just the member outside the folder remains, so no batch of the delete was left out or
	// reached too far.
	ASSERT_EQ(1u, left.size());
	EXPECT_EQ("outside.txt", left[0].first);
}

TEST_F(CliZip, TheCommentIsShownWithoutZipnote)
{
	WriteFile(fDir / "a.txt", "a\n");
	WriteFile(fDir / "comment", "shown without zipnote\n");
	// zip -z reads the archive's comment from standard input, which is redirected from the file.
	ASSERT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && zip -q -z c.zip a.txt < comment"));
	MakeDirs(fDir / "bin");
	// PATH will hold links to these two tools alone, which hides zipnote even where it is
	// installed. command -v still searches the test's own PATH.
	for (const char* tool : {"unzip", "zip"})
		ASSERT_EQ(0, Shell("ln -s \"$(command -v " + std::string(tool) + ")\" "
			+ Quote(fDir / "bin") + "/"));
	CliOptions options;
	options.env["PATH"] = fDir / "bin";
	CliResult shown = RunArchive({"comment", fDir / "c.zip"}, options);
	EXPECT_EQ(0, shown.status) << shown.err;
	EXPECT_EQ("shown without zipnote\n", shown.out);
	// Reading got by without zipnote, but writing a comment needs it, so this must fail and say
	// that the tool is missing.
	CliResult written = RunArchive({"comment", fDir / "c.zip", "--set", "new"}, options);
	EXPECT_EQ(1, written.status);
	EXPECT_NE(std::string::npos, written.err.find("optional tool is missing")) << written.err;
}
