// Extraction and test against the stand-in: argument lists, progress lines, status tables.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>

class ZipExtractTest : public ZipContractTest {
protected:
	ZipExtractTest()
	{
		MakeDirs(fDir / "out");
		fOut = RefFor(fDir / "out");
	}

	entry_ref fOut;
};

TEST_F(ZipExtractTest, MembersFollowTheDestinationEscaped)
{
	ProgressRecorder progress;
	BMessage request = PathsMessage({"a b", "st*r?", "[x]", "back\\slash", "-n", "na\xc3\xafve"});
	EXPECT_EQ(RESULT_DONE, Zip()->Extract(&fOut, &request, progress.Messenger(), nullptr));
	EXPECT_EQ(fStandIn.ToolPath("unzip"), LastTool());
	// Members come after the destination in the order of the request. Wildcards, square brackets,
	// backslashes and a leading hyphen each get a backslash, so "-n" arrives as a name and not as
	// a switch; blanks and UTF-8 bytes pass unchanged.
	EXPECT_EQ((Args{"-o", Archive(), "-d", fDir / "out", "a b", "st\\*r\\?", "\\[x\\]",
		"back\\\\slash", "\\-n", "na\xc3\xafve"}), LastArgs());
	// Extract empties the argument list when it is done, whereas Test leaves its arguments in
	// place.
	EXPECT_EQ(0, Zip()->fPipeMgr.CountArgs());
}

TEST_F(ZipExtractTest, ProgressLinesOfBothForms)
{
	// Only lines that write a file or a link may count as progress. The archive line, the created
	// folder, the heading for deferred links and the link repeated below it must all stay silent.
	fStandIn.Script("unzip",
		"out Archive:  my archive.zip\n"
		"out   inflating: docs/readme.txt  \n"				// unpadded, a name of 22 or more
		"out  extracting: /o/b                    \n"			// Debian pads to 22 columns
		"out  extracting: /o/naïve               \n"
		"out   inflating: /o/a long name of thirty-one.txt  \n"
		"out     linking: /o/lnk                  -> ../t/target \n"
		"out    creating: /o/sub/\n"
		"out finishing deferred symbolic links:\n"
		"out   /o/lnk                 -> ../t/target\n"
		"out  extracting: /o/two  blanks          \n"
		// A damaged member's line left open (the complaint went to standard error).
		"out   inflating: /o/seq                    extracting: /o/rnd                  \n");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	// Each text is the last part of the path, without padding: "docs/readme.txt" gives
	// "readme.txt" and the link loses its " -> ../t/target". Blanks inside "two  blanks" are part
	// of the name and stay. The joined last line holds two members, so it gives both "seq" and
	// "rnd".
	EXPECT_EQ((Args{"readme.txt", "b", "naïve", "a long name of thirty-one.txt", "lnk",
		"two  blanks", "seq", "rnd"}), progress.Texts());
	// Progress is counted by members: each record moves the bar by one and carries exactly one
	// text.
	for (const ProgressRecorder::Record& record : progress.Records()) {
		EXPECT_FLOAT_EQ(1.0f, record.delta);
		EXPECT_EQ(1, record.textCount);
	}
}

TEST_F(ZipExtractTest, WithoutMessengerNothingIsReadWhileItRunsOrCheckedBefore)
{
	// Bulk text on both streams must not stall the call, since a tool blocked on a full pipe would
	// never end.
	fStandIn.Script("unzip", "outbulk 3000000\nout   inflating: x/y  \nerrbulk 3000000");
	entry_ref nowhere = RefFor(fDir / "no such folder");
	// Once unzip has ended its error stream is judged, and this one is full of text.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->Extract(&nowhere, nullptr, nullptr, nullptr));
	// The folder does not exist, yet its path still reaches unzip. With a messenger, a destination
	// that is not a folder ends the call before the tool is started.
	EXPECT_EQ((Args{"-o", Archive(), "-d", fDir / "no such folder"}), LastArgs());
}

TEST_F(ZipExtractTest, UnzipsErrorStreamAndExitDecideTheExtraction)
{
	// This note is dropped from the error text and does not count as a failure. In the row "file
	// in the way" it stands before a real complaint, and only the complaint is kept.
	const char* const kNotes = "caution:  both -n and -o specified; ignoring -o\n";
	const char* const kInFront = "warning [x.zip]:  280 extra bytes at beginning or within "
		"zipfile\n  (attempting to process anyway)\n";
	// The rule behind the rows: with exit status 0, text left after the harmless notes means
	// errors; with 1, the same kind of text is kept but the extraction passes; a higher status
	// fails even when the error stream is empty. Blank lines are dropped and a missing final line
	// end is added, as the rows "damaged data" and "no line end" show.
	struct Case {
		const char* what;
		std::string errors;
		status_t expected;
		std::string counted;	// what ErrorText keeps
		// Rows that leave this out stand for a run that ends with status 0, where the text alone
		// decides.
		int exitStatus = 0;
	} cases[] = {
		{"sound", "", RESULT_DONE, ""},
		{"never overwrite after -o", kNotes, RESULT_DONE, ""},
		{"empty archive", "warning [my archive.zip]:  zipfile is empty\n", RESULT_DONE, ""},
		{"both notes", std::string(kNotes) + "warning [x.zip]:  zipfile is empty\n", RESULT_DONE,
			""},
		{"file in the way", std::string(kNotes)
			+ "checkdir error:  o/sub exists but is not directory\n"
			"                 unable to process sub/d.txt.\n", RESULT_ERRORS_FOUND,
			"checkdir error:  o/sub exists but is not directory\n"
			"                 unable to process sub/d.txt.\n"},
		{"name not matched", "caution: filename not matched:  nosuch\n", RESULT_ERRORS_FOUND,
			"caution: filename not matched:  nosuch\n"},
		{"bad CRC", " bad CRC 3d6d99f5  (should be 45c35897)\n", RESULT_ERRORS_FOUND,
			" bad CRC 3d6d99f5  (should be 45c35897)\n"},
		{"damaged data", "\n  error:  invalid compressed data to inflate\n",
			RESULT_ERRORS_FOUND, "  error:  invalid compressed data to inflate\n"},
		{"no line end", "unzip:  cannot find zipfile directory", RESULT_ERRORS_FOUND,
			"unzip:  cannot find zipfile directory\n"},
		// unzip's exit 1 is a warning: the work was done, and its text is kept.
		{"data in front, a warning", kInFront, RESULT_DONE, kInFront, 1},
		{"backslashes, a warning", "warning:  x.zip appears to use backslashes as path "
			"separators\n", RESULT_DONE, "warning:  x.zip appears to use backslashes as path "
			"separators\n", 1},
		// An error status that the text does not explain gets a line of its own.
		{"silent error", "", RESULT_ERRORS_FOUND,
			"unzip: exit status 3: the archive's format is badly damaged\n", 3},
		{"silent early end", "", RESULT_ERRORS_FOUND,
			"unzip: exit status 51: the archive ended too early\n", 51},
		{"explained error", "caution: filename not matched:  nosuch\n", RESULT_ERRORS_FOUND,
			"caution: filename not matched:  nosuch\n", 11},
	};
	for (const Case& c : cases) {
		std::string script = "out Archive:  my archive.zip\nout  extracting: o/a  \n";
		std::string escaped;
		// A script is made of lines, so a line end inside the error text is written as a backslash
		// and an "n" to keep the whole text in one errraw command.
		for (char ch : c.errors)
			escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
		if (!c.errors.empty())
			script += "errraw " + escaped + "\n";
		fStandIn.Script("unzip", script + "exit " + std::to_string(c.exitStatus));
		// The messenger may change only what is reported as progress. Status and error text have
		// to be the same on both ways through Extract.
		for (bool withMessenger : {true, false}) {
			// Cleared for each run, so that the comparison below sees the text of this run alone.
			Zip()->ClearErrorText();
			ProgressRecorder progress;
			EXPECT_EQ(c.expected, Zip()->Extract(&fOut, nullptr,
				withMessenger ? progress.Messenger() : nullptr, nullptr))
				<< c.what << withMessenger;
			EXPECT_EQ(c.counted, Zip()->ErrorText()) << c.what << withMessenger;
			// The scripted "o/a" is reported as "a", and only to a messenger; a failing status
			// does not take back progress already sent.
			EXPECT_EQ(withMessenger ? Args{"a"} : Args{}, progress.Texts()) << c.what;
		}
	}
}

TEST_F(ZipExtractTest, ChecksBeforeAnyRun)
{
	ProgressRecorder progress;
	WriteFile(fDir / "plain", "x");
	entry_ref plain = RefFor(fDir / "plain");
	BMessage numbers;
	// The field has the right name but holds a number, so no member name can be read from it.
	// Extract must refuse it and not go on to extract the whole archive.
	numbers.AddInt32("path", 3);
	EXPECT_EQ(RESULT_DEST_MISSING, Zip()->Extract(&plain, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Zip()->Extract(&fOut, &numbers, progress.Messenger(), nullptr));
	UseArchive(fDir / "gone.zip");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	// Starts as something other than null, so that the check below proves Test sets the pointer
	// itself when it gives up early. There is then nothing to free.
	char* report = (char*)"untouched";
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->Test(report, progress.Messenger(), nullptr));
	EXPECT_EQ(nullptr, report);
	// None of the four calls above may have started unzip; every one was refused on its arguments
	// or its archive.
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(ZipExtractTest, CancelStopsAtTheFirstLineAndEndsTheTool)
{
	// The long sleep keeps the tool alive after its first line. Finding no child process
	// afterwards therefore means that the call ended it, and not that it finished by itself.
	fStandIn.Script("unzip", "out   inflating: a  \nsleep 30000\nout   inflating: b  ");
	ProgressRecorder progress;
	// Set before the call, so the first line read is already too late to be reported.
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Zip()->Extract(&fOut, nullptr, progress.Messenger(), &cancel));
	EXPECT_TRUE(progress.Texts().empty());
	EXPECT_TRUE(ChildProcesses().empty());
	char* report = nullptr;
	EXPECT_EQ(RESULT_CANCELLED, Zip()->Test(report, progress.Messenger(), &cancel));
	// A cancelled Test hands back an allocated, empty report, unlike a Test refused before its
	// run, which gives null. The caller frees it with delete[].
	ASSERT_NE(nullptr, report);
	EXPECT_STREQ("", report) << "the flag is seen before the first line is kept";
	delete[] report;
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(ZipExtractTest, TestRunsUnzipWithTheOutputPipeOnly)
{
	// The noise on the error stream must neither fail the test nor turn up in the report, since
	// Test goes by the output alone.
	fStandIn.Script("unzip", "out Archive:  x\nerr some noise\n"
		"out No errors detected in compressed data of x.");
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Zip()->Test(report, progress.Messenger(), nullptr))
		<< Zip()->ErrorText();
	EXPECT_EQ((Args{"-t", Archive()}), LastArgs());
	// The three are the tool, "-t" and the archive.
	EXPECT_EQ(3, Zip()->fPipeMgr.CountArgs()) << "Test leaves the list";
	EXPECT_STREQ("Archive:  x\nNo errors detected in compressed data of x.\n", report);
	delete[] report;
}

TEST_F(ZipExtractTest, TheLastDecidingLineWins)
{
	// Of a damaged member's line only the last three padding blanks go, and unzip's verdict stays.
	const std::string kBadCrc = "bad CRC 68674f86  (should be 2d054fe3)";
	const std::string ok = "out No errors detected in compressed data of x.zip.\n";
	// The full summary, "No errors detected in compressed data of", clears an earlier error line;
	// the short one passes alone but does not clear an error. Any line after the full summary,
	// even a blank one, takes the pass away, and output without a verdict fails. The note of an
	// empty archive counts as a pass.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Folders give no text. Only the closing "OK" and its padding are cut, so the member "OK
		// then" keeps its name.
		Args texts;
	} cases[] = {
		{"sound", "out Archive:  x.zip\nout     testing: docs/                   OK\n"
			"out     testing: docs/a b.txt             OK\n"
			"out     testing: OK then                  OK\n" + ok,
			RESULT_DONE, {"a b.txt", "OK then"}},
		{"damaged", "out Archive:  x.zip\nout     testing: seq" + std::string(22, ' ') + kBadCrc
			+ "\nout At least one error was detected in x.zip.\n", RESULT_ERRORS_FOUND,
			{"seq" + std::string(19, ' ') + kBadCrc}},
		{"summary after an error line", "out Archive:  x.zip\nout error: x\n" + ok,
			RESULT_DONE, {}},
		{"short summary after an error", "out Archive:  x.zip\nout error: x\n"
			"out No errors detected in x.zip\n", RESULT_ERRORS_FOUND, {}},
		{"short summary alone", "out Archive:  x.zip\nout No errors detected in x.zip\n",
			RESULT_DONE, {}},
		{"line after the summary", "out Archive:  x.zip\n" + ok + "out \n",
			RESULT_ERRORS_FOUND, {}},
		{"empty archive", "out Archive:  x.zip\nout warning [x.zip]:  zipfile is empty\n",
			RESULT_DONE, {}},
		{"archive line only", "out Archive:  x.zip\n", RESULT_ERRORS_FOUND, {}},
		{"no output", "", RESULT_ERRORS_FOUND, {}},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unzip", c.script);
		ProgressRecorder progress;
		char* report = nullptr;
		EXPECT_EQ(c.expected, Zip()->Test(report, progress.Messenger(), nullptr)) << c.what;
		EXPECT_EQ(c.texts, progress.Texts()) << c.what;
		ASSERT_NE(nullptr, report) << c.what;
		std::string expectedReport;
		// The expected report is the script without its four-character "out " prefixes. For "out
		// error: x" the line end is at 12, so 8 characters are taken from 4 on, giving "error: x".
		// Every script line needs that prefix and a line end: without one, find returns npos, and
		// npos + 1 is 0, which would start the loop over.
		for (size_t at = 0; at < c.script.size();) {
			size_t end = c.script.find('\n', at);
			expectedReport += c.script.substr(at + 4, end - at - 4) + "\n";
			at = end + 1;
		}
		EXPECT_EQ(expectedReport, report) << c.what;
		delete[] report;
	}
}

TEST_F(ZipExtractTest, AnUnzipWithoutJunkAttributesGetsNoSwitchForIt)
{
	// Debian's unzip has no -J: it prints its usage and exits with 10. Asked once, of the tool.
	SetMark("Extract attributes", false);
	// The same script answers the question about -J and the extraction after it, so the result of
	// Extract says nothing here and is not compared.
	fStandIn.Script("unzip", "out UnZip 6.00 of 20 April 2009, by Debian.\n"
		"out Usage: unzip [-Z] [-opts[modifiers]] file[.zip] [list] [-x xlist] [-d exdir]\n"
		"exit 10");
	ProgressRecorder progress;
	Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr);
	std::vector<StandInCall> calls = fStandIn.Calls();
	ASSERT_EQ(2u, calls.size());
	// The switch is tried out on /dev/null, away from the user's archive, and before the
	// extraction is started.
	EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-J", "-l", "/dev/null"}), calls[0].args);
	EXPECT_EQ((Args{"-o", Archive(), "-d", fDir / "out"}), LastArgs());
	Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr);
	// Two calls from the first extraction and one from the second: the question is not put again.
	EXPECT_EQ(3u, fStandIn.Calls().size()) << "the answer is kept";
	EXPECT_EQ((Args{"-o", Archive(), "-d", fDir / "out"}), LastArgs());
}

TEST_F(ZipExtractTest, AnArchiveNameWithWildcardsIsNoPatternToUnzip)
{
	// unzip reads the last part of its archive operand as a pattern: "b*.zip" would also open
	// bx.zip beside it.
	MakeDirs(fDir / "we[i]rd*");
	std::string archive = fDir / "we[i]rd*/b*[1]?.zip";
	WriteFile(archive, "PK");
	UseArchive(archive);
	// Each "*", "?" and "[" of the file name is put in brackets of its own, where it stands for
	// itself: "b*[1]?.zip" becomes "b[*][[]1][?].zip". A lone "]" needs nothing, and the folder
	// part stays as it is because it is not read as a pattern.
	std::string operand = fDir / "we[i]rd*/b[*][[]1][?].zip";
	ProgressRecorder progress;
	Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr);
	EXPECT_EQ((Args{"-o", operand, "-d", fDir / "out"}), LastArgs());
	char* report = nullptr;
	Zip()->Test(report, progress.Messenger(), nullptr);
	delete[] report;
	EXPECT_EQ((Args{"-t", operand}), LastArgs());
	// Extract, Test, GetComment and Open each build their own argument list, so all four are
	// checked for the same operand.
	char* comment = nullptr;
	Zip()->GetComment(comment);
	delete[] comment;
	EXPECT_EQ((Args{"-qq", "-z", operand}), LastArgs());
	entry_ref ref = RefFor(archive);
	Zip()->Open(&ref, nullptr);
	EXPECT_EQ((Args{"-v", "-q", operand}), LastArgs());
}

TEST_F(ZipExtractTest, ANameInCaretFormIsAskedForInTheFormsTheArchiveHolds)
{
	// unzip shows a line end in a name as "^J" and matches the name only as stored; a member
	// stored without a name is listed as "(no name)" and matched by an empty pattern.
	struct Case {
		const char* what;
		const char* shown;
		// One script serves a whole case, so the extraction at its end exits with this status too;
		// its result is not looked at.
		int exitStatus;		// of every zipinfo question: 0 held, 11 not
		// The shown form is asked for only when the stored form was found. If that first question
		// fails, the name goes to unzip as shown without a second one.
		Args questions;		// the names asked for
		Args patterns;
	} cases[] = {
		{"both forms held", "new^Jline", 0, {"new\nline", "new^Jline"},
			{"new\nline", "new^Jline"}},
		{"neither held: as shown, for unzip to say", "new^Jline", 11, {"new\nline"},
			{"new^Jline"}},
		{"without a name, and so named: both held", "(no name)", 0, {"", "(no name)"},
			{"", "(no name)"}},
		{"without a name: neither held", "(no name)", 11, {""}, {"(no name)"}},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unzip", "exit " + std::to_string(c.exitStatus));
		size_t before = fStandIn.Calls().size();
		BMessage request = PathsMessage({"plain", c.shown});
		ProgressRecorder progress;
		Zip()->Extract(&fOut, &request, progress.Messenger(), nullptr);
		std::vector<StandInCall> calls = fStandIn.Calls();
		// The questions plus the extraction itself. "plain" has no special form and costs no
		// question.
		ASSERT_EQ(before + c.questions.size() + 1, calls.size()) << c.what;
		for (size_t i = 0; i < c.questions.size(); i++)
			EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-Z1", Archive(), c.questions[i]}),
				calls[before + i].args) << c.what;
		Args expected = {"-o", Archive(), "-d", fDir / "out", "plain"};
		expected.insert(expected.end(), c.patterns.begin(), c.patterns.end());
		EXPECT_EQ(expected, LastArgs()) << c.what;
	}
}

TEST_F(ZipExtractTest, ATestWithWarningsOnlyPasses)
{
	// unzip 6.0 testing an archive whose Unicode Path fields and local names disagree: the
	// members are sound, the summary speaks of a warning, and the exit status is 1.
	fStandIn.Script("unzip",
		"out Archive:  x.zip\n"
		"out \n"
		"out warning:  Unicode Path checksum invalid\n"
		"out     testing: File 1.txt               OK\n"
		"out File 2 - \xc3\xb6.txt:  mismatching \"local\" filename (File 2 - xx.txt),\n"
		"out          continuing with \"central\" filename version\n"
		"out     testing: File 2 - \xc3\xb6.txt           OK\n"
		"out At least one warning-error was detected in x.zip.\n"
		"exit 1\n");
	ProgressRecorder progress;
	char* report = nullptr;
	// "At least one warning-error" passes, while "At least one error" in the table of deciding
	// lines fails; the two summaries differ by little more than that word.
	EXPECT_EQ(RESULT_DONE, Zip()->Test(report, progress.Messenger(), nullptr))
		<< Zip()->ErrorText();
	EXPECT_EQ((Args{"File 1.txt", "File 2 - \xc3\xb6.txt"}), progress.Texts());
	ASSERT_NE(nullptr, report);
	// The user still gets to read the warning, although the result is a pass.
	EXPECT_NE(nullptr, strstr(report, "At least one warning-error was detected in x.zip."));
	delete[] report;
}
