// Extraction and test against the stand-in.
#include "ArjTestSupport.h"

#include "ArchiverAddon.h"

namespace {

// Opens the scripted output. Extraction must draw no progress text from it, while the report that
// Test hands back must begin with it and the blank line after it.
const char* const kBanner = "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.";

// The blank and the brackets are deliberate: member names get their brackets escaped on the
// command line, but this path must arrive as one argument with its brackets untouched.
std::string Destination(const TempDir& dir)
{
	return dir / "out [1]";
}

}	// namespace

// Adds an existing destination folder and a short way to extract into it. A test scripts what the
// tool prints, calls Extract, then compares the status, the recorded command lines and the
// progress texts. Runs are recorded one after another within a test, so later checks index into
// the list or compare its length with an earlier count.
class ArjExtractTest : public ArjContractTest {
protected:
	ArjExtractTest() { MakeDirs(Destination(fDir)); }

	// A null request asks for the whole archive, which needs a listing before the extraction; a
	// request with paths goes straight to extraction. A null messenger is allowed and changes some
	// of the switches.
	status_t Extract(BMessage* request, BMessenger* progress, volatile bool* cancel = nullptr)
	{
		entry_ref destination = RefFor(Destination(fDir));
		return Arj()->Extract(&destination, request, progress, cancel);
	}

	// The destination reaches arj with a slash at its end, and the scripted progress lines repeat
	// that form so that the add-on can recognise its own target in them.
	std::string Target() const { return Destination(fDir) + "/"; }
};

TEST_F(ArjExtractTest, ArgumentLists)
{
	// The wildcards, the brackets, the backslash and a leading "!" must gain a backslash:
	// "dir/st*r?" is passed as dir/st\*r\?. Blanks and UTF-8 bytes go through as they are, and
	// "-dash" needs no escape because the names follow "--".
	BMessage request = PathsMessage({"a b.txt", "dir/st*r?", "[x]", "back\\slash", "-dash",
		"!bang", "na\xc3\xafve"});
	const Args names = {"--", "a b.txt", "dir/st\\*r\\?", "\\[x\\]", "back\\\\slash", "-dash",
		"\\!bang", "na\xc3\xafve"};
	struct Case {
		const char* what;
		bool messenger;
		std::vector<std::pair<const char*, bool>> marks;
		// What precedes the archive path. The "no messenger" row marks Update and still expects no
		// "-u", so that mark counts just for runs with a messenger; "-v" follows the volumes mark
		// either way.
		Args switches;
	} cases[] = {
		{"defaults", true, {}, {"x", "-y", "-i", "-v", "-p"}},
		{"no messenger", false, {{"Update files (new and newer)", true}}, {"x", "-y", "-i", "-v",
			"-p"}},
		{"update", true, {{"Update files (new and newer)", true}}, {"x", "-y", "-i", "-u", "-v",
			"-p"}},
		{"freshen", true, {{"Freshen existing files", true}}, {"x", "-y", "-i", "-f", "-v",
			"-p"}},
		{"update wins", true, {{"Update files (new and newer)", true},
			{"Freshen existing files", true}}, {"x", "-y", "-i", "-u", "-v", "-p"}},
		{"no volumes", false, {{"Enable multiple volumes", false}}, {"x", "-y", "-i", "-p"}},
	};
	for (const Case& c : cases) {
		// The rows share one add-on and its menu, so marks left by the previous row have to be put
		// back first; "update wins" leaves two of them set.
		SetMark("Update files (new and newer)", false);
		SetMark("Freshen existing files", false);
		SetMark("Enable multiple volumes", true);
		for (const auto& [label, marked] : c.marks)
			SetMark(label, marked);
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, Extract(&request, c.messenger ? progress.Messenger() : nullptr))
			<< c.what;
		// The order is fixed: switches, archive, destination, then "--" and the names.
		Args expected = c.switches;
		expected.push_back(Archive());
		expected.push_back(Target());
		expected.insert(expected.end(), names.begin(), names.end());
		EXPECT_EQ(expected, LastArgs()) << c.what;
		// The argument list has to be emptied after a run, or the next row's command line would
		// begin with this one's arguments.
		EXPECT_EQ(0, Arj()->fPipeMgr.CountArgs());
	}
}

// With no request, the add-on must list the archive to learn which members hold a ".." component,
// and shut those out with "-x" switches. "a..b/c.." stays in, because its dots are parts of longer
// names and no component is exactly "..".
TEST_F(ArjExtractTest, WholeArchiveIsListedFirstAndLeavingMembersExcluded)
{
	// Two volumes, each with its header, as "arj v -v -y" lists them.
	fStandIn.Script(PrintLines({"------------ ---------- ---------- -----", "001) ok.txt",
		" 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"------------ ---------- ---------- -----", "     1 files      1      1 1.000 ",
		"Processing archive: /x/my archive.a01", "------------ ---------- ---------- -----",
		"002) z/../../UP [*].txt",
		" 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"003) ..", " 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"004) a..b/c..", " 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"------------ ---------- ---------- -----"}));
	ProgressRecorder progress;
	// Leaving a member out counts as an error even though the tool itself reported none, so the
	// user learns that the extraction is incomplete.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, progress.Messenger()));
	std::vector<StandInCall> calls = fStandIn.Calls();
	ASSERT_EQ(2u, calls.size());
	// The listing has to cover the same volumes as the extraction, hence "-v -y" here and a bare
	// "v" once volumes are switched off below.
	EXPECT_EQ((Args{"v", "-v", "-y", Archive()}), ArgsOf(calls[0]));
	// An exclusion is a pattern too, so "UP [*].txt" is escaped just as a requested name would be;
	// unescaped, it could shut out other members. No names follow the destination, which is how
	// the whole archive is asked for.
	EXPECT_EQ((Args{"x", "-y", "-i", "-v", "-xz/../../UP \\[\\*\\].txt", "-x..", Archive(),
		Target()}), ArgsOf(calls[1]));
	// The message shows the member's name as stored, without the escapes used on the command line.
	std::string errors = Arj()->ErrorText();
	EXPECT_NE(std::string::npos, errors.find("z/../../UP [*].txt")) << errors;
	EXPECT_EQ(std::string::npos, errors.find("a..b")) << errors;

	SetMark("Enable multiple volumes", false);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, nullptr));
	calls = fStandIn.Calls();
	// The list of calls keeps growing, so the second extraction's listing and run are at 2 and 3.
	ASSERT_EQ(4u, calls.size());
	EXPECT_EQ((Args{"v", Archive()}), ArgsOf(calls[2]));
	EXPECT_EQ((Args{"x", "-y", "-i", "-xz/../../UP \\[\\*\\].txt", "-x..", Archive(),
		Target()}), ArgsOf(calls[3]));
}

// Extracting everything needs a listing, and Open has just made one. It may be reused while the
// archive file is unchanged and, with volumes on, no further volume has turned up; otherwise the
// exclusions could miss a member.
TEST_F(ArjExtractTest, OpensListingServesTheWholeExtractionUntilTheArchiveChanges)
{
	SetMark("Enable multiple volumes", false);
	fStandIn.Script(PrintLines({"------------ ---------- ---------- -----", "001) ok.txt",
		" 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ", "002) z/../UP.txt",
		" 11 UNIX 1 1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"------------ ---------- ---------- -----"}));
	entry_ref ref = RefFor(Archive());
	ASSERT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr)) << Arj()->ErrorText();
	// Later checks count from here, so they hold however many runs Open needed.
	size_t listed = fStandIn.Calls().size();
	// "z/../UP.txt" would end up inside the destination, yet it is shut out: a ".." component is
	// enough, wherever the path leads.
	const Args extraction = {"x", "-y", "-i", "-xz/../UP.txt", Archive(), Target()};

	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, nullptr));
	ASSERT_EQ(listed + 1, fStandIn.Calls().size()) << "listed again";
	EXPECT_EQ(extraction, LastArgs());

	// Written since it was listed: what Open read may no longer hold.
	WriteFile(Archive(), "another archive");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, nullptr));
	std::vector<StandInCall> calls = fStandIn.Calls();
	// One run for the extraction above, then two for this one: a fresh listing and the extraction.
	ASSERT_EQ(listed + 3, calls.size());
	EXPECT_EQ((Args{"v", Archive()}), ArgsOf(calls[listed + 1]));
	EXPECT_EQ(extraction, ArgsOf(calls[listed + 2]));

	// With volumes on, Open's listing serves as long as no next volume lies beside it.
	SetMark("Enable multiple volumes", true);
	ASSERT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr)) << Arj()->ErrorText();
	// Open has read the rewritten archive, so the count starts afresh.
	listed = fStandIn.Calls().size();
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, nullptr));
	ASSERT_EQ(listed + 1, fStandIn.Calls().size()) << "listed again";
	// The archive itself is not touched here. The neighbouring file alone makes the kept listing
	// too short, since the extraction would now go on into that volume.
	WriteFile(fDir / "my archive.a01", "the next volume");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, nullptr));
	calls = fStandIn.Calls();
	ASSERT_EQ(listed + 3, calls.size());
	EXPECT_EQ((Args{"v", "-v", "-y", Archive()}), ArgsOf(calls[listed + 1]));
}

// With names requested, a leaving member is dropped from the names and no "-x" switch is needed.
// The rest is still extracted, but the status tells that something was refused.
TEST_F(ArjExtractTest, RequestedLeavingMembersAreRefused)
{
	BMessage some = PathsMessage({"ok.txt", "a/../../x"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(&some, nullptr));
	EXPECT_EQ((Args{"x", "-y", "-i", "-v", "-p", Archive(), Target(), "--", "ok.txt"}),
		LastArgs());
	EXPECT_NE(std::string::npos, std::string(Arj()->ErrorText()).find("a/../../x"));

	size_t before = fStandIn.Calls().size();
	// Once the one name is refused, the list is empty. Running arj without names would extract the
	// whole archive, so the run has to be skipped altogether.
	BMessage only = PathsMessage({"../x"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(&only, nullptr));
	EXPECT_EQ(before, fStandIn.Calls().size()) << "nothing left to extract: arj is not run";
}

TEST_F(ArjExtractTest, ProgressTextsFromBothLineForms)
{
	std::string target = Target();
	// In "dir/a to b.txt" the first " to " belongs to the name, so the split has to use the known
	// target. "OK.txt" must not be taken for the closing OK, and "Extractingnothing" lacks the
	// blank that makes a member line.
	fStandIn.Script(PrintLines({kBanner, "", "Processing archive: x.arj",
		"Extracting plain.txt                  to " + target + "plain.txt  OK        ",
		"Extracting dir/a to b.txt             to " + target + "dir/a to b.txt  OK",
		"Extracting  lead.txt                  to " + target + " lead.txt  OK",
		// The older form, whose target the add-on did not choose.
		"Extracting dir/old.txt  to /elsewhere/dir/old.txt  OK",
		"Extracting OK.txt  to /elsewhere/OK.txt  OK",
		"Extractingnothing",
		"     5 file(s)"}));
	BMessage request = PathsMessage({"x"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Extract(&request, progress.Messenger()));
	// The texts are leaf names: "dir/a to b.txt" gives "a to b.txt". One blank after "Extracting"
	// is the separator, so the second one stays part of " lead.txt". The request held just "x", so
	// the texts come from the output.
	EXPECT_EQ((Args{"plain.txt", "a to b.txt", " lead.txt", "old.txt", "OK.txt"}),
		progress.Texts());
	for (const ProgressRecorder::Record& record : progress.Records()) {
		EXPECT_EQ(MSG_PROGRESS, record.what);
		EXPECT_EQ(1.0f, record.delta);
		EXPECT_EQ(1, record.textCount);
	}
}

TEST_F(ArjExtractTest, FailuresFromTheTextAndTheExitStatus)
{
	std::string target = Target();
	struct Case {
		const char* what;
		std::string script;
		// False passes a null request, which asks for the whole archive.
		bool named;
		bool update;
		bool messenger;
		// "0 file(s)" with a request is a failure even when the exit status is good, but with
		// Update marked it is a normal outcome: nothing was newer. The status and the text each
		// suffice for a failure, as "exit status alone" shows.
		status_t expected;
	} cases[] = {
		{"sound", PrintLines({"Extracting a  to " + target + "a  OK", "     1 file(s)"}), true,
			false, true, RESULT_DONE},
		{"CRC error", PrintLines({"Extracting a  to " + target + "a  CRC error!",
			"     1 file(s)", "", "Found     1 error(s)!"}, 3), true, false, true,
			RESULT_ERRORS_FOUND},
		{"nothing matched", PrintLines({"     0 file(s)"}), true, false, true,
			RESULT_ERRORS_FOUND},
		{"nothing matched, as arj says it", PrintLines({"     0 file(s)", "",
			"Found     1 error(s)!"}, 1), true, false, true, RESULT_ERRORS_FOUND},
		{"nothing newer to update", PrintLines({"     0 file(s)"}), true, true, true,
			RESULT_DONE},
		{"missing volume", PrintLines({"     1 file(s)", "",
			"Error (2): No such file or directory", "", "Can't open x.a02"}, 6), false, false,
			true, RESULT_ERRORS_FOUND},
		{"exit status alone", PrintLines({"     1 file(s)"}, 3), true, false, true,
			RESULT_ERRORS_FOUND},
		{"no messenger, failing", PrintLines({"Can't find x"}, 1), true, false, false,
			RESULT_ERRORS_FOUND},
		{"no messenger, sound", PrintLines({"     1 file(s)"}), true, false, false, RESULT_DONE},
	};
	for (const Case& c : cases) {
		// Set for both values, because the mark would otherwise stay on after the update row.
		SetMark("Update files (new and newer)", c.update);
		fStandIn.Script(c.script);
		BMessage request = PathsMessage({"a"});
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Extract(c.named ? &request : nullptr,
			c.messenger ? progress.Messenger() : nullptr)) << c.what;
	}
}

TEST_F(ArjExtractTest, ChecksComeBeforeAnyRun)
{
	ProgressRecorder progress;
	// The field has the right name but holds a number instead of a string. That must end in an
	// error and not pass for a request without paths.
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Extract(&numbers, progress.Messenger()));
	// The path exists but is a file, and a destination has to be a folder.
	entry_ref file = RefFor(Archive());
	EXPECT_EQ(RESULT_DEST_MISSING, Arj()->Extract(&file, nullptr, progress.Messenger(), nullptr));
	UseArchive(fDir / "gone.arj");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Extract(nullptr, progress.Messenger()));
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(ArjExtractTest, CancelEndsTheTool)
{
	// The long sleep keeps the tool running between its two lines, so an early return means that
	// it was ended and not that it had finished.
	fStandIn.Script("out Extracting a  to /d/a  OK\nsleep 30000\nout Extracting b  to /d/b  OK\n");
	BMessage request = PathsMessage({"a", "b"});
	ProgressRecorder progress;
	// Set before the call, so the outcome does not depend on when the flag is noticed.
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Extract(&request, progress.Messenger(), &cancel));
	// A cancelled run must leave no process behind and, as checked next, no arguments for the
	// following run.
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ(0, Arj()->fPipeMgr.CountArgs());
}

TEST_F(ArjContractTest, TestReportsEveryLineAndEachMember)
{
	// The older form is indented and puts two blanks before the name, so leading blanks are
	// dropped here, unlike in extraction: " lead.txt" gives "lead.txt". "Testing dir/" is a folder
	// and yields no text, which makes four texts from five lines.
	fStandIn.Script(PrintLines({kBanner, "", "Processing archive: x.arj",
		"Archive created: 2026-12-22 03:57:09, modified: 2026-12-22 03:57:09",
		"Testing plain.txt                   OK        ",
		"Testing dir/deep.txt                OK",
		"Testing  lead.txt                   OK",
		"   Testing  older form.txt  OK",
		"Testing dir/                        OK",
		"     5 file(s)"}));
	ProgressRecorder progress;
	// Test allocates the report with new[] and the caller has to free it with delete[].
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Arj()->Test(report, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"t", "-i", Archive()}), LastArgs());
	EXPECT_EQ((Args{"plain.txt", "deep.txt", "lead.txt", "older form.txt"}), progress.Texts());
	ASSERT_NE(nullptr, report);
	std::string text(report);
	delete[] report;
	EXPECT_EQ(0u, text.find(std::string(kBanner) + "\n\n"));
	EXPECT_NE(std::string::npos, text.find("     5 file(s)\n"));
}

TEST_F(ArjContractTest, TestFailures)
{
	// Written in the script's own commands: "out" prints a line on standard output, "err" one on
	// the error stream, and "exit" sets the status.
	const std::string head = std::string("out ") + kBanner + "\nout \nout Processing archive: x\n"
		"out Archive created: 2026\n";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Both streams go into the report, so "trouble" must stand there on a line of its own.
		// That row prints nothing but OK for its member; the text on the error stream makes it
		// fail.
		const char* inReport;
	} cases[] = {
		{"CRC error", head + "out Testing a b.txt    CRC error!\nout     1 file(s)\nout \n"
			"out Found     1 error(s)!\nexit 3\n", RESULT_ERRORS_FOUND, "CRC error!"},
		{"header damage", head + "out \nout Header CRC error!\nexit 3\n", RESULT_ERRORS_FOUND,
			"Header CRC error!"},
		{"error stream", head + "out Testing a  OK\nerr trouble\n", RESULT_ERRORS_FOUND,
			"\ntrouble\n"},
		{"exit status", head + "out Testing a  OK\nexit 2\n", RESULT_ERRORS_FOUND, "Testing a"},
	};
	for (const Case& c : cases) {
		fStandIn.Script(c.script);
		char* report = nullptr;
		EXPECT_EQ(c.expected, Arj()->Test(report, nullptr, nullptr)) << c.what;
		ASSERT_NE(nullptr, report) << c.what;
		EXPECT_NE(std::string::npos, std::string(report).find(c.inReport)) << c.what << report;
		delete[] report;
	}

	// A pointer that Test must replace with null when it makes no report. Left as it was, a caller
	// would pass memory it does not own to delete[].
	char* report = (char*)"kept";
	UseArchive(fDir / "gone.arj");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Arj()->Test(report, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
}

TEST_F(ArjExtractTest, PasswordsAndVolumeSets)
{
	std::string out = fDir / "out";
	MakeDirs(out);
	entry_ref destination = RefFor(out);
	BMessage request = PathsMessage({"a.txt"});
	struct Case {
		const char* what;
		std::vector<std::string> lines;
		// The three runs end with the same exit status, so the text has to decide. "bad password,
		// CRC error!" also contains the words for damage, which means the password has to be
		// looked for first.
		status_t expected;
	} cases[] = {
		{"skipped for want of a password", {"File is password encrypted, Skipped a.txt",
			"     0 file(s)", "", "Found     2 error(s)!"}, RESULT_PASSWORD_ERROR},
		{"a password that does not fit", {"Extracting a.txt                      to " + out
			+ "/a.txt                   Bad file data or bad password, CRC error!",
			"     0 file(s)", "", "Found     2 error(s)!"}, RESULT_PASSWORD_ERROR},
		{"damage", {"Extracting a.txt                      to " + out
			+ "/a.txt                   CRC error!", "     0 file(s)", "",
			"Found     1 error(s)!"}, RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		fStandIn.Script(PrintLines(c.lines, 1));
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Arj()->Extract(&destination, &request, progress.Messenger(),
			nullptr)) << c.what;
	}

	Arj()->SetPassword("pw");
	fStandIn.Script(PrintLines({"Extracting a.txt     to " + out + "/a.txt     OK",
		"     1 file(s)"}));
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Arj()->Extract(&destination, &request, progress.Messenger(),
		nullptr));
	EXPECT_EQ((Args{"x", "-y", "-i", "-v", "-g?", "-p", Archive(), out + "/", "--", "a.txt"}),
		LastArgs());
	// The password is sent twice, a line each, and the command line shows just "-g?".
	EXPECT_EQ("pw\npw\n", fStandIn.LastCall().input);

	// From a later volume, arj reads the set from its first; the rest of a member that goes on
	// in the next volume is the same member.
	Arj()->SetPassword("");
	// Both files have to exist: starting from set.a01, the add-on turns to set.arj beside it.
	WriteFile(fDir / "set.arj", "`\xea");
	WriteFile(fDir / "set.a01", "`\xea");
	UseArchive(fDir / "set.a01");
	// The mark is off, yet "-v" is expected below, because an archive that is a later volume needs
	// the whole set.
	SetMark("Enable multiple volumes", false);
	fStandIn.Script(PrintLines({"Processing archive: " + (fDir / "set.arj"),
		"Extracting f1                         to " + out + "/f1            0%Continued on "
			"next volume, OK", "     1 file(s)", "Processing archive: " + (fDir / "set.a01"),
		"Extracting f1                         to " + out + "/f1    at position 49283"
			"          0% 100%OK", "     2 file(s)"}));
	ProgressRecorder volumes;
	EXPECT_EQ(RESULT_DONE, Arj()->Extract(&destination, &request, volumes.Messenger(),
		nullptr)) << Arj()->ErrorText();
	EXPECT_EQ((Args{"x", "-y", "-i", "-v", "-p", fDir / "set.arj", out + "/", "--", "a.txt"}),
		LastArgs());
	// f1 is printed once for each volume. The second line says "at position 49283", which marks it
	// as a continuation and adds no progress.
	EXPECT_EQ((Args{"f1"}), volumes.Texts());
}
