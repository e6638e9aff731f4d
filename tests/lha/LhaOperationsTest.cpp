// Extraction, test, adding and deleting against the stand-in lha. The stand-in answers every
// run of one test with the same script, so a script holds what the operation's own run prints
// (progress lines, before the listing's dashes) and the listing the add-on reads before it.
#include "LhaTestSupport.h"

#include "ArchiverAddon.h"

#include <PipeMgr.h>

#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Listing prints this row both before and after the members. Whatever a script prints outside the
// pair, such as progress lines, is therefore not read as a member.
const char* const kDashes =
	"out ---------- ----------- ------- ------- ------ ---------- ------------ -------------\n";
// "hello\n" has the CRC 5a34.
const char* const kHello = "hello\\n";

std::string Listing(const std::vector<std::string>& lines)
{
	std::string text = kDashes;
	for (const std::string& line : lines)
		text += "out " + line + "\n";
	return text + kDashes;
}

// The size fills both the packed and the original column, as suits 100.0%. The defaults describe
// kHello, six bytes with the CRC 5a34, so a member written with that data passes the check.
// Folders are given as a name ending in "/" with "0000" and "0".
std::string Member(const std::string& name, const char* crc = "5a34", const char* size = "6")
{
	return std::string("[generic]  ") + size + "  " + size + " 100.0% -lh0- " + crc
		+ " Mar 05  2024 " + name;
}

class LhaOperationsTest : public LhaContractTest {
protected:
	explicit LhaOperationsTest(const std::vector<std::string>& tools = {"lha"})
		: LhaContractTest(tools)
	{
		// The destination has to exist before an extraction: a missing one ends in
		// RESULT_DEST_MISSING before the tool's output matters.
		MakeDirs(fDir / "out");
	}

	std::string Out() const { return fDir / "out"; }

	// A null request asks for the whole archive. No cancel flag is passed, so tests of cancelling
	// call the add-on's own Extract.
	status_t Extract(BMessage* request, ProgressRecorder* progress = nullptr)
	{
		entry_ref destination = RefFor(Out());
		return Lha()->Extract(&destination, request,
			progress != nullptr ? progress->Messenger() : nullptr, nullptr);
	}

	// The calls that were not the add-on's question of which lha this is.
	std::vector<StandInCall> WorkingCalls() const
	{
		std::vector<StandInCall> calls;
		// The first argument is the tool's path, so a call with nothing more has no switch and is
		// the question. Callers can rely on at(1) being the switch of every call returned here.
		for (const StandInCall& call : fStandIn.Calls())
			if (call.args.size() > 1)
				calls.push_back(call);
		return calls;
	}
};

// lhasa installed beside lha: lhasa reads, lha (jlha) writes.
class LhaReaderTest : public LhaOperationsTest {
protected:
	LhaReaderTest() : LhaOperationsTest({"lha", "lhasa"}) {}
};

}	// namespace

TEST_F(LhaOperationsTest, ExtractPassesTheDestinationInItsSwitchAndNamesVerbatim)
{
	// jlha matches names literally: neither wildcards nor a leading "-" need an escape.
	std::vector<std::string> names = {"st*r", "-dash", "a b", "[x]", "back\\slash", "$HOME"};
	// All six names are listed, but only two are requested, so the arguments checked below also
	// show that unrequested members are left out.
	std::vector<std::string> lines;
	std::string script;
	for (const std::string& name : names)
		lines.push_back(Member(name));
	// The files must really appear in the destination with the listed data. The tool's "Melted"
	// lines alone would not make the extraction succeed.
	for (const char* name : {"st*r", "-dash"})
		script += "write " + Out() + "/" + name + " " + kHello + "\n";
	script += "out " + Out() + "/st*r\\t- Melted   :  o\n";
	script += "out " + Out() + "/-dash\\t- Melted   :  o\n";
	fStandIn.Script("lha", script + Listing(lines));
	BMessage request = PathsMessage({"st*r", "-dash"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Extract(&request, &progress)) << Lha()->ErrorText();
	EXPECT_EQ((Args{"-xfw=" + Out(), Archive(), "st*r", "-dash"}), LastArgs());
	EXPECT_EQ((Args{"st*r", "-dash"}), progress.Texts());
	// Arguments left in the pipe would be carried into the next command.
	EXPECT_EQ(0, Lha()->fPipeMgr.CountArgs());
}

TEST_F(LhaOperationsTest, ExtractProgressFromBothProgramsLines)
{
	MakeDirs(Out() + "/dir");
	std::string script = "write " + Out() + "/dir/a.txt " + kHello + "\n"
		"write " + Out() + "/b " + kHello + "\n"
		// lhasa: one line rewritten with carriage returns, ended by "- Melted".
		"outraw \\x0d" + Out() + "/dir/a.txt\\t- Melting  :  .\\x0d" + Out()
			+ "/dir/a.txt\\t- Melting  :  o\\x0d" + Out() + "/dir/a.txt\\t- Melted  \\n\n"
		// jlha: "- Melted" alone.
		"out " + Out() + "/b\\t- Melted   :  o\n"
		"out no marker here\n"
		"out - Melting  : at the start\n";
	fStandIn.Script("lha", script + Listing({Member("dir/a.txt"), Member("b")}));
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Extract(nullptr, &progress)) << Lha()->ErrorText();
	EXPECT_EQ((Args{"-xfw=" + Out(), Archive()}), LastArgs());
	// One text for each finished member, cut to its last path component: the three rewritten
	// pieces for dir/a.txt give a single "a.txt", since "Melting" does not count. A line without
	// the marker, or with nothing before it, gives no text.
	EXPECT_EQ((Args{"a.txt", "b"}), progress.Texts());
}

TEST_F(LhaOperationsTest, ExtractFailuresAreReported)
{
	// The output of a sound extraction. The failing rows that start with it add one line, so that
	// line alone must turn the result.
	std::string written = "write " + Out() + "/a " + kHello + "\nout " + Out()
		+ "/a\\t- Melted   :  o\n";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"sound", written, RESULT_DONE},
		{"lhasa failure", written + "out \\x0d" + Out() + "/a\\t- Failure  \n", RESULT_ERRORS_FOUND},
		{"lhasa CRC error", written + "out " + Out() + "/a\\t- CRC error  \n", RESULT_ERRORS_FOUND},
		{"jlha SEVERE", written + "err SEVERE: BitDataBrokenException\n", RESULT_ERRORS_FOUND},
		{"exit status", written + "exit 1\n", RESULT_ERRORS_FOUND},
		// jlha says nothing of a damaged member: its data does not match the listed CRC.
		{"damaged data", "write " + Out() + "/a other\nout " + Out() + "/a\\t- Melted   :  o\n",
			RESULT_ERRORS_FOUND},
		// A member the tool never wrote.
		{"silent", "", RESULT_ERRORS_FOUND},
	};
	// The test does not clear the destination between rows, so their order can matter: a file
	// written by one row may still stand there in the next.
	for (const Case& c : cases) {
		fStandIn.Script("lha", c.script + Listing({Member("a")}));
		Lha()->ClearErrorText();
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, Extract(nullptr, &progress)) << c.what << Lha()->ErrorText();
		// Without a messenger the same failures count.
		Lha()->ClearErrorText();
		EXPECT_EQ(c.expected, Extract(nullptr)) << c.what << Lha()->ErrorText();
	}
}

TEST_F(LhaOperationsTest, ExtractRequestChecks)
{
	// The field has the right name but holds a number. It must be refused, not taken for a missing
	// request, which would extract the whole archive.
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Extract(&numbers));
	// A name that is no member is not passed: it is reported.
	fStandIn.Script("lha", Listing({Member("a")}));
	BMessage missing = PathsMessage({"nothere"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(&missing));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "nothere")) << Lha()->ErrorText();
	// Only the listing may have run. The switch and the archive without any names mean a whole
	// extraction, so a request that matches nothing must not start the tool at all.
	for (const StandInCall& call : WorkingCalls())
		EXPECT_EQ("-v", call.args.at(1));

	entry_ref destination = RefFor(fDir / "no such folder");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DEST_MISSING, Lha()->Extract(&destination, nullptr, progress.Messenger(),
		nullptr));
	UseArchive(fDir / "gone.lzh");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Extract(nullptr));
}

TEST_F(LhaOperationsTest, AFolderStandsForItsMembers)
{
	std::string script = "write " + Out() + "/d/a " + kHello + "\n"
		"write " + Out() + "/d/e/b " + kHello + "\n";
	// The listing holds a folder "d/" and a file "d", and "da" only shares the first letter, so a
	// plain prefix match would pick one member too many.
	fStandIn.Script("lha", script + Listing({Member("d/", "0000", "0"), Member("d/a"),
		Member("d/e/b"), Member("da"), Member("d")}));
	BMessage request = PathsMessage({"d"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(&request));	// the stand-in printed no progress
	// "d" stands for the file of that name and for all files below the folder. The folder's own
	// entry "d/" is not passed here, unlike in a deletion.
	EXPECT_EQ((Args{"-xfw=" + Out(), Archive(), "d/a", "d/e/b", "d"}), LastArgs());
	request = PathsMessage({"d/"});
	Extract(&request);
	// With the slash the request can only mean the folder, so the file "d" drops out.
	EXPECT_EQ((Args{"-xfw=" + Out(), Archive(), "d/a", "d/e/b"}), LastArgs());
}

TEST_F(LhaOperationsTest, TestReportProgressAndErrorStream)
{
	// The first line is rewritten after a carriage return. The last two commands print no newline:
	// "c" is followed by a carriage return and then overwritten, and "unterminated" is never
	// ended.
	fStandIn.Script("lha",
		"outraw \\x0da.txt\\t- Testing  :  .\\x0da.txt\\t- Tested   \\n\n"
		"outraw dir/b.txt\\t- Tested   :  o\\n\n"
		"outraw c\\t- Tested\\x0d\n"
		"outraw unterminated\\t- Tested");
	char* report = nullptr;
	ProgressRecorder progress;
	// The stand-in prints no data for jlha's check: every member's data is missing, but the
	// listing holds none.
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, progress.Messenger(), nullptr))
		<< Lha()->ErrorText();
	ASSERT_NE(nullptr, report);
	// Of each line only the text after its last carriage return is kept, so "Testing" is gone, and
	// so are "c" and the line that never ended. The report is an array that the caller frees with
	// delete[].
	EXPECT_STREQ("a.txt\t- Tested   \ndir/b.txt\t- Tested   :  o\n", report);
	EXPECT_EQ((Args{"a.txt", "b.txt"}), progress.Texts());
	delete[] report;
	// jlha alone: its test, its listing, and the data it prints for the check.
	std::vector<StandInCall> calls = WorkingCalls();
	ASSERT_EQ(3u, calls.size());
	EXPECT_EQ((Args{fStandIn.ToolPath("lha"), "-t", Archive()}), calls[0].args);
	EXPECT_EQ((Args{fStandIn.ToolPath("lha"), "-v", Archive()}), calls[1].args);
	EXPECT_EQ((Args{fStandIn.ToolPath("lha"), "-p", Archive()}), calls[2].args);

	// With an error stream the report is the standard output, a blank line and then the errors,
	// and the result is a failure although the member itself was reported as tested.
	fStandIn.Script("lha", "out a\\t- Tested   :  o\nerr LHa: Error: broken\n");
	report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_STREQ("a\t- Tested   :  o\n\nLHa: Error: broken\n", report);
	delete[] report;
}

TEST_F(LhaOperationsTest, TestChecksEveryMembersDataAgainstItsCrc)
{
	// The printed data follows the member's name between two rows of colons. "out hello" yields
	// "hello" and a newline, the six bytes of CRC 5a34; "hellO" has the same length, so only the
	// CRC can tell it apart. After "hel" the output runs on into the listing's dashes, which must
	// not pass as the rest of the data.
	struct Case {
		const char* what;
		std::string printed;
		status_t expected;
	} cases[] = {
		{"sound", "out ::::::::\nout a\nout ::::::::\nout hello\n", RESULT_DONE},
		{"damaged", "out ::::::::\nout a\nout ::::::::\nout hellO\n", RESULT_ERRORS_FOUND},
		{"cut short", "out ::::::::\nout a\nout ::::::::\noutraw hel\n", RESULT_ERRORS_FOUND},
		{"missing", "", RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		// The folder has no printed data in any row, and the sound row still passes: only files
		// are checked. The same script answers the test, the listing and the printing, so the
		// listing's text also follows the data.
		fStandIn.Script("lha", c.printed + Listing({Member("dir/", "0000", "0"), Member("a")}));
		char* report = nullptr;
		EXPECT_EQ(c.expected, Lha()->Test(report, nullptr, nullptr)) << c.what;
		delete[] report;
	}
	// A non-null value that points to nothing shows that Test sets the report to null even when it
	// gives up early. Otherwise a caller freeing the report would free a bad pointer.
	char* report = reinterpret_cast<char*>(1);
	UseArchive(fDir / "gone.lzh");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Lha()->Test(report, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
}

TEST_F(LhaReaderTest, MembersOnlyLhasaListsStopAddAndDelete)
{
	// jlha stops at a level 3 header after "a" without a word; lhasa lists the member behind
	// it, and tests the archive itself. jlha would rewrite the archive without it.
	fStandIn.Script("lha", Listing({Member("a")}));
	// One member from jlha against two from lhasa is the difference on which both changes below
	// must stop.
	fStandIn.Script("lhasa", "outraw a\\t- Tested  \\n\n" + Listing({Member("a"), Member("level3")}));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	// The last call being lhasa's test shows that no listing and no printing by jlha came after
	// it.
	EXPECT_EQ((Args{fStandIn.ToolPath("lhasa"), "-t", Archive()}), fStandIn.LastCall().args);

	std::string before = ReadFile(Archive());
	BMessage files = PathsMessage({"x"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "jlha lists 1 of the archive's 2 members"))
		<< Lha()->ErrorText();
	BMessage request = PathsMessage({"a"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &request, nullptr, nullptr));
	// The switches seen may only read the archive. An "-a" or "-d" here would mean that a change
	// was started in spite of the differing listings.
	for (const StandInCall& call : WorkingCalls())
		EXPECT_TRUE(call.args.at(1) == "-v" || call.args.at(1) == "-t"
			|| call.args.at(1) == "-p") << call.args.at(1);
	EXPECT_EQ(before, ReadFile(Archive()));
}

TEST_F(LhaReaderTest, JlhasListingBesideLhasasEndsWithTheChangeLhasasRefuses)
{
	// Without Open's listing both run at once; where lhasa's already refuses the change (a
	// member's data beyond the archive's end, or no archive it can read), jlha's is ended.
	struct Case {
		const char* what;
		std::string lhasa;
		const char* said;
	} cases[] = {
		{"cut inside a member", Listing({Member("a", "5a34", "900")}), "cut inside a member"},
		{"unreadable", "exit 255", "could not be read"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		size_t earlier = WorkingCalls().size();
		// Only the listing run sleeps. The sleep is long enough that jlha's listing cannot finish
		// by itself, so the row gets through quickly only if that process is ended.
		fStandIn.Script("lha", "ifarg -v sleep 60000\n"
			+ Listing({Member("a", "5a34", "900")}));
		fStandIn.Script("lhasa", c.lhasa);
		std::string before = ReadFile(Archive());
		BMessage files = PathsMessage({"x"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, nullptr, &files, nullptr, nullptr,
			nullptr));
		EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), c.said)) << Lha()->ErrorText();
		char* report = nullptr;
		BMessage request = PathsMessage({"a"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &request, nullptr, nullptr));
		std::vector<StandInCall> calls = WorkingCalls();
		calls.erase(calls.begin(), calls.begin() + earlier);
		// Each change's two listings, and nothing else.
		EXPECT_EQ(4u, CallsWithArgument(calls, "-v").size());
		// Four listings are two changes, Add and Delete, times two programs. Equal counts mean
		// that no call had any other purpose.
		EXPECT_EQ(calls.size(), CallsWithArgument(calls, "-v").size());
		// The processes must be gone by the time the changes return, not merely told to stop.
		for (const StandInCall& call : calls)
			EXPECT_FALSE(ProcessAlive(call.pid)) << call.tool;
		EXPECT_EQ(before, ReadFile(Archive()));
	}
}

TEST_F(LhaOperationsTest, LhasaTestsItselfAndReportsCrcErrorsOnStandardOutput)
{
	// The program is installed under the name lha, so only this first line tells the add-on that
	// it is lhasa. The same script answers both the question and the test.
	fStandIn.Script("lha", "out Lhasa v0.3.1 command line LHA tool\n"
		"outraw \\x0da\\t- Testing  :  o\\x0da\\t- CRC error  \\n\nexit 1\n");
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "CRC error")) << report;
	delete[] report;
	// lhasa checks the data itself: no listing and no printing of the members.
	for (const StandInCall& call : WorkingCalls())
		EXPECT_EQ("-t", call.args.at(1));
}

TEST_F(LhaOperationsTest, AddWorksOnACopyWithTheFilesVerbatim)
{
	MakeDirs(fDir / "files");
	// The "sub/cr" line ends in a carriage return without a newline, so the next command's text
	// overwrites it. What then remains has no name before "- Frozen(" and counts for nothing.
	fStandIn.Script("lha",
		"out a b\\t- Frozen(33%) o\n"
		"out sub/st*r\\t- Frozen(20%) o\n"
		"outraw sub/cr\\t- Frozen(1%) o\\x0d\n"
		"out - Frozen( at the start\n");
	BMessage files = PathsMessage({"a b", "sub/st*r", "-x", "it's $x"});
	BMessage added;
	ProgressRecorder progress;
	std::string before = ReadFile(Archive());
	EXPECT_EQ(RESULT_DONE, Lha()->Add(false, (fDir / "files").c_str(), &files, &added,
		progress.Messenger(), nullptr)) << Lha()->ErrorText();
	Args args = LastArgs();
	ASSERT_EQ(6u, args.size());
	// "2 (Best)" is the level marked in a fresh settings menu, hence this switch.
	EXPECT_EQ("-a2", args[0]);
	// jlha leaves NAME.bak beside the archive it changes: it works in a folder of its own.
	EXPECT_NE(std::string::npos, args[1].find(fDir / ".lha-work-")) << args[1];
	EXPECT_EQ((Args{"a b", "sub/st*r", "-x", "it's $x"}), Args(args.begin() + 2, args.end()));
	// The names are relative to the given folder, so the tool has to run inside it to find them.
	EXPECT_EQ(fDir / "files", fStandIn.LastCall().cwd);
	// The list comes from the tool's own lines and not from the request: "-x" and "it's $x" were
	// passed but never reported, so they are absent. It keeps the whole relative path, while the
	// progress shows only the last component.
	EXPECT_EQ((Args{"a b", "sub/st*r"}), StringsOf(added));
	EXPECT_EQ((Args{"a b", "st*r"}), progress.Texts());
	EXPECT_EQ(before, ReadFile(Archive()));
	// Nothing is left beside the archive.
	EXPECT_EQ((std::map<std::string, std::string>{{"files", "<dir>"}, {"my archive.lzh", before},
		{"out", "<dir>"}}), ListTree(fDir.Path()));
	EXPECT_EQ(0, Lha()->fPipeMgr.CountArgs());
}

TEST_F(LhaOperationsTest, AFailedAddLeavesTheArchiveAsItWas)
{
	// The first two rows have no exit line: text on the error stream is enough to fail an
	// addition.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"missing file", "err LHa: Cannot access \"x\", ignored.", RESULT_ERRORS_FOUND},
		{"unreadable file", "err SEVERE: new FileInputStream: java.io.FileNotFoundException",
			RESULT_ERRORS_FOUND},
		{"exit status", "exit 1", RESULT_ERRORS_FOUND},
	};
	std::string before = ReadFile(Archive());
	BMessage files = PathsMessage({"x"});
	for (const Case& c : cases) {
		fStandIn.Script("lha", c.script);
		BMessage added;
		EXPECT_EQ(c.expected, Lha()->Add(false, nullptr, &files, &added, nullptr, nullptr))
			<< c.what;
		EXPECT_EQ(before, ReadFile(Archive())) << c.what;
	}
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Lha()->Add(false, nullptr, &numbers, nullptr, nullptr,
		nullptr));
}

TEST_F(LhaOperationsTest, ANameJlhaWouldChangeIsRefusedAndNamed)
{
	MakeDirs(fDir / "files/sub");
	WriteFile(fDir / "files/caf\xc3\xa9.txt", "Latin-1 is kept\n");
	WriteFile(fDir / "files/sub/\xe6\x97\xa5\xe6\x9c\xac.txt", "not Latin-1\n");
	// The second entry names only the folder, so the check has to look at the names inside it as
	// well.
	BMessage files = PathsMessage({"caf\xc3\xa9.txt", "sub"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "files").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "sub/\xe6\x97\xa5\xe6\x9c\xac.txt"))
		<< Lha()->ErrorText();
	EXPECT_EQ(nullptr, strstr(Lha()->ErrorText(), "caf")) << Lha()->ErrorText();
	// The refusal comes before the tool is run, so not even the acceptable file is added on its
	// own.
	EXPECT_TRUE(WorkingCalls().empty());
}

TEST_F(LhaOperationsTest, DeletePassesExactMembersAndReportsProgress)
{
	// "deleted nothing" begins like a progress line but lacks the blank after "delete", so it must
	// give no text. "d2" shares only its first letter with the requested folder.
	fStandIn.Script("lha", "out delete d/st*r\nout delete -x\nout deleted nothing\n"
		+ Listing({Member("d/", "0000", "0"), Member("d/st*r"), Member("-x"), Member("d2")}));
	BMessage request = PathsMessage({"d", "-x"});
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Delete(report, &request, progress.Messenger(), nullptr))
		<< Lha()->ErrorText();
	Args args = LastArgs();
	ASSERT_EQ(5u, args.size());
	EXPECT_EQ("-d", args[0]);
	EXPECT_NE(std::string::npos, args[1].find(fDir / ".lha-work-")) << args[1];
	// A folder stands for itself and all below it; no name is escaped.
	EXPECT_EQ((Args{"d/", "d/st*r", "-x"}), Args(args.begin() + 2, args.end()));
	EXPECT_EQ((Args{"st*r", "-x"}), progress.Texts());
	// A deletion that succeeds leaves no report.
	EXPECT_EQ(nullptr, report);
}

TEST_F(LhaOperationsTest, DeleteChecks)
{
	// The junk pointer goes through every refusal below, and the last check wants it null, so a
	// caller can free the report after a failure too.
	char* report = reinterpret_cast<char*>(1);
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Lha()->Delete(report, &numbers, nullptr, nullptr));
	fStandIn.Script("lha", Listing({Member("a")}));
	BMessage missing = PathsMessage({"nothere"});
	std::string before = ReadFile(Archive());
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &missing, nullptr, nullptr));
	EXPECT_EQ(before, ReadFile(Archive()));
	UseArchive(fDir / "gone.lzh");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Lha()->Delete(report, &missing, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
}

TEST_F(LhaOperationsTest, LhasaRefusesToAddOrDeleteWithoutTouchingTheArchive)
{
	fStandIn.Script("lha", "out Lhasa v0.3.1 command line LHA tool\nexit 255\n");
	std::string before = ReadFile(Archive());
	BMessage files = PathsMessage({"x"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Add(false, nullptr, &files, nullptr, nullptr,
		nullptr));
	char* report = nullptr;
	BMessage request = PathsMessage({"dos.txt"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Delete(report, &request, nullptr, nullptr));
	BPath path((fDir / "new.lzh").c_str());
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Create(&path, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "lhasa")) << Lha()->ErrorText();
	// The question of which lha this is does not count as a working call, so all three refusals
	// rest on its answer alone.
	EXPECT_TRUE(WorkingCalls().empty());
	EXPECT_EQ(before, ReadFile(Archive()));
	EXPECT_FALSE(Exists(fDir / "new.lzh"));
}

TEST_F(LhaOperationsTest, CreateWhoseToolWritesNothingFails)
{
	BPath path((fDir / "new.lzh").c_str());
	BMessage files = PathsMessage({"x"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Create(&path, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_FALSE(Exists(fDir / "new.lzh"));
	// The add-on keeps the path of the archive it was asked to create even though the creation
	// failed.
	EXPECT_EQ(fDir / "new.lzh", Lha()->fArchivePath.Path());
}

TEST_F(LhaOperationsTest, AChangeIsInTheArchiveWithItsTypeOnlyOnceJlhaSucceeded)
{
	enum Change { kAdd, kDelete, kCreate };
	// The same script also answers the listing that a deletion reads first. The failures of "-a2"
	// and "-d" are therefore tied to their switch with "ifarg", or the listing would fail before
	// the change began.
	struct Case {
		const char* what;
		Change change;
		std::string script;
		bool cancel;
		status_t expected;
	} cases[] = {
		{"add", kAdd, "out a\\t- Frozen(50%) o", false, RESULT_DONE},
		{"add with a complaint", kAdd, "out a\\t- Frozen(50%) o\nifarg -a2 err SEVERE: failed",
			false, RESULT_ERRORS_FOUND},
		{"add cancelled", kAdd, "out a\\t- Frozen(50%) o", true, RESULT_CANCELLED},
		{"delete", kDelete, "out delete a", false, RESULT_DONE},
		{"delete with a failing end", kDelete, "out delete a\nifarg -d exit 1", false,
			RESULT_ERRORS_FOUND},
		{"create", kCreate, "out a\\t- Frozen(50%) o", false, RESULT_DONE},
		{"create cancelled", kCreate, "out a\\t- Frozen(50%) o", true, RESULT_CANCELLED},
	};
	const std::string kOld = "the stand-in reads no archive\n";
	int number = 0;
	for (const Case& c : cases) {
		// Each row has an archive of its own, so neither the content nor the type attribute of an
		// earlier row can be mistaken for its result.
		std::string archive = fDir / ("case " + std::to_string(number++) + ".lzh");
		if (c.change != kCreate) {
			WriteFile(archive, kOld);
			UseArchive(archive);
		}
		// jlha writes the work copy it was given, whatever then goes wrong.
		fStandIn.Script("lha", "writeto work.lzh changed\n" + c.script + "\n"
			+ Listing({Member("a")}));
		volatile bool cancel = c.cancel;
		BMessage files = PathsMessage({"a"});
		BMessage added;
		char* report = nullptr;
		BPath path(archive.c_str());
		status_t result = c.change == kAdd
			? Lha()->Add(false, nullptr, &files, &added, nullptr, &cancel)
			: c.change == kDelete ? Lha()->Delete(report, &files, nullptr, &cancel)
			: Lha()->Create(&path, nullptr, &files, &added, nullptr, &cancel);
		EXPECT_EQ(c.expected, result) << c.what << ": " << Lha()->ErrorText();
		bool done = c.expected == RESULT_DONE;
		// After success the archive holds the work copy's "changed". After a failure an existing
		// archive keeps its old content, and one being created does not exist at all.
		if (done || c.change != kCreate)
			EXPECT_EQ(done ? "changed" : kOld, ReadFile(archive)) << c.what;
		else
			EXPECT_FALSE(Exists(archive)) << c.what;
		// The tool prints its "Frozen" line in the failing and cancelled rows too, yet the list
		// stays empty there: files count as added only once the archive has really been replaced.
		EXPECT_EQ(done && c.change != kDelete ? Args{"a"} : Args{}, StringsOf(added)) << c.what;
		// getxattr does not end the text with a null, so one byte is held back in the zeroed
		// buffer. If the attribute is missing, the buffer stays an empty string, which is what the
		// failing rows expect.
		char type[64] = {};
		getxattr(archive.c_str(), "user.mime_type", type, sizeof(type) - 1);
		EXPECT_STREQ(done ? "application/x-lzh" : "", type) << c.what;
		// No work copy is left beside the archive.
		for (const auto& [name, content] : ListTree(fDir.Path()))
			EXPECT_EQ(std::string::npos, name.find(".lha-work-")) << c.what << ": " << name;
	}
}

TEST_F(LhaOperationsTest, OpensListingStandsWhileTheArchiveIsUnchanged)
{
	fStandIn.Script("lha", "write " + Out() + "/a " + kHello + "\nout " + Out()
		+ "/a\\t- Melted   :  o\n" + Listing({Member("a")}));
	entry_ref ref = RefFor(Archive());
	ASSERT_EQ(RESULT_DONE, Lha()->Open(&ref, nullptr));
	auto listings = [&] {
		int count = 0;
		for (const StandInCall& call : WorkingCalls())
			count += call.args.at(1) == "-v";
		return count;
	};
	EXPECT_EQ(RESULT_DONE, Extract(nullptr)) << Lha()->ErrorText();
	// The single listing is the one Open ran: the extraction needs the members' CRCs for its check
	// and takes them from there.
	EXPECT_EQ(1, listings());
	// Another program changed the archive: its listing is read again.
	WriteFile(Archive(), "another program wrote this\n");
	EXPECT_EQ(RESULT_DONE, Extract(nullptr)) << Lha()->ErrorText();
	EXPECT_EQ(2, listings());
}

TEST_F(LhaOperationsTest, CancelStopsAtTheFirstLineAndKeepsTheArchive)
{
	// One script serves all four operations, so it holds a progress line for each of them. Every
	// run thus has a line at which it can notice the flag.
	fStandIn.Script("lha", "out a\\t- Melted   :  o\nout delete a\nout a\\t- Frozen(1%) o\n"
		"out a\\t- Tested   :  o\n" + Listing({Member("a")}));
	volatile bool cancel = true;
	entry_ref destination = RefFor(Out());
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_CANCELLED, Lha()->Extract(&destination, nullptr, progress.Messenger(),
		&cancel));
	char* report = nullptr;
	EXPECT_EQ(RESULT_CANCELLED, Lha()->Test(report, progress.Messenger(), &cancel));
	delete[] report;
	std::string before = ReadFile(Archive());
	BMessage request = PathsMessage({"a"});
	// The listing the deletion needs comes first, and is not cancelled: only its run is.
	EXPECT_EQ(RESULT_CANCELLED, Lha()->Delete(report, &request, progress.Messenger(), &cancel));
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_CANCELLED, Lha()->Add(false, nullptr, &files, nullptr, progress.Messenger(),
		&cancel));
	EXPECT_EQ(before, ReadFile(Archive()));
	// The flag is looked at before a line is reported: even the first progress line of each run
	// sends no message.
	EXPECT_TRUE(progress.Texts().empty());
}

TEST_F(LhaReaderTest, AWholeExtractionIsLhasasAloneWithoutAListingFirst)
{
	// lhasa checks every member's CRC itself; it makes links and says so.
	fStandIn.Script("lhasa", "outraw \\x0d" + Out() + "/a.txt\\t- Melting  :  o\\x0d" + Out()
		+ "/a.txt\\t- Melted  \\n\nout Symbolic Link " + Out() + "/dir/link -> a.txt\n");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Extract(nullptr, &progress)) << Lha()->ErrorText();
	// All calls are counted here, not only the working ones, so even the question of which lha
	// this is would fail the check.
	ASSERT_EQ(1u, fStandIn.Calls().size());
	EXPECT_EQ((Args{fStandIn.ToolPath("lhasa"), "-xfw=" + Out(), Archive()}),
		fStandIn.LastCall().args);
	// The link's line names its target too. Only the link's own last component is reported,
	// without the "-> a.txt".
	EXPECT_EQ((Args{"a.txt", "link"}), progress.Texts());

	fStandIn.Script("lhasa", "outraw \\x0d" + Out() + "/a.txt\\t- CRC error  \\n\nexit 1\n");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(nullptr, &progress));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "CRC error")) << Lha()->ErrorText();
}

TEST_F(LhaReaderTest, AFolderOfMoreMembersThanACommandLineHoldsGoesInBatchesThatFit)
{
	std::vector<std::string> lines;
	std::vector<std::string> names;
	for (int i = 0; i < 3000; i++) {
		// Each name takes 50 to 53 bytes, and each argument costs a null byte and a pointer on
		// top. For 3000 names that is about 185,000 bytes, more than the 131,072 that the small
		// limit allows.
		names.push_back("d/member-" + std::to_string(i) + std::string(40, 'x'));
		lines.push_back(Member(names.back()));
	}
	fStandIn.Script("lhasa", Listing(lines));
	// A small stack limit leaves a command line 128 KiB: the names take about 180.
	struct rlimit old;
	ASSERT_EQ(0, getrlimit(RLIMIT_STACK, &old));
	struct rlimit small = old;
	small.rlim_cur = 512 * 1024;
	ASSERT_EQ(0, setrlimit(RLIMIT_STACK, &small));
	// The room has to be read while the small limit holds, since each batch is measured against it
	// further down.
	size_t room = PipeMgr::ArgumentSpace();
	BMessage request = PathsMessage({"d"});
	status_t result = Extract(&request);
	// The old limit returns before the result is checked, so the lowered one does not reach the
	// later tests of this process.
	setrlimit(RLIMIT_STACK, &old);
	EXPECT_EQ(RESULT_DONE, result) << Lha()->ErrorText();
	std::vector<std::string> passed;
	int runs = 0;
	for (const StandInCall& call : fStandIn.Calls()) {
		// The listing run is skipped; only extractions into the destination are counted as
		// batches.
		if (call.args.size() < 2 || call.args[1] != "-xfw=" + Out())
			continue;
		runs++;
		// Counted as the system does for a new program: the characters, the null byte and one
		// pointer for each argument.
		size_t used = 0;
		for (const std::string& arg : call.args)
			used += arg.size() + 1 + sizeof(char*);
		EXPECT_LE(used, room);
		EXPECT_EQ(Archive(), call.args.at(2));
		// The first three arguments are the tool, the switch and the archive, which every batch
		// repeats. The rest are names.
		passed.insert(passed.end(), call.args.begin() + 3, call.args.end());
	}
	EXPECT_GE(runs, 2);
	// Joined together, the batches give every name exactly once and in the listing's order, so
	// nothing is lost or repeated where one batch ends and the next begins.
	EXPECT_EQ(names, passed);
}

TEST_F(LhaReaderTest, AToolThatDoesNotStartSaysWhy)
{
	// The stand-in under lhasa's name is no program any more.
	unlink(fStandIn.ToolPath("lhasa").c_str());
	WriteFile(fStandIn.ToolPath("lhasa"), "not a program\n");
	// Without any execute permission the system refuses to start the file with EACCES, whose text
	// the message must carry.
	chmod(fStandIn.ToolPath("lhasa").c_str(), 0644);
	// A tool that cannot be started gives -1 and not RESULT_ERRORS_FOUND, which keeps it apart
	// from a tool that ran and failed.
	EXPECT_EQ(-1, Extract(nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "did not start: ")) << Lha()->ErrorText();
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), strerror(EACCES))) << Lha()->ErrorText();
}
