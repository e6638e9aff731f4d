// Extraction and test against the stand-in: argument lists, progress lines of both forms,
// status tables.
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>

#include <thread>

namespace {

class Z7ExtractTest : public Z7ContractTest {
protected:
	Z7ExtractTest()
	{
		MakeDirs(fDir / "out");
		fOut = RefFor(fDir / "out");
	}

	// Replaces the tool's script before each run, so one test can go through many cases. A null
	// request extracts the whole archive, and the final null means that nothing can cancel the
	// run.
	status_t Extract(const std::string& script, ProgressRecorder& progress,
		BMessage* request = nullptr)
	{
		fStandIn.Script("7za", script);
		return Z7()->Extract(&fOut, request, progress.Messenger(), nullptr);
	}

	// The add-on allocates the report and the caller frees it with delete[]. A report that was
	// never set comes back as "(null)", which tells it apart from an empty one. Without a recorder
	// from the caller, a local one takes the progress messages.
	status_t Test(const std::string& script, std::string* report = nullptr,
		ProgressRecorder* progress = nullptr)
	{
		fStandIn.Script("7za", script);
		ProgressRecorder own;
		char* text = nullptr;
		status_t result = Z7()->Test(text, (progress ? progress : &own)->Messenger(), nullptr);
		if (report != nullptr)
			*report = text ? text : "(null)";
		delete[] text;
		return result;
	}

	entry_ref fOut;
};

}	// namespace

TEST_F(Z7ExtractTest, NamesFollowTheArchiveExactlyAfterDoubleDash)
{
	ProgressRecorder progress;
	BMessage request = PathsMessage({"a b", "st*r?", "[x]", "back\\slash", "-n", "docs/",
		"na\xc3\xafve"});
	SetPassword("");
	EXPECT_EQ(RESULT_DONE, Extract("out Everything is Ok", progress, &request));
	EXPECT_EQ(fStandIn.ToolPath("7za"), LastTool());
	// "--" ends the switches, so the member "-n" is not read as one, and "-spd" turns wildcard
	// matching off, so "st*r?" and "[x]" mean only themselves. The folder "docs/" is passed
	// without its slash.
	EXPECT_EQ((Args{"x", "-o" + (fDir / "out"), "-aoa", "-bb1", "-bse1", "-spd", "--", Archive(),
		"a b",
		"st*r?", "[x]", "back\\slash", "-n", "docs", "na\xc3\xafve"}), LastArgs());
	// With an empty password nothing is written to the tool, not even a line end. The arguments
	// are gone after the run, so the next command does not begin with this one's.
	EXPECT_EQ("", fStandIn.LastCall().input);
	EXPECT_EQ(0, Z7()->fPipeMgr.CountArgs());
}

TEST_F(Z7ExtractTest, PasswordGoesToStandardInput)
{
	ProgressRecorder progress;
	SetPassword("s3cret $x");
	EXPECT_EQ(RESULT_DONE, Extract("out Everything is Ok", progress));
	// A command line can be read by other processes, so the password must be in none of the
	// arguments.
	for (const std::string& arg : LastArgs())
		EXPECT_EQ(std::string::npos, arg.find("s3cret")) << arg;
	// The blank and the dollar sign arrive unchanged, and the line end completes the line that the
	// tool reads.
	EXPECT_EQ("s3cret $x\n", fStandIn.LastCall().input);
}

TEST_F(Z7ExtractTest, ProgressLinesOfBothForms)
{
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(
		"out Extracting  docs/a.txt\n"
		"out Extracting  docs/b.txt     CRC Failed\n"
		"out Extracting  docs/\n"
		"out Extracting  after.txt\n"
		"out - new/plain.txt\n"
		"out - new/folder/\n"
		"out - new/na\xc3\xafve name\n"
		"out - deep/" + std::string(2000, 'n') + "\n", progress));
	std::vector<ProgressRecorder::Record> records = progress.Records();
	// Eight lines give seven messages: the folder line "- new/folder/" is dropped, while
	// "Extracting  docs/" in the older form is still reported. Texts are leaf names, so
	// "docs/a.txt" becomes "a.txt", but the older folder line keeps its slash.
	ASSERT_EQ(7u, records.size());
	// A name longer than one read is seen whole.
	const std::string longName(2000, 'n');
	const char* texts[] = {"a.txt", "b.txt", "docs/", "after.txt", "plain.txt",
		"na\xc3\xafve name", longName.c_str()};
	for (size_t i = 0; i < records.size(); i++) {
		EXPECT_EQ(texts[i], records[i].text) << i;
		EXPECT_FLOAT_EQ(1.0f, records[i].delta);
		// Only the second line ends in an error. It is split from the name, so the text is "b.txt"
		// and the error "CRC Failed"; the line after it starts without an error.
		EXPECT_EQ(i == 1 ? "CRC Failed" : "", records[i].error) << i;
	}
}

TEST_F(Z7ExtractTest, NoFilesToProcessSendsFilesNotFound)
{
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ARCHIVE_ERROR, Extract("out No files to process", progress));
	ASSERT_EQ(1u, progress.Records().size());
	// The complaint belongs to no member, so the message carries an error and no text field at
	// all, rather than an empty one.
	EXPECT_FALSE(progress.Records()[0].hasText);
	EXPECT_EQ("Files not found", progress.Records()[0].error);
}

TEST_F(Z7ExtractTest, ExtractStatusTable)
{
	// The line "Extracting archive:" marks the output of today's tool. Cases that begin with it
	// need "Everything is Ok" to succeed; the older form succeeds without any summary as long as
	// no error was seen.
	const std::string today = "out Extracting archive: my archive.7z\nout - a\n";
	// In the older form the later line decides: an error after "No files to process" gives
	// RESULT_ERRORS_FOUND, the reverse order RESULT_ARCHIVE_ERROR. In today's form exit code 2
	// outweighs "Everything is Ok", while exit code 1, a warning, does not. A password complaint
	// takes precedence over the data error in the same line.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"older, sound", "out Extracting  a\nout Everything is Ok", RESULT_DONE},
		{"older, no summary at all", "out Extracting  a", RESULT_DONE},
		{"older, error after no files",
			"out No files to process\nout Extracting  a     Data Error", RESULT_ERRORS_FOUND},
		{"older, no files after error",
			"out Extracting  a     Data Error\nout No files to process", RESULT_ARCHIVE_ERROR},
		{"today, sound", today + "out Everything is Ok", RESULT_DONE},
		{"today, no success line", today, RESULT_ERRORS_FOUND},
		{"today, damaged member", today
			+ "out Sub items Errors: 1\nerr ERROR: Data Error : big.bin\nexit 2",
			RESULT_ERRORS_FOUND},
		{"wrong password", today
			+ "err ERROR: Data Error in encrypted file. Wrong password? : a\nexit 2",
			RESULT_PASSWORD_ERROR},
		{"no password", "out Enter password (will not be echoed):\nerr Break signaled\nexit 255",
			RESULT_PASSWORD_ERROR},
		{"not an archive", "err Open ERROR: Cannot open the file as [7z] archive\nexit 2",
			RESULT_ARCHIVE_ERROR},
		{"fatal without text", today + "out Everything is Ok\nexit 2", RESULT_ERRORS_FOUND},
		{"warning", today + "out Everything is Ok\nerr WARNING: something\nexit 1",
			RESULT_DONE},
	};
	for (const Case& c : cases) {
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Extract(c.script, progress)) << c.what;
	}
}

TEST_F(Z7ExtractTest, FailedExtractionPutsTheUsersFilesBack)
{
	fStandIn.Script("7za", "outfile " + Fixture("listing-warnings.txt"));
	entry_ref archive = RefFor(Archive());
	// The archive is listed first, because the add-on has to know which files in the destination
	// are members before it can keep them aside.
	ASSERT_EQ(RESULT_DONE, Z7()->Open(&archive, nullptr));
	WriteFile(fDir / "out/plain.txt", "mine\n");
	WriteFile(fDir / "out/empty", "mine too\n");
	WriteFile(fDir / "out/not a member", "other\n");
	// The script itself overwrites both files, as a tool would that fails after it has begun to
	// write. "write" adds no line end, hence "broken" against "mine\n" below.
	const std::string spoil = "write " + (fDir / "out/plain.txt") + " broken\n"
		"write " + (fDir / "out/empty") + " broken\n";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		std::string plain;
	} cases[] = {
		{"damaged", spoil + "out - plain.txt\nerr ERROR: CRC Failed : plain.txt\nexit 2",
			RESULT_ERRORS_FOUND, "mine\n"},
		{"wrong password", spoil + "err ERROR: Wrong password? : plain.txt\nexit 2",
			RESULT_PASSWORD_ERROR, "mine\n"},
		{"sound", spoil + "out Everything is Ok", RESULT_DONE, "broken"},
	};
	for (const Case& c : cases) {
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Extract(c.script, progress)) << c.what;
		EXPECT_EQ(c.plain, ReadFile(fDir / "out/plain.txt")) << c.what;
		// The sound round leaves "broken" behind, so the file is set anew after each round;
		// otherwise a case added after it would start from the wrong content.
		WriteFile(fDir / "out/plain.txt", "mine\n");
	}
	// The last round was sound, so its output stays; files are put back only after a failure. The
	// file that is no member is untouched in all rounds.
	EXPECT_EQ("broken", ReadFile(fDir / "out/empty"));
	EXPECT_EQ("other\n", ReadFile(fDir / "out/not a member"));
	// Only the named member's file is kept aside and put back.
	WriteFile(fDir / "out/empty", "mine too\n");
	BMessage request = PathsMessage({"plain.txt"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(spoil + "exit 2", progress, &request));
	EXPECT_EQ("mine\n", ReadFile(fDir / "out/plain.txt"));
	// The script spoils this file too, but the request did not name it, so it was not kept aside
	// and stays spoilt even though the run failed.
	EXPECT_EQ("broken", ReadFile(fDir / "out/empty"));
}

TEST_F(Z7ExtractTest, ChecksBeforeAnyRun)
{
	ProgressRecorder progress;
	entry_ref missing = RefFor(fDir / "no such folder");
	EXPECT_EQ(RESULT_DEST_MISSING, Z7()->Extract(&missing, nullptr, progress.Messenger(),
		nullptr));
	// The "path" field holds a number instead of a string; the request is refused rather than
	// taken as one for the whole archive.
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Z7()->Extract(&fOut, &numbers, progress.Messenger(),
		nullptr));
	UseArchive(fDir / "none.7z");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Z7()->Extract(&fOut, nullptr, progress.Messenger(),
		nullptr));
	char* report = nullptr;
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Z7()->Test(report, progress.Messenger(), nullptr));
	// When the archive is missing the report pointer is left null, so there is nothing to free.
	EXPECT_EQ(nullptr, report);
	// Covers all four calls above: each was turned down before the tool was started.
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(Z7ExtractTest, WithoutMessengerTheToolRunsToItsEnd)
{
	// A pipe holds a limited amount, so the tool would block if either stream were left unread.
	// Both must be drained even though nobody receives progress.
	fStandIn.Script("7za", "outbulk 3000000\nerrbulk 3000000\nexit 2");
	entry_ref nowhere = RefFor(fDir / "no such folder");
	// Without a messenger the destination is not checked beforehand: the same missing folder that
	// gives RESULT_DEST_MISSING with one goes to the tool as it is. "-bse1" is absent too, as no
	// complaints have to be matched to member lines.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Z7()->Extract(&nowhere, nullptr, nullptr, nullptr));
	EXPECT_EQ((Args{"x", "-o" + (fDir / "no such folder"), "-aoa", "-bb1", "-spd", "--",
		Archive()}), LastArgs());
	fStandIn.Script("7za", "outbulk 3000000\nout Everything is Ok");
	EXPECT_EQ(RESULT_DONE, Z7()->Extract(&nowhere, nullptr, nullptr, nullptr));
}

TEST_F(Z7ExtractTest, CancelEndsTheTool)
{
	fStandIn.Script("7za", "out - a\nsleep 30000\nout - b");
	ProgressRecorder progress;
	// The flag is set before the run starts, so the long sleep in the script must not be waited
	// out.
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Z7()->Extract(&fOut, nullptr, progress.Messenger(), &cancel));
	// The tool has to be ended and also reaped, since a zombie would still count as a child.
	EXPECT_TRUE(ChildProcesses().empty());
	char* report = nullptr;
	EXPECT_EQ(RESULT_CANCELLED, Z7()->Test(report, progress.Messenger(), &cancel));
	// A cancelled test still hands over a report, which the caller has to free.
	EXPECT_NE(nullptr, report);
	delete[] report;
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(Z7ExtractTest, CancelIsSeenWhileTheToolIsSilent)
{
	// A member is reported once it is done: the folder line after it tells that "a" is.
	fStandIn.Script("7za", "out - a\nout - d/\nsleep 30000\nout - b\nout Everything is Ok");
	ProgressRecorder progress;
	volatile bool cancel = false;
	// The cancel comes once "a" is reported, while the tool is silent.
	std::thread canceller([&]() {
		while (progress.Texts().empty())
			std::this_thread::yield();
		cancel = true;
	});
	time_t started = time(nullptr);
	EXPECT_EQ(RESULT_CANCELLED, Z7()->Extract(&fOut, nullptr, progress.Messenger(), &cancel));
	canceller.join();
	// The bound leaves room for a slow machine, yet fails if the cancel is noticed only when the
	// tool speaks again.
	EXPECT_LT(time(nullptr) - started, 20);
	// "b" is printed after the sleep and so never appears; the folder line gives no message.
	EXPECT_EQ((Args{"a"}), progress.Texts());
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(Z7ExtractTest, TestRunAndItsMemberLines)
{
	ProgressRecorder progress;
	std::string report;
	EXPECT_EQ(RESULT_DONE, Test(
		"out Processing archive: my archive.7z\n"
		"out Testing     docs/a.txt\n"
		"out Testing     docs/two  blanks   \n"
		"out T new/b.txt\n"
		"out T new/folder/\n"
		"out Everything is Ok", &report, &progress));
	EXPECT_EQ((Args{"t", "-bd", "-bb1", "--", Archive()}), LastArgs());
	// Blanks at the end of a name are trimmed and those inside it kept, so "docs/two  blanks   "
	// is reported as "two  blanks". The folder gives no message.
	EXPECT_EQ((Args{"a.txt", "two  blanks", "b.txt"}), progress.Texts());
	// The report, unlike the progress texts, keeps the lines as printed: full paths, trailing
	// blanks and the folder line.
	EXPECT_EQ("Processing archive: my archive.7z\nTesting     docs/a.txt\n"
		"Testing     docs/two  blanks   \nT new/b.txt\nT new/folder/\nEverything is Ok\n",
		report);
}

TEST_F(Z7ExtractTest, TestStatusTable)
{
	const std::string today = "out Testing archive: my archive.7z\nout T a\n";
	// In the older form errors count only after "Processing archive:", so "CRC Failed" below a
	// mere banner still gives RESULT_DONE, while the same error after that line outweighs
	// "Everything is Ok". "No files to process" is no failure here, unlike in extraction. Today's
	// form needs its success line.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"older, sound", "out Processing archive: a\nout Testing     a\nout Everything is Ok",
			RESULT_DONE},
		{"older, error line", "out Processing archive: a\nout CRC Failed a\n"
			"out Everything is Ok", RESULT_ERRORS_FOUND},
		{"older, no files", "out Processing archive: a\nout No files to process\n"
			"out Everything is Ok", RESULT_DONE},
		{"older, nothing in the archive stretch", "out banner\nout CRC Failed", RESULT_DONE},
		{"today, sound", today + "out Everything is Ok", RESULT_DONE},
		{"today, damaged", today + "out Sub items Errors: 1\nerr ERROR: CRC Failed : a\nexit 2",
			RESULT_ERRORS_FOUND},
		{"today, no success line", today, RESULT_ERRORS_FOUND},
		{"wrong password", today
			+ "err ERROR: Data Error in encrypted file. Wrong password? : a\nexit 2",
			RESULT_PASSWORD_ERROR},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, Test(c.script)) << c.what;
}

TEST_F(Z7ExtractTest, TestReportCarriesTheErrorStream)
{
	std::string report;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Test("out Testing archive: my archive.7z\nout T big.bin\n"
		"out Sub items Errors: 1\nerr ERROR: CRC Failed : big.bin\nexit 2", &report));
	// Both streams end up in the one report: the member line came from standard output, the
	// complaint from standard error.
	EXPECT_NE(std::string::npos, report.find("T big.bin\n")) << report;
	EXPECT_NE(std::string::npos, report.find("ERROR: CRC Failed : big.bin")) << report;
}

TEST_F(Z7ExtractTest, ComplaintsAmongTheMemberLinesGoToTheirMembers)
{
	// What 7za prints with "-bse1": its error stream among the member lines.
	const std::string opened = "out Extracting archive: my archive.7z\nout --\n"
		"out Path = my archive.7z\nout Type = 7z\nout \n";
	const std::string out = fDir / "out";
	// Each case lists the messages expected in order, one for each member however many lines name
	// it. A complaint after a member's line changes that member's message, so the message cannot
	// be sent until a later line shows that the member is done. Two complaints are joined by "; ".
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		std::vector<std::pair<std::string, std::string>> messages;	// text, error
	} cases[] = {
		{"one damaged member", opened + "out - f1.bin\nout - f2.bin\n"
			"out ERROR: CRC Failed : f2.bin\nout - dir/\nout - dir/f3.bin\nout \n"
			"out Sub items Errors: 1\nexit 2", RESULT_ERRORS_FOUND,
			{{"f1.bin", ""}, {"f2.bin", "CRC Failed"}, {"f3.bin", ""}}},
		{"a skipped member has no line of its own", opened
			+ "out ERROR: Data Error : sub/f2.bin\nout \nout Sub items Errors: 1\nexit 2",
			RESULT_ERRORS_FOUND, {{"f2.bin", "Data Error"}}},
		// The output path names the member too; both complaints are its.
		{"two complaints for one member", opened + "out - f1.bin\n"
			"out ERROR: Cannot delete output folder : errno=39 : Directory not empty : "
			+ out + "/f2.bin\nout ERROR: CRC Failed : f2.bin\nout - f3.bin\n"
			"out Sub items Errors: 2\nexit 2", RESULT_ERRORS_FOUND,
			{{"f1.bin", ""}, {"f2.bin", "Cannot delete output folder : errno=39 : "
				"Directory not empty; CRC Failed"}, {"f3.bin", ""}}},
		{"a name holding the separator", opened + "out - a : b\n"
			"out ERROR: CRC Failed : a : b\nexit 2", RESULT_ERRORS_FOUND,
			{{"a : b", "CRC Failed"}}},
		{"wrong password", opened + "out T f1.bin\n"
			"out ERROR: Data Error in encrypted file. Wrong password? : f1.bin\n"
			"out - f1.bin\nout \nout Sub items Errors: 1\nexit 2", RESULT_PASSWORD_ERROR,
			{{"f1.bin", "Data Error in encrypted file. Wrong password?"}}},
		{"names encrypted, wrong password", "out Extracting archive: my archive.7z\n"
			"out ERROR: my archive.7z\nout Cannot open encrypted archive. Wrong password?\n"
			"out \nout ERRORS:\nout Headers Error\nout \nout Can't open as archive: 1\nexit 2",
			RESULT_PASSWORD_ERROR, {}},
		{"no password", opened + "out Enter password (will not be echoed):\n"
			"out Break signaled\nexit 255", RESULT_PASSWORD_ERROR, {}},
		{"not an archive", "out Extracting archive: my archive.7z\nout ERROR: my archive.7z\n"
			"out my archive.7z\nout Open ERROR: Cannot open the file as [7z] archive\nout \n"
			"out ERRORS:\nout Is not archive\nexit 2", RESULT_ARCHIVE_ERROR, {}},
		// Warnings among the header's properties are kept, and fail nothing.
		{"warnings in the header", "out Extracting archive: my archive.7z\nout --\n"
			"out Path = my archive.7z\nout WARNINGS:\nout There are data after the end\n"
			"out Physical Size = 209\nout \nout - a\nout Everything is Ok\nexit 1",
			RESULT_DONE, {{"a", ""}}},
	};
	// "a : b" shows that a complaint is matched to the known member: cutting "CRC Failed : a : b"
	// at its last separator would blame "b". Cases that fail before any member expect an empty
	// list, so their complaints must not turn into messages.
	for (const Case& c : cases) {
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Extract(c.script, progress)) << c.what;
		std::vector<std::pair<std::string, std::string>> got;
		for (const ProgressRecorder::Record& record : progress.Records()) {
			EXPECT_FLOAT_EQ(1.0f, record.delta) << c.what;
			got.emplace_back(record.text, record.error);
		}
		EXPECT_EQ(c.messages, got) << c.what;
	}
	// The complaints reach the error text as they stand.
	ProgressRecorder progress;
	// The first case is run again because the error text now belongs to the last case of the
	// table.
	Extract(cases[0].script, progress);
	EXPECT_NE(nullptr, strstr(Z7()->ErrorText(), "ERROR: CRC Failed : f2.bin"))
		<< Z7()->ErrorText();
}

TEST_F(Z7ExtractTest, AnEmptyArchiveExtractsToNothing)
{
	// What today's 7za says for an archive without members, whole or asked for one.
	const std::string empty = "out Extracting archive: my archive.7z\nout --\n"
		"out Path = my archive.7z\nout Blocks = 0\nout \nout \nout No files to process\n"
		"out Everything is Ok\nout \nout Files: 0";
	ProgressRecorder progress;
	// "No files to process" together with "Everything is Ok" is a success when the whole archive
	// was asked for, and no message is sent.
	EXPECT_EQ(RESULT_DONE, Extract(empty, progress));
	EXPECT_TRUE(progress.Records().empty());
	ProgressRecorder named;
	BMessage request = PathsMessage({"a"});
	// The same output is a failure once a member was named, since that member was not found; the
	// request, not the tool's words, makes the difference.
	EXPECT_EQ(RESULT_ARCHIVE_ERROR, Extract(empty, named, &request));
	ASSERT_EQ(1u, named.Records().size());
	EXPECT_EQ("Files not found", named.Records()[0].error);
}
