// Adding, creating, comments and the settings menu against the stand-in.
#include "RarTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <functional>

namespace {

// Add's arguments with the work copy's path (random) in a known form: "WORK" for the copy,
// "<folder beside the archive>/.rar-work-XXXXXX/work.rar", and "-wTEMP" for rar's work-folder
// switch when it names the copy's own folder.
Args WithWorkCopy(Args args, const std::string& archive)
{
	// Keeps everything up to the last slash: "/t/my.rar" gives "/t/.rar-work-". Without a slash
	// rfind returns npos, the added 1 wraps it to 0, and the stem has no folder.
	const std::string stem = archive.substr(0, archive.rfind('/') + 1) + ".rar-work-";
	const std::string leaf = "/work.rar";
	std::string workFolder;
	// The length is tested first, because compare throws if its start lies past the end of the
	// string. For "/t/my.rar" the stem has 13 characters, the random part 6 and the leaf 9, so
	// only arguments of 28 characters are looked at.
	for (const std::string& arg : args)
		if (arg.size() == stem.size() + 6 + leaf.size() && arg.compare(0, stem.size(), stem) == 0
			&& arg.compare(stem.size() + 6, std::string::npos, leaf) == 0)
			workFolder = arg.substr(0, arg.size() - leaf.size());
	// A second pass is needed, as the "-w" switch comes before the copy's path and the folder is
	// known only after the whole list was seen. If no work copy was found, the arguments come back
	// unchanged and the comparison fails.
	for (std::string& arg : args) {
		if (!workFolder.empty() && arg == workFolder + leaf)
			arg = "WORK";
		else if (!workFolder.empty() && arg == "-w" + workFolder)
			arg = "-wTEMP";
	}
	return args;
}

// The file type written on a file, empty when there is none.
std::string TypeOf(const std::string& path)
{
	// getxattr writes no closing zero. The zeroed buffer and the size of one less provide it, and
	// when the call fails the text stays empty.
	char type[256] = {};
	getxattr(path.c_str(), "user.mime_type", type, sizeof(type) - 1);
	return type;
}

// Adds to the base fixture a source folder, a short way to call Add, and archives that can be
// changed without harm to the next case.
class RarModifyTest : public RarContractTest {
protected:
	status_t AddFiles(const Args& files, BMessage* added = nullptr,
		BMessenger* progress = nullptr)
	{
		// The message only has to live through the call. The names in it are relative to the
		// folder src, which is passed on beside it.
		BMessage message = PathsMessage(files);
		return Rar()->Add(false, (fDir / "src").c_str(), &message, added, progress, nullptr);
	}

	// A new archive file of the fixture's bytes (kUntouched), pointed at; it has no file type.
	std::string NewArchive()
	{
		// The counter makes each name new, starting with "case 0.rar"; the blank also puts a path
		// with a blank through the whole run.
		std::string archive = fDir / ("case " + std::to_string(fArchives++) + ".rar");
		WriteFile(archive, kUntouched);
		PointAt(archive);
		return archive;
	}

	// rar is started in this folder, so it has to exist before the first Add.
	void SetUp() override { MakeDirs(fDir / "src"); }

	// What a test reads back from an archive that was left alone.
	const std::string kUntouched = "Rar!\x1a\x07\x01";
	// googletest builds a new fixture object for each test, so the count starts at 0 in every one.
	int fArchives = 0;
};

}	// namespace

// Each case changes at most one menu item and expects just its own switch to differ from the first
// row. Marking "5 (Best)" turns "-m3" into "-m5", and unmarking "Disable solid archive" turns
// "-s-" into "-s".
TEST_F(RarModifyTest, AddArgumentsFromTheMenu)
{
	// The "--" ends the switches, so "-n" after it is a file's name. "a b" stays one argument and
	// "[x]" is passed on as it is.
	const Args kTail = {"-wTEMP", "--", "WORK", "a b", "-n", "[x]"};
	struct Case {
		// Null leaves the menu as it was built, which gives the default switches.
		const char* label;
		bool marked;
		Args switches;
	} cases[] = {
		{nullptr, false, {"-m3", "-s-", "-mm", "-rr", "-r0"}},
		{"5 (Best)", true, {"-m5", "-s-", "-mm", "-rr", "-r0"}},
		{"0 (None)", true, {"-m0", "-s-", "-mm", "-rr", "-r0"}},
		{"Multimedia compression", true, {"-m3", "-s-", "-rr", "-r0"}},
		{"Disable solid archive", false, {"-m3", "-s", "-mm", "-rr", "-r0"}},
		{"Add recovery record", false, {"-m3", "-s-", "-mm", "-r0"}},
		{"Recurse into folders", false, {"-m3", "-s-", "-mm", "-rr"}},
	};
	for (const Case& c : cases) {
		// Marks stay in the menu, so each case needs an add-on whose menu nobody has touched.
		LoadedAddon fresh("fmt_rar");
		get_ref_for_path(Archive().c_str(), &fresh->fArchiveRef);
		// No Open runs before Add here, so the path is set by hand along with the ref.
		fresh->fArchivePath.SetTo(Archive().c_str());
		if (c.label != nullptr) {
			BMenuItem* item = fresh->fSettingsMenu->FindItem(c.label);
			// Stops the test on an unknown label; the next line would otherwise go through a null
			// pointer.
			ASSERT_NE(nullptr, item) << c.label;
			item->SetMarked(c.marked);
		}
		BMessage files = PathsMessage({"a b", "-n", "[x]"});
		EXPECT_EQ(RESULT_DONE, fresh->Add(false, (fDir / "src").c_str(), &files, nullptr,
			nullptr, nullptr)) << fresh->ErrorText();
		Args expected = {"a", "-ol", "-c-", "-ow", "-idp", "-o+"};
		expected.insert(expected.end(), c.switches.begin(), c.switches.end());
		expected.insert(expected.end(), kTail.begin(), kTail.end());
		EXPECT_EQ(fStandIn.ToolPath("rar"), LastTool());
		EXPECT_EQ(expected, WithWorkCopy(LastArgs(), Archive())) << (c.label ? c.label : "");
		// The file names are relative, so they are found only if rar runs in the source folder.
		EXPECT_EQ(fDir / "src", fStandIn.LastCall().cwd);
	}
}

TEST_F(RarModifyTest, PasswordTwiceOnStandardInput)
{
	EXPECT_EQ(RESULT_DONE, AddFiles({"a"}));
	EXPECT_EQ("", fStandIn.LastCall().input) << "no password, no argument for one";
	Rar()->SetPassword("Open $esame");
	EXPECT_EQ(RESULT_DONE, AddFiles({"a"}));
	// "-p" comes after the switches from the menu and before the work folder, again without the
	// password itself.
	EXPECT_EQ((Args{"a", "-ol", "-c-", "-ow", "-idp", "-o+", "-m3", "-s-", "-mm", "-rr", "-r0",
		"-p", "-wTEMP", "--", "WORK", "a"}), WithWorkCopy(LastArgs(), Archive()));
	EXPECT_EQ("Open $esame\nOpen $esame\n", fStandIn.LastCall().input);
}

TEST_F(RarModifyTest, NamesPastTheArgumentListGoInAListFile)
{
	// More long names than an argument list holds, and a name ending in a blank (a list file
	// drops it), which stays on the command line.
	Args names;
	// Adds names until their room is more than an argument list may take. Each costs its
	// characters, a closing zero and a pointer: the first has 196 characters, so with 8-byte
	// pointers it takes 205 bytes.
	for (size_t room = 0; room <= PipeMgr::ArgumentSpace(); ) {
		names.push_back("sub/" + std::to_string(names.size()) + "-" + std::string(190, 'n'));
		room += names.back().size() + 1 + sizeof(char*);
	}
	names.push_back("trail ");
	EXPECT_EQ(RESULT_DONE, AddFiles(names)) << Rar()->ErrorText();
	Args args = WithWorkCopy(LastArgs(), Archive());
	// Eleven fixed and menu switches, "-scfl", the work folder, "--", the copy, the list and the
	// name left over make 17. The list is therefore at index 15, and the check keeps that access
	// in range.
	ASSERT_EQ(17u, args.size());
	std::string list = args[15];
	// A position of 0 means the argument begins with this text. The rest of the list's name is not
	// known beforehand, so the argument is replaced before the whole list is compared.
	EXPECT_EQ(0u, list.find(std::string("@") + Rar()->TempDirectoryPath() + "/rar-names-"))
		<< list;
	args[15] = "@LIST";
	EXPECT_EQ((Args{"a", "-ol", "-c-", "-ow", "-idp", "-o+", "-m3", "-s-", "-mm", "-rr", "-r0",
		"-scfl", "-wTEMP", "--", "WORK", "@LIST", "trail "}), args);
	// Dropping the "@" leaves the path. The file must outlive rar's run but be gone when Add
	// returns.
	EXPECT_FALSE(Exists(list.substr(1))) << "the list goes with the run";
}

// A member line without "OK" counts as failed unless a warning and then an "OK" line follow, in
// upper or lower case. Damage to the archive gives RESULT_ARCHIVE_ERROR, whichever wording tells
// of it, and a bad exit status is an error even without any text.
TEST_F(RarModifyTest, AddOutputDecidesTheResult)
{
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Members are told to the host even if the result is an error, as with "a" and "b" after a
		// failed line.
		Args added;
		// Progress shows only the last part of a path and leaves folders out: "sub/OK.txt" becomes
		// "OK.txt" and "sub/" is missing. The name "OK.txt" must not be mistaken for the status at
		// the line's end.
		Args progress;
	} cases[] = {
		{"sound", "out Adding    a b.txt                           OK \n"
			"out Updating  sub/OK.txt                        OK \nout Adding    sub/\n"
			"out WARNING: something\nout   OK\nout Done", RESULT_DONE,
			{"a b.txt", "sub/OK.txt", "sub/"}, {"a b.txt", "OK.txt"}},
		{"a warning and an ok in any case", "out Adding    a\nout warning: x\nout ok",
			RESULT_DONE, {"a"}, {"a"}},
		{"no warning after a failed line", "out Adding    a\nout Adding    b   OK ",
			RESULT_ERRORS_FOUND, {"a", "b"}, {"a", "b"}},
		{"no line after a failed line", "out Adding    a", RESULT_ERRORS_FOUND, {"a"}, {"a"}},
		{"the older damage complaint", "out Adding    a   OK \n"
			"out - the file header is corrupt", RESULT_ARCHIVE_ERROR, {"a"}, {"a"}},
		{"today's damage complaint", "out Program aborted\nerr Main archive header is corrupt\n"
			"err ERROR: Bad archive x.rar\nexit 3", RESULT_ARCHIVE_ERROR, {}, {}},
		{"no files", "out WARNING: No files\nexit 10", RESULT_ERRORS_FOUND, {}, {}},
		{"a file missing", "out Adding    a   OK \nerr Cannot open nosuch\n"
			"err No such file or directory\nexit 10", RESULT_ERRORS_FOUND, {"a"}, {"a"}},
		{"unreadable", "out Adding    a   OK \nout WARNING: Cannot open 1 file\nexit 6",
			RESULT_ERRORS_FOUND, {"a"}, {"a"}},
		{"an exit status alone", "exit 2", RESULT_ERRORS_FOUND, {}, {}},
	};
	for (const Case& c : cases) {
		fStandIn.Script("rar", c.script);
		// Message and recorder are new in each case, so what they hold comes from this run alone.
		BMessage added;
		ProgressRecorder progress;
		Rar()->ClearErrorText();
		EXPECT_EQ(c.expected, AddFiles({"a"}, &added, progress.Messenger())) << c.what;
		EXPECT_EQ(c.added, StringsOf(added)) << c.what;
		EXPECT_EQ(c.progress, progress.Texts()) << c.what;
	}
}

TEST_F(RarModifyTest, AFailedAddLeavesTheArchiveAsItWas)
{
	std::string before = ReadFile(Archive());
	struct stat old;
	// The inode number is kept as well as the bytes, since a replacement with equal content would
	// pass a comparison of bytes.
	ASSERT_EQ(0, stat(Archive().c_str(), &old));
	for (const char* script : {"err Main archive header is corrupt\nexit 3",
			"errraw \\nIncorrect password\nexit 11", "exit 2"}) {
		fStandIn.Script("rar", script);
		EXPECT_NE(RESULT_DONE, AddFiles({"a"})) << script;
		EXPECT_EQ(before, ReadFile(Archive()));
		struct stat now;
		ASSERT_EQ(0, stat(Archive().c_str(), &now));
		EXPECT_EQ(old.st_ino, now.st_ino) << "the same file";
	}
	// No work copy is left beside it.
	std::map<std::string, std::string> tree = ListTree(fDir.Path());
	for (const auto& [path, content] : tree) {
		EXPECT_EQ(std::string::npos, path.find(".new-")) << path;
		EXPECT_EQ(std::string::npos, path.find(".rar-work-")) << path;
	}
}

TEST_F(RarModifyTest, WhatWasAddedIsToldOnlyOnceItIsInTheArchive)
{
	// rar writes its copy in every case; only a copy it finished well, or finished without a
	// file it could not find, takes the archive's place, and only then does the host hear of
	// the members and the archive get its file type.
	const std::string kWrote = "writeto work.rar changed\nout Adding    a   OK \n";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Whether the copy replaces the archive. Exit 10 with a file not found keeps it although
		// the status is an error; exits 1, 2 and 11 throw it away.
		bool kept;
	} cases[] = {
		{"done", kWrote, RESULT_DONE, true},
		{"a file missing", kWrote + "err Cannot open nosuch\nexit 10", RESULT_ERRORS_FOUND,
			true},
		{"a fatal error after the lines", kWrote + "exit 2", RESULT_ERRORS_FOUND, false},
		{"non-fatal errors", kWrote + "exit 1", RESULT_ERRORS_FOUND, false},
		{"a wrong password", kWrote + "errraw \\nIncorrect password for x.rar\nexit 11",
			RESULT_PASSWORD_ERROR, false},
	};
	for (const Case& c : cases) {
		// A new archive each time, because a kept copy changes both the bytes and the file type.
		std::string archive = NewArchive();
		fStandIn.Script("rar", c.script);
		BMessage added;
		EXPECT_EQ(c.expected, AddFiles({"a"}, &added)) << c.what;
		EXPECT_EQ(c.kept ? "changed" : kUntouched, ReadFile(archive)) << c.what;
		// The members told to the host must agree with the bytes on disk: a copy that is thrown
		// away adds nothing, whatever rar printed.
		EXPECT_EQ(c.kept ? Args{"a"} : Args{}, StringsOf(added)) << c.what;
		EXPECT_EQ(c.kept ? "application/x-rar" : "", TypeOf(archive)) << c.what;
	}
}

// The second case exits with 0 and is still refused because of its error line, so a comment is
// judged by the text as well as by the exit status.
TEST_F(RarModifyTest, ACommentTakesTheArchivesPlaceOnlyWhenWritten)
{
	struct Case {
		std::string script;
		status_t expected;
		bool kept;
	} cases[] = {
		{"writeto work.rar commented\nout Done", RESULT_DONE, true},
		{"writeto work.rar commented\nerr ERROR: Bad archive x.rar", RESULT_ERRORS_FOUND,
			false},
		{"writeto work.rar commented\nexit 2", RESULT_ERRORS_FOUND, false},
	};
	TempDir temp;
	for (const Case& c : cases) {
		std::string archive = NewArchive();
		fStandIn.Script("rar", c.script);
		// SetComment takes a writable pointer, which a string literal cannot give; &text[0] points
		// to characters that end in a zero.
		std::string text = "c";
		EXPECT_EQ(c.expected, Rar()->SetComment(&text[0], temp.Path().c_str())) << c.script;
		EXPECT_EQ(c.kept ? "commented" : kUntouched, ReadFile(archive)) << c.script;
		EXPECT_EQ(c.kept ? "application/x-rar" : "", TypeOf(archive)) << c.script;
	}
}

TEST_F(RarModifyTest, AFailedCreateLeavesTheArchiveAsItWas)
{
	fStandIn.Script("rar", "err Cannot create x\nexit 9");
	std::string wanted = fDir / "new.rar";
	BPath path(wanted.c_str());
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->Create(&path, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	// After the failure the two fields differ: fArchiveRef still names the old archive, while
	// fArchivePath already holds the path that was asked for.
	EXPECT_STREQ(Archive().c_str(), Rar()->fArchiveRef.Path()) << "still the one before";
	EXPECT_STREQ(wanted.c_str(), Rar()->fArchivePath.Path());
	EXPECT_FALSE(Exists(wanted));
}

// Requests that must fail before rar is started: a "path" that is no string, no message at all,
// and an archive that does not exist.
TEST_F(RarModifyTest, AddChecks)
{
	BMessage numbers;
	numbers.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Rar()->Add(false, nullptr, &numbers, nullptr, nullptr,
		nullptr));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Rar()->Add(false, nullptr, nullptr, nullptr, nullptr,
		nullptr));
	PointAt(fDir / "gone.rar");
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Rar()->Add(false, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(RarModifyTest, CommentRunsAndFiles)
{
	// The stand-in writes files whose names hold no blank.
	WriteFile(fDir / "notes.rar", "Rar!");
	PointAt(fDir / "notes.rar");
	// The comment file is named after the archive's last path part with "_mvt_.txt" added, so
	// archives of the same name in different folders share it.
	std::string leaf = "notes.rar_mvt_.txt";
	std::string temp = Rar()->TempDirectoryPath();
	// A stale file from an earlier archive of that name is never taken as this comment.
	WriteFile(temp + "/" + leaf, "stale comment");
	// GetComment sets this pointer through a reference. The caller owns the text and has to
	// release it with delete[].
	char* comment = nullptr;
	EXPECT_EQ(RESULT_DONE, Rar()->GetComment(comment));
	EXPECT_EQ((Args{"cw", "-y", fDir / "notes.rar", temp + "/" + leaf}), LastArgs());
	ASSERT_NE(nullptr, comment);
	// Success without a comment gives a text of no length, not a null pointer, so callers can tell
	// it from a failure.
	EXPECT_STREQ("", comment) << "rar wrote no file: there is no comment";
	delete[] comment;

	fStandIn.Script("rar", "write " + temp + "/" + leaf + " line one\\nna\xc3\xafve $HOME\\n");
	EXPECT_EQ(RESULT_DONE, Rar()->GetComment(comment));
	EXPECT_STREQ("line one\nna\xc3\xafve $HOME\n", comment);
	delete[] comment;
	EXPECT_TRUE(Exists(temp + "/" + leaf)) << "left in place";

	fStandIn.Script("rar", "err Main archive header is corrupt\nexit 3");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->GetComment(comment));
	// The pointer still held the address released above, so this also shows that a failing call
	// resets it.
	EXPECT_EQ(nullptr, comment);

	TempDir hostTemp;
	fStandIn.Script("rar", "");
	std::string text = "two\nlines";
	EXPECT_EQ(RESULT_DONE, Rar()->SetComment(&text[0], hostTemp.Path().c_str()));
	// The file's path is joined to "-z" in one argument. As with Add, rar works on a copy and not
	// on the archive itself.
	EXPECT_EQ((Args{"c", "-z" + hostTemp / leaf, "-y", "-wTEMP", "WORK"}),
		WithWorkCopy(LastArgs(), fDir / "notes.rar"));
	EXPECT_EQ("two\nlines", ReadFile(hostTemp / leaf));
	EXPECT_EQ(RESULT_DONE, Rar()->SetComment(nullptr, hostTemp.Path().c_str()));
	EXPECT_EQ("", ReadFile(hostTemp / leaf));

	// A link planted under the file's name is replaced, not written through.
	WriteFile(fDir / "victim", "mine");
	// symlink fails if the name is taken, so the file from the call before has to go first.
	unlink((hostTemp / leaf).c_str());
	symlink((fDir / "victim").c_str(), (hostTemp / leaf).c_str());
	EXPECT_EQ(RESULT_DONE, Rar()->SetComment(&text[0], hostTemp.Path().c_str()));
	// The text went into a new file under that name, and the link's target kept its bytes.
	EXPECT_EQ("mine", ReadFile(fDir / "victim"));

	// This complaint comes from rar while the archive is there; the missing archive below has a
	// status of its own.
	fStandIn.Script("rar", "errraw \\nCannot open x\\nNo such file or directory\nexit 6");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->SetComment(&text[0], hostTemp.Path().c_str()));

	PointAt(fDir / "gone.rar");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Rar()->GetComment(comment));
	EXPECT_EQ(nullptr, comment);
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Rar()->SetComment(&text[0], hostTemp.Path().c_str()));
}

// The labels matter beyond their looks: the tests above find the items by them, so a changed label
// breaks the lookup.
TEST_F(RarModifyTest, MenuAsBuilt)
{
	BMenu* menu = Rar()->fSettingsMenu;
	ASSERT_NE(nullptr, menu);
	EXPECT_STREQ("rar", menu->Name());
	// Four items are needed before the loop asks for the submenus 0 to 3.
	ASSERT_EQ(4, menu->CountItems());
	const char* titles[] = {"Compression Level", "While Adding", "While Extracting",
		"Other Options"};
	for (int32 i = 0; i < 4; i++) {
		BMenu* sub = menu->SubmenuAt(i);
		ASSERT_NE(nullptr, sub);
		EXPECT_STREQ(titles[i], sub->Name());
	}
	// Levels and overwrite rules exclude each other, so their submenus are radio menus; the other
	// two hold switches that can be combined.
	EXPECT_TRUE(menu->SubmenuAt(0)->IsRadioMode());
	EXPECT_FALSE(menu->SubmenuAt(1)->IsRadioMode());
	EXPECT_TRUE(menu->SubmenuAt(2)->IsRadioMode());
	EXPECT_FALSE(menu->SubmenuAt(3)->IsRadioMode());
	struct Mark {
		const char* label;
		bool marked;
	} marks[] = {{"3 (Default)", true}, {"5 (Best)", false}, {"Disable solid archive", true},
		{"Add recovery record", true}, {"Recurse into folders", true},
		{"Multimedia compression", false}, {"Always overwrite (Default)", true},
		{"Never overwrite existing files", false}, {"Process attributes", true},
		{"Keep broken extracted files", false}};
	for (const Mark& mark : marks) {
		// FindItem also searches the submenus, so the top menu is enough for labels of any of
		// them.
		BMenuItem* item = menu->FindItem(mark.label);
		ASSERT_NE(nullptr, item) << mark.label;
		EXPECT_EQ(mark.marked, item->IsMarked()) << mark.label;
	}
	EXPECT_EQ(nullptr, menu->FindItem("3 (Default)")->Message());
	ASSERT_NE(nullptr, menu->FindItem("Add recovery record")->Message());
	// A literal of four characters is an int, while what is unsigned; the cast makes both sides
	// the same type.
	EXPECT_EQ((uint32)'amis', menu->FindItem("Add recovery record")->Message()->what);

	// Marking in a radio submenu unmarks the rest.
	menu->FindItem("Freshen existing files, create none")->SetMarked(true);
	EXPECT_FALSE(menu->FindItem("Always overwrite (Default)")->IsMarked());
}

TEST_F(RarModifyTest, AFullDiskIsNoPasswordError)
{
	// rar asks whether to retry, meets no answer and gives up (255): only a password prompt
	// makes that a password error.
	const std::string kWriteError = "out Adding    big.bin                          \nout \n"
		"out Program aborted\nerrraw \\nNo such file or directoryWrite error in the file "
		"__rar_1.rartemp [R]etry, [A]bort \nexit 255";
	// Ends with the same exit status 255 and the same "Program aborted", so the prompt alone makes
	// the difference.
	const std::string kPrompt = "errraw \\nEnter password (will not be echoed) for x.rar: \n"
		"out Program aborted\nexit 255";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		const char* because;
	} cases[] = {
		{"a full disk", kWriteError, RESULT_ERRORS_FOUND, "could not write __rar_1.rartemp "
			"(is the disk full?)"},
		{"a password prompt", kPrompt, RESULT_PASSWORD_ERROR, ""},
	};
	for (const Case& c : cases) {
		fStandIn.Script("rar", c.script);
		Rar()->ClearErrorText();
		EXPECT_EQ(c.expected, AddFiles({"big.bin"})) << c.what;
		EXPECT_NE(nullptr, strstr(Rar()->ErrorText(), c.because)) << Rar()->ErrorText();
		TempDir temp;
		std::string text = "c";
		Rar()->ClearErrorText();
		// Comments are judged by the same rules as Add, so one script must give the same status
		// and reason in both.
		EXPECT_EQ(c.expected, Rar()->SetComment(&text[0], temp.Path().c_str())) << c.what;
		EXPECT_NE(nullptr, strstr(Rar()->ErrorText(), c.because)) << Rar()->ErrorText();
	}
}

// A member without "OK" is not failed yet if a new volume is announced and a "..." line with its
// name follows. Here big.bin starts in the first volume, goes on in part 2 and gets its "OK" in
// part 3.
TEST_F(RarModifyTest, AddLinesOfANewVolumeSet)
{
	// rar goes on with a member in the next volume: "..." and the name, the status where the
	// member ends.
	fStandIn.Script("rar", "out Creating archive work.rar\nout \n"
		"out Adding    big.bin                                     \b\b\b\b    \n"
		"out Adding data recovery record     \nout \nout Creating archive work.part2.rar\nout \n"
		"out ...       big.bin                                     \b\b\b\b    \nout \n"
		"out Creating archive work.part3.rar\nout \n"
		"out ...       big.bin                                      OK \n"
		"out Adding    small.txt                                    OK \nout Done");
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, AddFiles({"big.bin", "small.txt"}, &added, progress.Messenger()))
		<< Rar()->ErrorText();
	// Three lines speak of big.bin, but it is told once, to the host as well as in the progress.
	EXPECT_EQ((Args{"big.bin", "small.txt"}), StringsOf(added));
	EXPECT_EQ((Args{"big.bin", "small.txt"}), progress.Texts());
	// Blank lines after a failed member line are no volume when none follows.
	fStandIn.Script("rar", "out Adding    a\nout \nout WARNING: x\nout OK");
	EXPECT_EQ(RESULT_ERRORS_FOUND, AddFiles({"a"}));
	fStandIn.Script("rar", "out Adding    a\nout \nout Creating archive w.part2.rar\nout Done");
	// A second volume is announced, but no "..." line takes "a" up again. Its status never comes,
	// so it counts as failed.
	EXPECT_EQ(RESULT_ERRORS_FOUND, AddFiles({"a"}));
}

TEST_F(RarModifyTest, CreateInVolumesOfTheSizeAsked)
{
	std::string wanted = fDir / "new.rar";
	BPath path(wanted.c_str());
	BMessage files = PathsMessage({"a"});
	// The size travels in the same message as the paths and must be an int64. 100000 becomes the
	// switch "-v100000b", where the b stands for bytes.
	files.AddInt64("volume size", 100000);
	EXPECT_EQ(RESULT_DONE, Rar()->Create(&path, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr)) << Rar()->ErrorText();
	// The work copy's folder is expected beside the new archive, so the helper is given the wanted
	// path and not the fixture's archive.
	EXPECT_EQ((Args{"a", "-ol", "-c-", "-ow", "-idp", "-o+", "-m3", "-s-", "-mm", "-rr", "-r0",
		"-v100000b", "-wTEMP", "--", "WORK", "a"}), WithWorkCopy(LastArgs(), wanted));

	// A size that is none, and a set over an archive already there, are refused before rar runs.
	WriteFile(fDir / "there.rar", "Rar!");
	struct Case {
		const char* what;
		std::string archive;
		// A function instead of a number, because one case stores the size with another type,
		// which a plain int64 field could not express.
		std::function<void(BMessage&)> size;
		status_t expected;
	} cases[] = {
		{"zero", wanted, [](BMessage& m) { m.AddInt64("volume size", 0); },
			RESULT_UNKNOWN_ERROR},
		{"below zero", wanted, [](BMessage& m) { m.AddInt64("volume size", -5); },
			RESULT_UNKNOWN_ERROR},
		{"not an int64", wanted, [](BMessage& m) { m.AddInt32("volume size", 1000); },
			RESULT_UNKNOWN_ERROR},
		{"over an archive", fDir / "there.rar",
			[](BMessage& m) { m.AddInt64("volume size", 1000); }, RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		size_t before = fStandIn.Calls().size();
		BPath at(c.archive.c_str());
		BMessage some = PathsMessage({"a"});
		c.size(some);
		EXPECT_EQ(c.expected, Rar()->Create(&at, (fDir / "src").c_str(), &some, nullptr,
			nullptr, nullptr)) << c.what;
		EXPECT_EQ(before, fStandIn.Calls().size()) << c.what;
	}
	// The refused Create must not have touched the archive that was in its way.
	EXPECT_EQ("Rar!", ReadFile(fDir / "there.rar"));
}

TEST_F(RarModifyTest, AVolumeSetIsNeverChanged)
{
	for (const char* leaf : {"set.part1.rar", "set.part2.rar"})
		WriteFile(fDir / leaf, "Rar!\x1a\x07\x01");
	TempDir temp;
	std::string text = "c";
	// Both volumes are tried, since the first looks like an ordinary archive except for its name
	// and its neighbour.
	for (const char* leaf : {"set.part1.rar", "set.part2.rar"}) {
		PointAt(fDir / leaf);
		Rar()->ClearErrorText();
		EXPECT_EQ(RESULT_NOT_SUPPORTED, AddFiles({"a"})) << leaf;
		EXPECT_NE(nullptr, strstr(Rar()->ErrorText(), "is a volume of a set"))
			<< Rar()->ErrorText();
		EXPECT_EQ(RESULT_NOT_SUPPORTED, Rar()->SetComment(&text[0], temp.Path().c_str()));
		char* report = nullptr;
		EXPECT_EQ(RESULT_NOT_SUPPORTED, Rar()->Delete(report, nullptr, nullptr, nullptr));
	}
	// Has to come before the next script, whose run would be counted too.
	EXPECT_TRUE(fStandIn.Calls().empty());
	// rar's own refusal, where the names did not tell.
	PointAt(Archive());
	fStandIn.Script("rar", "out Program aborted\nerr ERROR: Cannot modify volume\nexit 4");
	// Here rar does run, and its message and exit 4 lead to the same status as the check of the
	// names.
	EXPECT_EQ(RESULT_NOT_SUPPORTED, AddFiles({"a"}));
	EXPECT_EQ("Rar!\x1a\x07\x01", ReadFile(Archive()));
}
