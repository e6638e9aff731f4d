// fmt_tar against the stand-in tool: the exact argument lists, the listing, extraction and add
// parsers, the progress messages and the status codes.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>

namespace {

// The file tar was given after "-f"; empty without one.
std::string FileOperand(const std::vector<std::string>& args)
{
	// Stopping one short of the end keeps args[i + 1] in range when "-f" comes last, and i + 1 on
	// the left cannot wrap round for an empty list.
	for (size_t i = 0; i + 1 < args.size(); i++)
		if (args[i] == "-f")
			return args[i + 1];
	return "";
}

// Whether path is a copy of archive in a private folder beside it: FOLDER/.LEAF.tar-XXXXXX/LEAF.
bool IsWorkCopyOf(const std::string& archive, const std::string& path)
{
	// The archive's path must hold a slash. For "/t/a.tar" the leaf is "a.tar" and the prefix
	// "/t/.a.tar.tar-".
	std::string leaf = archive.substr(archive.rfind('/') + 1);
	std::string folder = archive.substr(0, archive.rfind('/')) + "/." + leaf + ".tar-";
	// With "/t/a.tar" the prefix has 14 characters, so a match is 14 + 6 + 1 + 5 = 26 long. The
	// length is checked before the last compare, whose start position could otherwise lie outside
	// a short path and throw.
	return path.compare(0, folder.size(), folder) == 0
		&& path.size() == folder.size() + 6 + 1 + leaf.size()
		&& path.compare(path.size() - leaf.size() - 1, std::string::npos, "/" + leaf) == 0;
}

// Lists of this type stand in parentheses inside the EXPECT macros, because the preprocessor would
// split the braces at their commas.
typedef std::vector<std::string> Strings;

// The list holds untyped pointers, and ItemAt gives null past its end, so callers check first that
// the entry is there.
ArchiveEntry* EntryAt(Archiver* archiver, int32 index)
{
	return static_cast<ArchiveEntry*>(archiver->EntriesList()->ItemAt(index));
}

// A test scripts what the tool prints and how it ends, calls the add-on, and then compares the
// result with the command lines the tool recorded. The archive is a real file with no tar data in
// it, since what the add-on reads comes from the script.
class TarContractTest : public ::testing::Test {
protected:
	TarContractTest()
		: fStandIn({"tar"}), fAddon("fmt_tar"), fArchive(fDir / "a.tar")
	{
		WriteFile(fArchive, "");
		fArchiveRef = RefFor(fArchive);
	}

	std::string Tar() const { return fStandIn.ToolPath("tar"); }

	// The script stays in force after the opening, so a later operation in the same test runs
	// under it until the test sets another.
	status_t OpenWith(const std::string& script)
	{
		fStandIn.Script("tar", script);
		return fAddon->Open(&fArchiveRef, nullptr);
	}

	// Opens the archive first (with an empty listing), so that the later operations know it.
	void OpenEmpty()
	{
		// An ASSERT leaves its function with a bare return, which is why this helper returns
		// nothing and OpenWith, which has a status to give, does not assert.
		ASSERT_EQ(RESULT_DONE, OpenWith(""));
	}

	StandIn fStandIn;
	LoadedAddon fAddon;
	TempDir fDir;
	std::string fArchive;
	entry_ref fArchiveRef;
};

TEST_F(TarContractTest, ConstructionRegistersTheTarTypes)
{
	// This one is an ASSERT because each line after it goes through the pointer.
	ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
	EXPECT_EQ(RESULT_DONE, fAddon->InitCheck());
	EXPECT_STREQ("tar", fAddon->ArchiveType());
	EXPECT_STREQ(".tar", fAddon->ArchiveExtension());
	ASSERT_EQ(2, fAddon->MimeTypeList()->CountItems());
	EXPECT_STREQ("application/tar", (const char*)fAddon->MimeTypeList()->ItemAt(0));
	EXPECT_STREQ("application/x-tar", (const char*)fAddon->MimeTypeList()->ItemAt(1));
	EXPECT_EQ(nullptr, fAddon->SettingsMenu());
	EXPECT_FALSE(fAddon->CanReplaceFiles());
	EXPECT_FALSE(fAddon->CanPartiallyOpen());
}

// Uses no fixture, since TarContractTest would put a tar on PATH.
TEST(TarConstructionTest, MissingToolIsReported)
{
	TempDir empty;
	// Copied into a string at once, as the setenv below may invalidate the pointer that getenv
	// returned.
	std::string oldPath = getenv("PATH");
	setenv("PATH", empty.Path().c_str(), 1);
	LoadedAddon addon("fmt_tar");
	// PATH is restored before the ASSERT, which may leave the test early. InitCheck still reports
	// the missing tool afterwards, so its answer dates from the construction.
	setenv("PATH", oldPath.c_str(), 1);
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	EXPECT_EQ(RESULT_BINARY_MISSING, addon->InitCheck());
}

TEST_F(TarContractTest, HiddenColumnsAreAllButTheFirstTwoAndTheFifthAndSixth)
{
	// Only the addresses count, as eight pointers that can be told apart; the values are neither
	// set nor read.
	int columns[8];
	BList given;
	for (int& column : columns)
		given.AddItem(&column);
	BList hidden = fAddon->HiddenColumns(&given);
	ASSERT_EQ(4, hidden.CountItems());
	EXPECT_EQ(&columns[2], hidden.ItemAt(0));
	EXPECT_EQ(&columns[3], hidden.ItemAt(1));
	EXPECT_EQ(&columns[6], hidden.ItemAt(2));
	EXPECT_EQ(&columns[7], hidden.ItemAt(3));
	// The hidden columns come back in a list of their own, and the caller's list keeps all eight.
	EXPECT_EQ(8, given.CountItems());
}

TEST_F(TarContractTest, OpenRunsTheVerboseListing)
{
	EXPECT_EQ(RESULT_DONE, OpenWith(""));
	// The first argument is the program's full path as found on PATH, not the bare name "tar".
	EXPECT_EQ((Strings{Tar(), "-tv", "-f", fArchive}), fStandIn.LastCall().args);
	EXPECT_EQ(0, fAddon->EntriesList()->CountItems()) << "an empty archive lists nothing";
}

// A request's names are listed alone, and tar stops once it found them; a request that names
// nothing, or more than a command line holds, lists the whole archive.
TEST_F(TarContractTest, OpenWithARequestListsTheNamedMembersAlone)
{
	// A request whose "path" field holds numbers has no names to read. Open then lists everything,
	// whereas Extract, Add and Delete refuse the same message with RESULT_UNKNOWN_ERROR.
	BMessage numbers('list');
	numbers.AddInt32("path", 1);
	// A backslash is doubled for tar (b\c is passed as b\\c), while blanks and wildcard characters
	// go as they are. "--" is put in only when a name begins with "-". The last case is a single
	// name as long as the whole argument space, which leaves no room for the rest of the command.
	struct Case {
		const char* what;
		BMessage request;
		Strings names;	// after the archive; empty with the whole listing
	} cases[] = {
		{"names", PathsMessage({"a b", "w*[?]", "b\\c"}), {"a b", "w*[?]", "b\\\\c"}},
		{"a name like an option", PathsMessage({"x", "-v"}), {"--", "x", "-v"}},
		{"no names", BMessage('list'), {}},
		{"no strings", numbers, {}},
		{"too many names", PathsMessage({std::string(PipeMgr::ArgumentSpace(), 'n')}), {}},
	};
	for (Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Without this the entry of the case before could still be in the list, and the comparison
		// below expects exactly one.
		fAddon->ClearEntries();
		fStandIn.Script("tar", "out -rw-r--r-- u/g 3 2010-01-02 03:04 a b");
		EXPECT_EQ(RESULT_DONE, fAddon->Open(&fArchiveRef, &c.request));
		Strings expected = {Tar(), "-tv", "-f", fArchive};
		if (!c.names.empty()) {
			expected = {Tar(), "-tv", "--no-recursion", "--occurrence", "-f", fArchive};
			expected.insert(expected.end(), c.names.begin(), c.names.end());
		}
		EXPECT_EQ(expected, fStandIn.LastCall().args);
		EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"a b", false}}),
			EntryNames(fAddon.Get()));
	}
	// A requested name that the archive lacks is an error, and tar's own words about it must reach
	// the error text.
	fStandIn.Script("tar", "err tar: x: Not found in archive\n"
		"err tar: Exiting with failure status due to previous errors\nexit 2");
	BMessage missing = PathsMessage({"x"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&fArchiveRef, &missing));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Not found"));
}

TEST_F(TarContractTest, ListingLinesGiveTheirMembers)
{
	// 1200 + 1 + 1200 = 2401 characters, a name that must come through whole; the line with 70000
	// characters further down is dropped instead of being cut.
	const std::string longName = std::string(1200, 'n') + "/" + std::string(1200, 'm');
	// The type letter decides how a name is cut. A link loses its last " -> " and what follows, so
	// "l -> t -> u" gives "l -> t", while a plain file called "x -> y" keeps it all. An "h" line
	// is cut at " link to ". One blank ends the time, and a second one belongs to the name.
	// Escapes become bytes: \303\274 turns into the two bytes c3 bc.
	struct Case {
		std::string line;
		std::string name;	// empty: no entry
		bool isFolder;
		std::string size;
	} cases[] = {
		{"drwxr-xr-x user/group 0 2009-05-01 12:34 docs/", "docs/", true, "0"},
		{"-rw-r--r-- user/group 1234 2009-05-01 12:34 a b.txt", "a b.txt", false, "1234"},
		{"lrwxrwxrwx user/group 0 2009-05-01 12:34 link -> target", "link", false, "0"},
		{"lrwxrwxrwx user/group 0 2009-05-01 12:34 l -> t -> u", "l -> t", false, "0"},
		{"-rw-r--r-- user/group 5 2009-05-01 12:34 x -> y", "x -> y", false, "5"},
		{"drwxr-xr-x user/group 0 2009-05-01 12:34 bare", "bare", true, "0"},
		{"-rw-r--r--   user/group     77   2009-05-01   12:34 padded", "padded", false, "77"},
		{"-rw-r--r-- user/group 1 2009-05-01 12:34  lead blank", " lead blank", false, "1"},
		{"hrw-r--r-- user/group 0 2009-05-01 12:34 hard link to a b.txt", "hard", false, "0"},
		// Devices: major and minor number where the size stands.
		{"brw-rw---- u/g  3,0 2009-05-01 12:34 ustar/blktype", "ustar/blktype", false, "0"},
		{"crw-rw-rw- u/g 1,3 2009-05-01 12:34 chr", "chr", false, "0"},
		{"crw-rw-rw- u/g 1, 2009-05-01 12:34 no minor", "", false, ""},
		{R"(-rw-r--r-- u/g 1 2009-05-01 12:34 b\\c\n\t\001\303\274)", "b\\c\n\t\001\xc3\xbc",
			false, "1"},
		{"-rw-r--r-- u/g 9 2009-05-01 12:34 " + longName, longName, false, "9"},
		{"-rw-r--r-- u/g 9 2009-05-01 12:34 " + std::string(70000, 'w'), "", false, ""},
		{"-rw-r--r-- user/group 12a4 2009-05-01 12:34 odd size", "", false, ""},
		{"-rw-r--r-- user/group 1 2009-05-01 12:34", "", false, ""},
		{"-rw-r--r-- user/group 1 2009-05-01 12:34 ", "", false, ""},
		{"tar: something else", "", false, ""},
		{"", "", false, ""},
		{std::string(200, 'p') + " u/g 1 2009-05-01 12:34 long permissions", "", false, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line.substr(0, 80));
		fAddon->ClearEntries();
		std::string script = "outfile " + (fDir / "listing") + "\n";
		// The line reaches the tool through a file, so its backslashes need no extra quoting for
		// the script. The second line shows whether the parser finds its place again after a line
		// it dropped or one that was very long.
		WriteFile(fDir / "listing", c.line + "\n-rw-r--r-- u/g 3 2010-01-02 03:04 next\n");
		EXPECT_EQ(RESULT_DONE, OpenWith(script));
		Strings names;
		for (auto& entry : EntryNames(fAddon.Get()))
			names.push_back(entry.first);
		Strings expected;
		if (!c.name.empty())
			expected.push_back(c.name);
		expected.push_back("next");
		ASSERT_EQ(expected, names) << "the next line is read whatever this one was";
		// With no entry from the case's own line, index 0 is "next", whose size and date are
		// different.
		if (c.name.empty())
			continue;
		ArchiveEntry* entry = EntryAt(fAddon.Get(), 0);
		EXPECT_EQ(c.isFolder, entry->fIsDir);
		EXPECT_EQ(c.size, entry->fSizeStr);
		// The packed size repeats the size, and method and checksum show "-", because a tar
		// listing has no such columns.
		EXPECT_EQ(c.size, entry->fPackedStr);
		EXPECT_STREQ("-", entry->fMethodStr);
		EXPECT_STREQ("-", entry->fCRCStr);
		EXPECT_EQ(LocalTime(2009, 5, 1, 12, 34), entry->fDateTime);
		// Only the presence of a date text is checked, not its form.
		EXPECT_NE('\0', entry->fDateStr[0]);
	}
}

// An entry read before tar gave up stays in the list although the call reports errors.
TEST_F(TarContractTest, ListingErrorsDecideTheResultAndKeepWhatWasRead)
{
	EXPECT_EQ(RESULT_ERRORS_FOUND, OpenWith(
		"out -rw-r--r-- u/g 3 2010-01-02 03:04 first\n"
		"err tar: Unexpected EOF in archive\n"
		"err tar: Error is not recoverable: exiting now\n"
		"exit 2"));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"first", false}}),
		EntryNames(fAddon.Get()));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Unexpected EOF"));
}

TEST_F(TarContractTest, TestIsNotSupported)
{
	OpenEmpty();
	// Counted after the opening, which runs the tool itself; an equal count at the end means that
	// Test started nothing.
	size_t calls = fStandIn.Calls().size();
	char given[] = "caller's";
	char* report = given;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Test(report, nullptr, nullptr));
	// For char pointers EXPECT_EQ compares addresses, so this checks that the caller's pointer was
	// left alone, not that the texts are alike.
	EXPECT_EQ(given, report);
	EXPECT_EQ(calls, fStandIn.Calls().size());
}

TEST_F(TarContractTest, ExtractArgumentLists)
{
	OpenEmpty();
	MakeDirs(fDir / "out");
	entry_ref destination = RefFor(fDir / "out");
	// Wildcards and non-ASCII names pass unchanged. The last case needs the "--": tar would take
	// "--to-command=sh" for an option and pipe the extracted files into a command.
	struct Case {
		Strings members;	// empty: a null request
		Strings tail;
	} cases[] = {
		{{}, {}},
		{{"a b", "*", "x?[y]", "naïve"}, {"a b", "*", "x?[y]", "naïve"}},
		{{"b\\c"}, {"b\\\\c"}},
		{{"ok", "--to-command=sh"}, {"--", "ok", "--to-command=sh"}},
	};
	for (const Case& c : cases) {
		BMessage request = PathsMessage(c.members);
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination,
			c.members.empty() ? nullptr : &request, progress.Messenger(), nullptr));
		Strings expected = {Tar(), "-xpv", "-f", fArchive, "-C", fDir / "out"};
		expected.insert(expected.end(), c.tail.begin(), c.tail.end());
		EXPECT_EQ(expected, fStandIn.LastCall().args);
		// The argument list belongs to the add-on and is used by its other operations too, so a
		// run must leave it empty.
		EXPECT_EQ(0, fAddon->fPipeMgr.CountArgs());
	}
}

TEST_F(TarContractTest, ExtractDestinationWithBackslashIsDoubled)
{
	OpenEmpty();
	MakeDirs(fDir / "o\\ut");
	entry_ref destination = RefFor(fDir / "o\\ut");
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	// Index 5 is the operand of "-C", after the program, "-xpv", "-f", the archive and "-C". The
	// folder's name has one backslash on disk and two here, as with member names.
	EXPECT_EQ(fDir.Path() + "/o\\\\ut", fStandIn.LastCall().args.at(5));
}

TEST_F(TarContractTest, ExtractProgressSkipsFolders)
{
	OpenEmpty();
	// The four backslashes in the script end as one in the reported name. The folder line "dir/"
	// and the empty line must give no progress message.
	fStandIn.Script("tar", R"(out dir/
out dir/a
out
out dir/b
out dir/b\\\\c
out dir/c
err tar: errors do not count
exit 2)");
	entry_ref destination = RefFor(fDir.Path());
	ProgressRecorder progress;
	// Neither an error line of this kind nor the bare exit status 2 fails an extraction; the
	// failing cases in the tests below carry tar's closing line or a death by signal.
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Strings{"a", "b", "b\\c", "c"}), progress.Texts());
	// Each file sends one message of its own that counts as 1, with its leaf name as the single
	// text.
	for (const ProgressRecorder::Record& record : progress.Records()) {
		EXPECT_EQ(MSG_PROGRESS, record.what);
		EXPECT_EQ(1.0f, record.delta);
		EXPECT_EQ(1, record.textCount);
	}
}

TEST_F(TarContractTest, ExtractChecksComeBeforeTheTool)
{
	OpenEmpty();
	size_t calls = fStandIn.Calls().size();
	WriteFile(fDir / "plain", "");
	entry_ref plain = RefFor(fDir / "plain");
	entry_ref missing = RefFor(fDir / "missing");
	entry_ref folder = RefFor(fDir.Path());
	ProgressRecorder progress;
	BMessage numbers('list');
	numbers.AddInt32("path", 1);

	// A plain file and a path that does not exist get the same answer: given a messenger, the
	// add-on wants an existing folder.
	EXPECT_EQ(RESULT_DEST_MISSING, fAddon->Extract(&plain, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(RESULT_DEST_MISSING,
		fAddon->Extract(&missing, nullptr, progress.Messenger(), nullptr));
	// From here the destination is a good folder, so the result can only come from the request,
	// and after the unlink from the archive.
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, fAddon->Extract(&folder, &numbers, nullptr, nullptr));
	unlink(fArchive.c_str());
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Extract(&folder, nullptr, nullptr, nullptr));
	EXPECT_EQ(calls, fStandIn.Calls().size());

	// The archive has to exist again, or its absence would end the call before the tool is
	// reached.
	WriteFile(fArchive, "");
	fStandIn.Script("tar", "err tar: cannot open\nexit 2");
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&missing, nullptr, nullptr, nullptr))
		<< "without a messenger the destination is the tool's business";
	EXPECT_EQ(calls + 1, fStandIn.Calls().size());
}

TEST_F(TarContractTest, ExtractFailsOnlyWhenTarSaysItFailed)
{
	OpenEmpty();
	entry_ref destination = RefFor(fDir.Path());
	// Text on the error stream is not a failure in itself: the first two cases carry only notes.
	// The other two include tar's closing line, "Exiting with failure status" or "Error is not
	// recoverable", and fail.
	struct Case {
		const char* script;
		status_t result;
	} cases[] = {
		{"out a\nerr tar: Removing leading `/' from member names", RESULT_DONE},
		{"err tar: Ignoring unknown extended header keyword 'LIBARCHIVE.xattr'", RESULT_DONE},
		{"err tar: nosuch: Not found in archive\n"
			"err tar: Exiting with failure status due to previous errors\nexit 2",
			RESULT_ERRORS_FOUND},
		{"err tar: This does not look like a tar archive\n"
			"err tar: Error is not recoverable: exiting now\nexit 2", RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		fStandIn.Script("tar", c.script);
		// The result must be the same whether or not anyone listens to the progress.
		for (bool withProgress : {true, false}) {
			SCOPED_TRACE(std::string(c.script) + (withProgress ? ", with progress" : ""));
			ProgressRecorder progress;
			// Text left by an earlier round would otherwise satisfy the search for "tar: " below.
			fAddon->ClearErrorText();
			EXPECT_EQ(c.result, fAddon->Extract(&destination, nullptr,
				withProgress ? progress.Messenger() : nullptr, nullptr));
			if (c.result != RESULT_DONE) {
				EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("tar: "));
			}
		}
	}
}

TEST_F(TarContractTest, CancelEndsTheToolAfterTheLineRead)
{
	OpenEmpty();
	// The tool sleeps between its lines, so an add-on that waited for it to end by itself would
	// overrun the ten seconds allowed below.
	fStandIn.Script("tar", "out dir/a\nout dir/b\nsleep 30000\nout dir/c");
	entry_ref destination = RefFor(fDir.Path());
	ProgressRecorder progress;
	// Already set when the extraction starts, so the first look at it cancels. That is why not
	// even "dir/a" may show up as progress.
	volatile bool cancel = true;
	auto started = std::chrono::steady_clock::now();
	EXPECT_EQ(RESULT_CANCELLED,
		fAddon->Extract(&destination, nullptr, progress.Messenger(), &cancel));
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
	EXPECT_TRUE(progress.Texts().empty());
	// The tool must be both ended and waited for, since a zombie would still be counted as a
	// child.
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ(0, fAddon->fPipeMgr.CountArgs());
}

TEST_F(TarContractTest, CreateAppendsFromTheFolder)
{
	MakeDirs(fDir / "f");
	std::string created = fDir / "new.tar";
	// The script writes the new archive file as well as the two names, because Create has to find
	// an archive when the tool is done.
	fStandIn.Script("tar", "write " + created + " x\nout a\nout b");
	BMessage files = PathsMessage({"a", "b"});
	BMessage added('addd');
	ProgressRecorder progress;
	BPath path(created.c_str());
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "f").c_str(), &files, &added,
		progress.Messenger(), nullptr));
	StandInCall call = fStandIn.LastCall();
	// Create appends with "-r", as Add does. The names are relative, so they hold only because the
	// tool runs in the folder, which the next check covers.
	EXPECT_EQ((Strings{Tar(), "-pv", "-f", created, "-r", "a", "b"}), call.args);
	EXPECT_EQ(fDir / "f", call.cwd);
	EXPECT_EQ((Strings{"a", "b"}), progress.Texts());
	EXPECT_EQ((Strings{"a", "b"}), StringsOf(added));
	// Create also makes the new file the add-on's current archive, without an Open.
	EXPECT_EQ(created, BPath(&fAddon->fArchiveRef).Path());
	EXPECT_EQ(0, fAddon->fPipeMgr.CountArgs());
}

TEST_F(TarContractTest, AddReportsFilesAndFolders)
{
	OpenEmpty();
	fStandIn.Script("tar", R"(out d/
out d/x
out d/b\\\\c)");
	// "-v" is the name of a file here, and it brings in the "--" seen in the arguments below.
	BMessage files = PathsMessage({"d", "-v"});
	for (bool withMessenger : {true, false}) {
		BMessage added('addd');
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, &added,
			withMessenger ? progress.Messenger() : nullptr, nullptr));
		// The added paths are whole and include the folder "d/", with or without a messenger.
		// Progress gives leaf names and leaves folders out.
		EXPECT_EQ((Strings{"d/", "d/x", "d/b\\c"}), StringsOf(added));
		EXPECT_EQ(withMessenger ? (Strings{"x", "b\\c"}) : Strings(), progress.Texts());
		EXPECT_EQ((Strings{Tar(), "-pv", "-f", fArchive, "-r", "--", "d", "-v"}),
			fStandIn.LastCall().args);
	}
}

// Before tar appends, it names what it would store (into /dev/null, reading no data) and the
// archive's members with their blocks: a file that is a member already replaces it, and tar's
// warning about a leading "/" is kept without failing the change.
TEST_F(TarContractTest, AddReplacesMembersAndKeepsTarsWarnings)
{
	OpenEmpty();
	WriteFile(fArchive, std::string(2048, 'x'));
	// An "ifarg" line applies only to a run that has that argument, so one script answers four
	// different runs. The dry run names "a" and "/abs/b"; the block listing then shows "abs/b" at
	// block 3 and "a" at block 5. Both are therefore replaced, while "z" and the line about NULs
	// concern neither.
	fStandIn.Script("tar", "ifarg /dev/null out a\nifarg /dev/null out /abs/b\n"
		"ifarg -tR out block 0: z\nifarg -tR out block 3: abs/b\nifarg -tR out block 5: a\n"
		"ifarg -tR out block 7: ** Block of NULs **\n"
		"ifarg -r out a\nifarg -r err tar: Removing leading `/' from member names");
	BMessage files = PathsMessage({"a", "/abs/b"});
	BMessage added('addd');
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, &added, nullptr, nullptr))
		<< fAddon->ErrorText();
	std::vector<StandInCall> calls = fStandIn.Calls();
	// Must hold before the erase, whose end() - 4 needs four elements. What is kept is the dry
	// run, the block listing, the delete and the append; the opening's run goes.
	ASSERT_LE(4u, calls.size());
	calls.erase(calls.begin(), calls.end() - 4);
	EXPECT_EQ((Strings{Tar(), "-cv", "-f", "/dev/null", "a", "/abs/b"}), calls[0].args);
	// Members are looked up without the leading "/", as tar stores them, while the append further
	// down still gets the path on disk, "/abs/b".
	EXPECT_EQ((Strings{Tar(), "-tR", "--no-recursion", "-f", fArchive, "a", "abs/b"}),
		calls[1].args);
	// A change that deletes works on a copy of the archive in a private folder beside it.
	std::string copy = FileOperand(calls[2].args);
	EXPECT_TRUE(IsWorkCopyOf(fArchive, copy)) << copy;
	// The names to delete follow the archive's order, "abs/b" before "a", not the order of the
	// request.
	EXPECT_EQ((Strings{Tar(), "--no-recursion", "-pv", "-f", copy, "--delete", "abs/b", "a"}),
		calls[2].args);
	// The append names the same copy as the delete, so the archive itself is not changed between
	// the two runs.
	EXPECT_EQ((Strings{Tar(), "-pv", "-f", copy, "-r", "a", "/abs/b"}), calls[3].args);
	EXPECT_EQ((Strings{"a"}), StringsOf(added));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Removing leading `/'"));
}

// Whatever tar wrote before it failed goes again: the archive is put back as it was, or (a
// delete) was never touched.
TEST_F(TarContractTest, AFailedChangeIsUndone)
{
	OpenEmpty();
	// 3000 + 2120 = 5120 bytes, ten tar blocks of 512. The data ends within the sixth, and the
	// last four are all zeros, like the end of a real archive.
	std::string original = std::string(3000, 'o') + std::string(2120, '\0');
	BMessage files = PathsMessage({"a"});
	BMessage request = PathsMessage({"a b"});
	char* report = nullptr;
	for (const char* change : {"-r", "--delete"}) {
		SCOPED_TRACE(change);
		WriteFile(fArchive, original);
		// For the change under test the tool first spoils the file it works on and then fails, so
		// a result that was merely reported, with nothing restored, would show in the comparison.
		fStandIn.Script("tar", std::string("ifarg -tR out block 2: a b\n")
			+ "ifarg " + change + " writeto .tar rewritten by tar\n"
			+ "ifarg " + change + " err tar: a: Cannot open: Permission denied\n"
			+ "ifarg " + change + " exit 2");
		status_t result = std::string(change) == "-r"
			? fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr)
			: fAddon->Delete(report, &request, nullptr, nullptr);
		EXPECT_EQ(RESULT_ERRORS_FOUND, result);
		// Compared inside EXPECT_TRUE, so a mismatch prints the short text and not thousands of
		// bytes.
		EXPECT_TRUE(ReadFile(fArchive) == original) << "not put back";
	}
	// A delete moves members inside the archive, which nothing could undo after a kill: it
	// works on a copy of the archive, and asks tar for no blocks.
	std::vector<StandInCall> deletes = CallsWithArgument(fStandIn.Calls(), "--delete");
	ASSERT_FALSE(deletes.empty());
	EXPECT_TRUE(IsWorkCopyOf(fArchive, FileOperand(deletes.back().args)))
		<< FileOperand(deletes.back().args);
	// This looks at the calls of both rounds. In the add's round the dry run prints no names, so
	// there is no member to look up either.
	EXPECT_TRUE(CallsWithArgument(fStandIn.Calls(), "-tR").empty());
}

TEST_F(TarContractTest, AddFailures)
{
	OpenEmpty();
	BMessage files = PathsMessage({"a"});
	BMessage added('addd');

	// The script sets no exit status: for an add, the error line alone is enough to fail, unlike
	// for an extraction.
	fStandIn.Script("tar", "out a\nerr tar: b: Cannot stat: No such file or directory");
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, nullptr, &files, &added, nullptr, nullptr));

	size_t calls = fStandIn.Calls().size();
	BMessage numbers('list');
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR,
		fAddon->Add(false, nullptr, &numbers, &added, nullptr, nullptr));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, fAddon->Add(false, nullptr, nullptr, &added, nullptr, nullptr));
	// The request is a good one again, so only the missing archive can explain the result. The
	// count below covers this refusal and the two before it.
	unlink(fArchive.c_str());
	EXPECT_EQ(RESULT_ARCHIVE_MISSING,
		fAddon->Add(false, nullptr, &files, &added, nullptr, nullptr));
	EXPECT_EQ(calls, fStandIn.Calls().size());
}

TEST_F(TarContractTest, DeleteArgumentsAndResults)
{
	OpenEmpty();
	char given[] = "caller's";
	char* report = given;

	BMessage request = PathsMessage({"a b", "w*[?]", "b\\c"});
	// What tar prints while deleting is not passed on, and the report pointer stays the caller's.
	fStandIn.Script("tar", "out ignored");
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr));
	// tar deletes in a copy of the archive, which takes the archive's place when done.
	std::string copy = FileOperand(fStandIn.LastCall().args);
	EXPECT_TRUE(IsWorkCopyOf(fArchive, copy)) << copy;
	EXPECT_EQ((Strings{Tar(), "-pv", "-f", copy, "--delete", "a b", "w*[?]", "b\\\\c"}),
		fStandIn.LastCall().args);
	EXPECT_EQ(given, report);

	fStandIn.Script("tar", "err tar: x: Not found in archive\nexit 2");
	// A null request is not refused: tar runs with "--delete" and no names, and its answer
	// decides.
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, nullptr, nullptr, nullptr));
	copy = FileOperand(fStandIn.LastCall().args);
	EXPECT_TRUE(IsWorkCopyOf(fArchive, copy)) << copy;
	EXPECT_EQ((Strings{Tar(), "-pv", "-f", copy, "--delete"}), fStandIn.LastCall().args);
	EXPECT_EQ(given, report);
	EXPECT_EQ(0, fAddon->fPipeMgr.CountArgs());

	BMessage numbers('list');
	numbers.AddInt32("path", 1);
	size_t calls = fStandIn.Calls().size();
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, fAddon->Delete(report, &numbers, nullptr, nullptr));
	EXPECT_EQ(given, report);
	unlink(fArchive.c_str());
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Delete(report, &request, nullptr, nullptr));
	// A missing archive sets the report to null, whereas the request refused just above left it
	// untouched.
	EXPECT_EQ(nullptr, report);
	EXPECT_EQ(calls, fStandIn.Calls().size());
}

// tar's warnings leave a listing whole and are kept; a failure says so in a line of its own.
TEST_F(TarContractTest, ListingWarningsAreKeptWithoutFailing)
{
	// The error stream has text here too, but no closing line of a failure and no exit status, so
	// the listing counts as complete. The entry keeps its leading "../" although tar speaks of
	// removing it.
	EXPECT_EQ(RESULT_DONE, OpenWith(
		"out -rw-r--r-- u/g 3 2010-01-02 03:04 ../up\n"
		"err tar: Removing leading `../' from member names\n"
		"err tar: A lone zero block at 3"));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"../up", false}}),
		EntryNames(fAddon.Get()));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("lone zero block"));
}

// Where tar says nothing, how it ended decides: a change that died by a signal, or ended with
// a fatal status, is no success.
TEST_F(TarContractTest, SilentFatalEndsOfAChangeFail)
{
	OpenEmpty();
	WriteFile(fDir / "a", "a");
	BMessage files = PathsMessage({"a"});
	BMessage request = PathsMessage({"a"});
	char* report = nullptr;
	// 137 is 128 + 9, the shell's way of reporting a death by signal 9.
	for (const char* script : {"out a\nexit 2", "out a\nexit 137"}) {
		SCOPED_TRACE(script);
		fStandIn.Script("tar", script);
		fAddon->ClearErrorText();
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr,
			nullptr, nullptr));
		// The script writes nothing to the error stream, so this "tar: " line has to come from the
		// add-on.
		EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("tar: "));
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &request, nullptr, nullptr));
	}
	// The extraction and the listing count a death by signal, never a bare status.
	fStandIn.Script("tar", "exit 137");
	entry_ref destination = RefFor(fDir.Path());
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	EXPECT_EQ(RESULT_ERRORS_FOUND, OpenWith("exit 137"));
}

// An add's end read as tar's manual gives it: exit 1 after tar said a file changed as it read
// it is its warning (the change stands, the text is kept); any other line, status or signal
// fails it, with a line saying how tar ended where tar said nothing.
TEST_F(TarContractTest, AnAddsEndIsReadFromTarsStatus)
{
	OpenEmpty();
	WriteFile(fDir / "a", "a");
	BMessage files = PathsMessage({"a"});
	// Status 1 appears twice: after the warning that a file changed it passes, while alone it
	// fails and the add-on supplies the text. For 137 that text names signal 9, which is 137 -
	// 128.
	struct Case {
		const char* script;
		status_t result;
		const char* text;	// in the error text
	} cases[] = {
		{"out a\nerr tar: a: file changed as we read it\nexit 1", RESULT_DONE,
			"tar: a: file changed as we read it\n"},
		{"out a\nexit 1", RESULT_ERRORS_FOUND, "tar: exit status 1: some files differ\n"},
		{"out a\nerr tar: a: file changed as we read it\n"
			"err tar: b: Cannot stat: No such file or directory\nexit 2", RESULT_ERRORS_FOUND,
			"tar: b: Cannot stat: No such file or directory\n"},
		{"out a\nexit 2", RESULT_ERRORS_FOUND, "tar: exit status 2: fatal error\n"},
		{"out a\nexit 3", RESULT_ERRORS_FOUND, "tar: exit status 3\n"},
		{"out a\nexit 137", RESULT_ERRORS_FOUND, "tar: killed by signal 9\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.script);
		fStandIn.Script("tar", c.script);
		fAddon->ClearErrorText();
		BMessage added('addd');
		EXPECT_EQ(c.result, fAddon->Add(false, fDir.Path().c_str(), &files, &added, nullptr,
			nullptr));
		EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find(c.text))
			<< fAddon->ErrorText();
		// The tool prints "a" in every case, yet a failed add hands over no paths, so the caller
		// does not take a file for added when the change was undone.
		EXPECT_EQ(c.result == RESULT_DONE ? Strings{"a"} : Strings(), StringsOf(added));
	}
}

// An add whose first run cannot start leaves the archive as it was: nothing was kept to be
// put back, and nothing is.
TEST_F(TarContractTest, AnAddThatCannotStartLeavesTheArchive)
{
	OpenEmpty();
	WriteFile(fArchive, std::string(2048, 'x'));
	// The path of the tool was settled when the add-on was constructed. Removing the file
	// therefore lets the add get as far as starting it, and the start fails.
	unlink(Tar().c_str());
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(-1, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
	EXPECT_EQ(std::string(2048, 'x'), ReadFile(fArchive));
}

TEST_F(TarContractTest, ToolThatCannotStart)
{
	// Opening needs the tool as well, so this comes before the unlink.
	OpenEmpty();
	unlink(Tar().c_str());
	char given[] = "caller's";
	char* report = given;
	// -1 marks a tool that did not start, apart from the RESULT codes that judge a run. Delete
	// also clears the report in this case, as it does for a missing archive.
	EXPECT_EQ(-1, fAddon->Delete(report, nullptr, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_EQ(-1, fAddon->Open(&fArchiveRef, nullptr));
	entry_ref destination = RefFor(fDir.Path());
	ProgressRecorder progress;
	EXPECT_EQ(-1, fAddon->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(-1, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
}

}	// namespace
