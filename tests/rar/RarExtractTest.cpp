// Extraction and test against the stand-in: argument lists, progress lines, status tables.
#include "RarTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <unistd.h>

namespace {

// Gives each test an existing destination folder. Its entry_ref goes to Extract, while Out() is
// the same folder as the tool is told it, with a trailing slash.
class RarExtractTest : public RarContractTest {
protected:
	RarExtractTest()
	{
		MakeDirs(fDir / "out");
		fOut = RefFor(fDir / "out");
	}

	std::string Out() const { return fDir / "out/"; }

	entry_ref fOut;
};

}	// namespace

TEST_F(RarExtractTest, ArgumentLists)
{
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Rar()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(fStandIn.ToolPath("unrar"), LastTool());
	EXPECT_EQ((Args{"x", "-idp", "-c-", "-o+", "-p-", "--", Archive(), Out()}), LastArgs());
	// The arguments of a finished run must be gone from the pipe manager, or the next run would
	// start with them in front of its own.
	EXPECT_EQ(0, Rar()->fPipeMgr.CountArgs());

	// Names as they are (unrar has no escape), in a list file, so that none is read as a
	// switch, a list file or the destination; a folder without its "/" (with it unrar would
	// extract everything); a name ending in a blank (a list file drops it) after "--".
	BMessage request = PathsMessage({"a b", "[x]", "-n", "@at", "sub/", "trail "});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->Extract(&fOut, &request, progress.Messenger(),
		nullptr)) << "the stand-in extracted none of them";
	Args args = LastArgs();
	// The command and four switches make 5, -scfl and -- 7, the archive 8, then list file, odd
	// name and destination 11. Another count stops here, before args[8] is used.
	ASSERT_EQ(11u, args.size());
	std::string list = args[8];
	std::string listFolder = std::string("@") + Rar()->TempDirectoryPath() + "/rar-names-";
	EXPECT_EQ(0u, list.find(listFolder)) << list;
	// The end of the list file's name is not known beforehand, so a fixed word replaces it once
	// its start is checked.
	args[8] = "@LIST";
	EXPECT_EQ((Args{"x", "-idp", "-c-", "-o+", "-p-", "-scfl", "--", Archive(), "@LIST",
		"trail ", Out()}), args);
	EXPECT_FALSE(Exists(list.substr(1))) << "the list goes with the run";

	// marked is the state the item is set to, so the last row switches an option off. Freshening
	// stands here twice because -f is expected only with a messenger; without one plain -o+
	// remains.
	struct Case {
		const char* label;
		bool marked;
		Args switches;		// after "-c-", before the password
		bool withMessenger;
	} cases[] = {
		{"Never overwrite existing files", true, {"-o-"}, true},
		{"Update files, create if needed", true, {"-u", "-o+"}, true},
		{"Freshen existing files, create none", true, {"-f", "-o+"}, true},
		{"Freshen existing files, create none", true, {"-o+"}, false},
		{"Keep broken extracted files", true, {"-o+", "-kb"}, true},
		{"Process attributes", false, {"-o+", "-ee"}, true},
	};
	for (const Case& c : cases) {
		// A newly loaded add-on starts without the marks of earlier cases, which would otherwise
		// add their switches to the later ones.
		LoadedAddon fresh("fmt_rar");
		get_ref_for_path(Archive().c_str(), &fresh->fArchiveRef);
		fresh->fArchivePath.SetTo(Archive().c_str());
		BMenuItem* item = fresh->fSettingsMenu->FindItem(c.label);
		ASSERT_NE(nullptr, item);
		item->SetMarked(c.marked);
		EXPECT_EQ(RESULT_DONE, fresh->Extract(&fOut, nullptr,
			c.withMessenger ? progress.Messenger() : nullptr, nullptr));
		Args expected = {"x", "-idp", "-c-"};
		expected.insert(expected.end(), c.switches.begin(), c.switches.end());
		for (const char* rest : {"-p-", "--"})
			expected.push_back(rest);
		expected.push_back(Archive());
		expected.push_back(Out());
		EXPECT_EQ(expected, LastArgs()) << c.label << c.withMessenger;
	}
}

// A set password turns -p- into a bare -p, which makes unrar ask for it. The text itself is
// expected only on standard input, written twice, one line each, for extracting and testing alike.
TEST_F(RarExtractTest, PasswordOnStandardInput)
{
	Rar()->SetPassword("Open $esame");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Rar()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"x", "-idp", "-c-", "-o+", "-p", "--", Archive(), Out()}), LastArgs());
	EXPECT_EQ("Open $esame\nOpen $esame\n", fStandIn.LastCall().input);
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Rar()->Test(report, progress.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{"t", "-p", "-idp", Archive()}), LastArgs());
	EXPECT_EQ("Open $esame\nOpen $esame\n", fStandIn.LastCall().input);
}

TEST_F(RarExtractTest, ProgressTextsWithoutThePadding)
{
	// Only lines with more than one blank after Extracting count as members, so the archive's line
	// and the last path give no text. OK.txt checks that just the status after the padding is cut
	// off, not an OK in a name.
	fStandIn.Script("unrar",
		"out \nout UNRAR 6.21 freeware      Copyright (c) 1993-2023 Alexander Roshal\nout \n"
		"out Extracting from my archive.rar\nout \n"
		"out Extracting  /o/a b.txt                                              OK \n"
		"out Creating    /o/sub                                                  OK\n"
		"out Extracting  /o/sub/OK.txt                                           OK \n"
		"out Extracting  /o/sub/na\xc3\xafve                                          OK \n"
		"out Extracting  /o/--------                                             OK \n"
		"out Extracting /o/one blank\n"
		"out All OK");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Rar()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"a b.txt", "OK.txt", "na\xc3\xafve", "--------"}), progress.Texts());
	for (const ProgressRecorder::Record& record : progress.Records())
		EXPECT_FLOAT_EQ(1.0f, record.delta);
}

TEST_F(RarExtractTest, ExtractionStatuses)
{
	// One member line that ends in OK, so a row built on it can fail only through what is added to
	// it.
	const std::string kGood = "out Extracting  /o/a                    OK \n";
	// The prompt comes on standard error yet is no complaint, while other text there turns a good
	// run into errors. Exit status 11 alone means a wrong password; the older wording must do so
	// without an exit line. A member line left without OK is an error by itself.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"sound", kGood + "out All OK", RESULT_DONE},
		{"the password prompt", kGood + "errraw \\nEnter password (will not be echoed): ",
			RESULT_DONE},
		{"older unrar's wrong password", "err \nerr Encrypted file:  CRC failed in x.txt (password "
			"incorrect ?)", RESULT_PASSWORD_ERROR},
		{"today's wrong password", "out Total errors: 1\nerrraw \\nIncorrect password for x.txt"
			"\nexit 11", RESULT_PASSWORD_ERROR},
		{"wrong password by exit status alone", "exit 11", RESULT_PASSWORD_ERROR},
		{"checksum error", "out Extracting  /o/big.bin             \nout Total errors: 1\n"
			"errraw \\nbig.bin              - checksum error\nexit 3", RESULT_ERRORS_FOUND},
		{"a member line without OK alone", "out Extracting  /o/big.bin             ",
			RESULT_ERRORS_FOUND},
		{"nothing matched", "out No files to extract\nexit 10", RESULT_ERRORS_FOUND},
		{"a complaint on standard error", kGood + "err Cannot create /o/a", RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unrar", c.script);
		for (bool withMessenger : {true, false}) {
			ProgressRecorder progress;
			EXPECT_EQ(c.expected, Rar()->Extract(&fOut, nullptr,
				withMessenger ? progress.Messenger() : nullptr, nullptr))
				<< c.what << withMessenger;
		}
	}
}

TEST_F(RarExtractTest, ANameThatMatchedNothingIsAFailure)
{
	// unrar says nothing of it, and exits with 0, when another name matched.
	fStandIn.Script("unrar", "out Extracting  " + Out() + "a b                 OK \n"
		"out Creating    " + Out() + "empty                      OK\n"
		"out Extracting  " + Out() + "sub/x                      OK \n"
		"out Extracting  " + Out() + "trail                      OK \nout All OK");
	ProgressRecorder progress;
	// Each name is sought among the paths printed below Out(): "empty/" is met by its Creating
	// line, "sub" by the member sub/x, and "trail " by a line whose padding hides the blank. Only
	// "gone" has no line.
	BMessage request = PathsMessage({"a b", "empty/", "sub", "trail ", "gone"});
	Rar()->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->Extract(&fOut, &request, progress.Messenger(),
		nullptr));
	EXPECT_STREQ("No member matched gone\n", Rar()->ErrorText());
	EXPECT_EQ((Args{"a b", "x", "trail"}), progress.Texts());
	BMessage found = PathsMessage({"a b", "sub"});
	EXPECT_EQ(RESULT_DONE, Rar()->Extract(&fOut, &found, progress.Messenger(), nullptr));
}

// Each wrong input must be turned down with its own result before a tool is started; the empty
// call record at the end proves it for all four calls.
TEST_F(RarExtractTest, ChecksBeforeAnyRun)
{
	ProgressRecorder progress;
	WriteFile(fDir / "plain", "x");
	entry_ref plain = RefFor(fDir / "plain");
	BMessage numbers;
	numbers.AddInt32("path", 3);
	EXPECT_EQ(RESULT_DEST_MISSING, Rar()->Extract(&plain, nullptr, progress.Messenger(),
		nullptr));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Rar()->Extract(&fOut, &numbers, progress.Messenger(),
		nullptr));
	PointAt(fDir / "gone.rar");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Rar()->Extract(&fOut, nullptr, progress.Messenger(),
		nullptr));
	// Starts as something other than null, so that the check below sees Test itself clear it.
	char* report = (char*)"untouched";
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Rar()->Test(report, progress.Messenger(), nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(RarExtractTest, TestReportsEveryLineAndTheErrors)
{
	// Of these three member lines "docs/" gives no progress because of its slash, while "sub",
	// printed without one, counts as a member: no listing read here calls it a folder.
	const std::string kLines =
		"out \nout UNRAR 6.21 freeware      Copyright (c) 1993-2023 Alexander Roshal\nout \n"
		"out \nout Testing archive /x/my archive.rar\nout \n"
		"out Testing     docs/a b.txt                                           OK \n"
		"out Testing     docs/                                                  OK \n"
		"out Testing     sub                                                    OK\n";
	// The report has to close with reportEnd, and standard error comes after all of standard
	// output. Unlike in Extract, a member line without OK does not fail the run by itself, as the
	// testlink row shows.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		std::vector<std::string> progress;
		std::string reportEnd;
	} cases[] = {
		{"sound", kLines + "out All OK", RESULT_DONE, {"a b.txt", "sub"}, "All OK\n"},
		{"a line without OK", kLines + "out Testing     big.bin          \nout Total errors: 1\n"
			"errraw \\nbig.bin              - checksum error\nexit 3", RESULT_ERRORS_FOUND,
			{"a b.txt", "sub", "big.bin"}, "Total errors: 1\n\nbig.bin              - checksum "
			"error\n"},
		{"a link of a RAR 4 archive, tested without a status", kLines
			+ "out Testing     testlink                \nout Testing     b    OK \nout All OK",
			RESULT_DONE, {"a b.txt", "sub", "testlink", "b"}, "All OK\n"},
		{"error text alone", kLines + "out All OK\nerr something went wrong",
			RESULT_ERRORS_FOUND, {"a b.txt", "sub"}, "All OK\n\nsomething went wrong\n"},
		{"wrong password", kLines + "out Total errors: 2\nerrraw \\nIncorrect password for "
			"a b.txt\nexit 11", RESULT_PASSWORD_ERROR, {"a b.txt", "sub"},
			"\nIncorrect password for a b.txt\n"},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unrar", c.script);
		ProgressRecorder progress;
		char* report = nullptr;
		EXPECT_EQ(c.expected, Rar()->Test(report, progress.Messenger(), nullptr)) << c.what;
		EXPECT_EQ((Args{"t", "-p-", "-idp", Archive()}), LastArgs());
		EXPECT_EQ(c.progress, progress.Texts()) << c.what;
		ASSERT_NE(nullptr, report) << c.what;
		std::string text(report);
		delete[] report;
		EXPECT_EQ(0u, text.find("\nUNRAR 6.21 freeware")) << text;
		// The last match must begin its own length before the end: "All OK" and its newline are 7
		// characters, so it has to stand at size minus 7.
		EXPECT_EQ(text.size() - c.reportEnd.size(), text.rfind(c.reportEnd)) << c.what << text;
	}
}

TEST_F(RarExtractTest, ATestedFolderGivesNoProgress)
{
	// Today's unrar prints a folder's name without "/": the listing tells it is one.
	fStandIn.Script("unrar", "outfile " + Fixture("listing-one-line.txt"));
	// Open runs the tool too, so the listing script must be set before it and replaced after it.
	// Only the listing tells the add-on that dir is a folder.
	Rar()->Open(&Rar()->fArchiveRef, nullptr);
	fStandIn.Script("unrar", "out \nout \nout \nout \nout \n"
		"out Testing     dir                                                    OK\n"
		"out Testing     plain.txt                                              OK \n");
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Rar()->Test(report, progress.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{"plain.txt"}), progress.Texts());
}

TEST_F(RarExtractTest, CancelEndsTheToolAtOnce)
{
	fStandIn.Script("unrar", "outbulk 3000000\nsleep 20000");
	// Set before the run starts, so Extract has to act on it while the tool is still busy, instead
	// of waiting for its end.
	volatile bool cancel = true;
	ProgressRecorder progress;
	time_t start = time(nullptr);
	EXPECT_EQ(RESULT_CANCELLED, Rar()->Extract(&fOut, nullptr, progress.Messenger(), &cancel));
	EXPECT_LT(time(nullptr) - start, 10);
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(RarExtractTest, MembersCarriedIntoTheNextVolume)
{
	// As unrar prints them: no status where the member goes on, the next volume named, "..."
	// and the name again, the status where it ends.
	const std::string kAcross =
		"out \nout Extracting from set.part1.rar\nout \n"
		"out Creating    /o/vols                                                    OK\n"
		"out Extracting  /o/vols/big.txt                                          \n"
		"out \nout Extracting from set.part2.rar\nout \n"
		"out ...         vols/big.txt                                             \n"
		"out \nout Extracting from set.part3.rar\nout \n"
		"out ...         vols/big.txt                                             OK \n"
		"out Extracting  /o/vols/small.txt                                        OK \n";
	// In the whole set big.txt is named three times but sent once, and the OK on its last line
	// settles it. In the second row that OK never comes and unrar exits with 3, so the run fails.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		Args progress;
	} cases[] = {
		{"a whole set", kAcross + "out All OK", RESULT_DONE, {"big.txt", "small.txt"}},
		{"a volume missing", "out \nout Extracting from set.part1.rar\nout \n"
			"out Extracting  /o/vols/big.txt                                          \n"
			"out \nout Extracting from set.part2.rar\nout \n"
			"out ...         vols/big.txt                                             \n"
			"out Total errors: 1\nerrraw \\nCannot find volume /x/set.part3.rar\nexit 3",
			RESULT_ERRORS_FOUND, {"big.txt"}},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unrar", c.script);
		ProgressRecorder progress;
		// Cleared for each case, so that after the loop the error text is that of the last row
		// alone; the check there relies on the missing volume being last.
		Rar()->ClearErrorText();
		EXPECT_EQ(c.expected, Rar()->Extract(&fOut, nullptr, progress.Messenger(), nullptr))
			<< c.what << Rar()->ErrorText();
		EXPECT_EQ(c.progress, progress.Texts()) << c.what;
	}
	EXPECT_NE(nullptr, strstr(Rar()->ErrorText(), "Cannot find volume /x/set.part3.rar"));

	// The test reads them alike.
	fStandIn.Script("unrar", "out \nout \nout \nout \nout Testing archive set.part1.rar\nout \n"
		"out Testing     vols/big.txt                                             \nout \n"
		"out Testing archive set.part2.rar\nout \n"
		"out ...         vols/big.txt                                             OK \n"
		"out Testing     vols/small.txt                                           OK \nout All OK");
	// The first line for big.txt has no status and its OK comes with the "..." line, which again
	// makes one member and one text.
	ProgressRecorder tested;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Rar()->Test(report, tested.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{"big.txt", "small.txt"}), tested.Texts());
}

TEST_F(RarExtractTest, ASetIsExtractedAndTestedFromItsFirstVolume)
{
	for (const char* leaf : {"set.part1.rar", "set.part2.rar"})
		WriteFile(fDir / leaf, "Rar!\x1a\x07\x01");
	// The add-on is aimed at the second volume, yet both argument lists must name the first: only
	// a run begun there covers the whole set.
	PointAt(fDir / "set.part2.rar");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Rar()->Extract(&fOut, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"x", "-idp", "-c-", "-o+", "-p-", "--", fDir / "set.part1.rar", Out()}),
		LastArgs());
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Rar()->Test(report, progress.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{"t", "-p-", "-idp", fDir / "set.part1.rar"}), LastArgs());
}

TEST_F(RarExtractTest, EveryMemberOfAFolderAskedForIsAskedForAsTheFolder)
{
	// unrar matches each member against every name it is given: thousands of names cost
	// minutes, their folder a moment. Folder names ending in a blank stay on the command line,
	// where the arguments show what unrar was asked for.
	WriteFile(fDir / "listing", OneLineListing(
		" -rw-r--r--         1         1 100%  2024-03-05 14:07  11111111  d /a \n"
		" -rw-r--r--         1         1 100%  2024-03-05 14:07  11111111  d /b \n"
		" -rw-r--r--         1         1 100%  2024-03-05 14:07  11111111  d /e /c \n"
		" drwxr-xr-x         0         0   0%  2024-03-05 14:07  00000000  d /e \n"
		" -rw-r--r--         1         1 100%  2024-03-05 14:07  11111111  top \n"
		" -rw-r--r--         1         1 100%  2024-03-05 14:07  11111111  other \n"));
	// Open reads this listing, and the folding of names below rests on it: a folder can stand for
	// its members only when the add-on knows them all.
	fStandIn.Script("unrar", "outfile " + fDir / "listing");
	ASSERT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	fStandIn.Script("unrar", "");
	// The first row asks for all three files below "d ", so the folder replaces them. In the next
	// two "d /b " is missing, so only "d /e /c ", alone in its folder, is folded, and the
	// request's order is kept. Asking for everything leaves no names, which means the whole
	// archive. A name not in the listing stays among the arguments.
	struct Case {
		Args request;
		Args asked;		// after the archive, before the destination
	} cases[] = {
		{{"d /a ", "d /b ", "d /e /c ", "top "}, {"d ", "top "}},
		{{"d /e /c ", "d /a "}, {"d /e ", "d /a "}},
		{{"d /a ", "d /e /c "}, {"d /a ", "d /e "}},
		{{"d /a ", "d /b ", "d /e /c ", "d /e /", "top ", "other "}, {}},
		{{"d /a ", "d /b ", "d /e /c ", "top ", "other ", "not listed "},
			{"d ", "top ", "other ", "not listed "}},
	};
	for (const Case& c : cases) {
		BMessage request = PathsMessage(c.request);
		Rar()->Extract(&fOut, &request, nullptr, nullptr);
		Args args = LastArgs();
		Args asked;
		// The names lie between the archive and the destination, which is last. When these two are
		// neighbours the range is empty, as the fourth row expects.
		for (size_t i = 0; i + 1 < args.size(); i++)
			if (args[i] == Archive())
				asked.assign(args.begin() + i + 1, args.end() - 1);
		EXPECT_EQ(c.asked, asked) << c.request.size();
	}
}
