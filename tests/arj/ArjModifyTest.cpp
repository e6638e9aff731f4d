// Adding, deleting and creating against the stand-in. arj works on a copy of the archive in a
// private folder beside it, which takes the archive's place once the run succeeded.
#include "ArjTestSupport.h"

#include "ArchiverAddon.h"

#include <dirent.h>
#include <string.h>

#include <algorithm>

namespace {

// The entries of a folder whose names begin with a dot: the work folders left behind.
Args HiddenEntries(const std::string& folder)
{
	// A folder that can't be opened gives an empty list, the same as one with nothing left behind.
	// The tests pass their own folder, which exists, so an empty list there means that no work
	// folder stayed.
	Args hidden;
	DIR* dir = opendir(folder.c_str());
	// The test of dir sits in the loop head so that a failed open ends the loop before readdir
	// gets a null pointer. Names beginning with a dot are kept, except the folder's own "." and
	// "..".
	while (dirent* entry = dir ? readdir(dir) : nullptr)
		if (entry->d_name[0] == '.' && strcmp(entry->d_name, ".") != 0
			&& strcmp(entry->d_name, "..") != 0)
			hidden.push_back(entry->d_name);
	if (dir)
		closedir(dir);
	return hidden;
}

}	// namespace

// Both helpers serve exact comparisons: WithWorkCopy takes the one argument out whose private
// folder the tests can't name beforehand, and ManyFiles makes a request too long for a single
// command line.
class ArjModifyTest : public ArjContractTest {
protected:
	// The arguments of a run with the work copy's path replaced by "WORK", after checking
	// that it lies in a private folder beside the archive.
	Args WithWorkCopy(Args args, size_t at) const
	{
		// EXPECT_LT records the failure but goes on, as an ASSERT can't be used in a function that
		// returns a value. The return below keeps args[at] within range.
		EXPECT_LT(at, args.size());
		if (at >= args.size())
			return args;
		// For "<test folder>/.x/work.arj" this gives "<test folder>/.x". Its parent must be the
		// test folder and its last part must begin with a dot, the mark by which HiddenEntries
		// finds work folders left behind.
		std::string folder = args[at].substr(0, args[at].rfind('/'));
		EXPECT_EQ(fDir.Path(), folder.substr(0, folder.rfind('/'))) << args[at];
		EXPECT_EQ('.', folder[folder.rfind('/') + 1]) << args[at];
		args[at] = "WORK";
		return args;
	}

	// 3000 empty files of long names in folder, their names sorted: named one by one, they
	// make about 300 KB of arguments, which go in two runs, the last name in the second.
	Args ManyFiles(const std::string& folder) const
	{
		MakeDirs(folder);
		Args names;
		for (int i = 0; i < 3000; i++) {
			// A hundred letters and one to four digits make 101 to 104 bytes a name, so 3000 of
			// them come to about 311,000 bytes before any separators.
			names.push_back(std::string(100, 'n') + std::to_string(i));
			WriteFile(folder + "/" + names.back(), "");
		}
		// The order is that of text, not of numbers: the name ending in 10 comes before the one
		// ending in 2, and the last one ends in 999. Tests use names.back() as a name that only
		// the second run gets.
		std::sort(names.begin(), names.end());
		return names;
	}
};

TEST_F(ArjModifyTest, AddHandsArjTheFilesThemselves)
{
	std::string files = fDir / "files";
	MakeDirs(files + "/sub/inner");
	for (const char* name : {"a b", "st*r", "-T", "!bang", "sub/y", "sub/inner/x"})
		WriteFile(files + "/" + name, name);
	// The request mixes files, a folder and a name that doesn't exist. The order is kept in the
	// arguments, and "not there" is handed over like the others, so it is left to arj to complain
	// of it.
	BMessage paths = PathsMessage({"a b", "st*r", "-T", "sub/", "!bang", "not there"});
	struct Case {
		const char* what;
		bool recurse;
		const char* level;
		Args expected;
	} cases[] = {
		// The files of a folder go as one pattern each.
		{"defaults", true, nullptr, {"a", "-i", "-m1", "WORK", "--", "a b", "st\\*r", "-T",
			"sub/*", "sub/inner/*", "\\!bang", "not there"}},
		{"no recursion", false, "4 (Fastest)", {"a", "-i", "-m4", "WORK", "--", "a b", "st\\*r",
			"-T", "sub/*", "\\!bang", "not there"}},
		{"level 2", true, "2", {"a", "-i", "-m2", "WORK", "--", "a b", "st\\*r", "-T",
			"sub/*", "sub/inner/*", "\\!bang", "not there"}},
		{"no compression", true, "0 (None)", {"a", "-i", "-m0", "WORK", "--", "a b", "st\\*r",
			"-T", "sub/*", "sub/inner/*", "\\!bang", "not there"}},
	};
	// The marks live in the add-on's settings and outlast a pass, so each case sets both of them.
	for (const Case& c : cases) {
		SetMark("Recurse into folders", c.recurse);
		// The digit that begins the label becomes the switch: "4 (Fastest)" gives -m4, and a null
		// level marks the default item, which gives -m1.
		SetMark(c.level != nullptr ? c.level : "1 (Best, Default)", true);
		BMessage added;
		EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &paths, &added, nullptr,
			nullptr)) << c.what;
		// The archive is the fourth argument, after "a", "-i" and the level, hence index 3.
		EXPECT_EQ(c.expected, WithWorkCopy(LastArgs(), 3)) << c.what;
		// The names go relative to the folder given to Add, so the tool has to be started in it.
		EXPECT_EQ(files, fStandIn.LastCall().cwd);
		// The same add-on runs the next case, and arguments left in the pipe manager would show
		// that this run hadn't cleared them.
		EXPECT_EQ(0, Arj()->fPipeMgr.CountArgs());
	}
	EXPECT_EQ("`\xea", ReadFile(Archive())) << "the unchanged copy took its place";
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

TEST_F(ArjModifyTest, AddLinesGiveProgressAndAddedPaths)
{
	// "Adding" with its blanks and "Replacing " both fill ten columns, so the eleventh blank
	// before lead.txt belongs to the name. Only the percentage at the end of the line is cut off,
	// which leaves "x 10%.txt" whole.
	fStandIn.Script(PrintLines({"Updating archive  : x.arj",
		"Adding    dir/a.txt                   100.0%    ",
		"Replacing b.txt                      50.0%",
		"Adding     lead.txt                  100.0%    ",
		"Adding    x 10%.txt                    0.0%    ",
		"Adding    folder/",
		"     5 file(s)"}));
	BMessage files = PathsMessage({"x"});
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, nullptr, &files, &added, progress.Messenger(),
		nullptr));
	EXPECT_EQ((Args{"dir/a.txt", "b.txt", " lead.txt", "x 10%.txt", "folder/"}),
		StringsOf(added));
	// Progress shows the last part of a path, "a.txt" for "dir/a.txt". The line for "folder/" has
	// nothing after its slash and gives no text, though the folder counts among the added paths.
	EXPECT_EQ((Args{"a.txt", "b.txt", " lead.txt", "x 10%.txt"}), progress.Texts());
}

TEST_F(ArjModifyTest, AddStatusTable)
{
	MakeDirs(fDir / "empty");
	BMessage files = PathsMessage({"x"});
	BMessage emptyFolder = PathsMessage({"empty"});
	BMessage numbers;
	// The field has the right name but holds a number instead of a string, so the request can't be
	// read as a list of paths.
	numbers.AddInt32("path", 1);
	// Any one sign is enough for failure: a complaint in the output, an exit status other than 0,
	// or text on the error stream. A file named "Can't find" is no complaint, since it stands in
	// an "Adding" line. With runs at 0 the request has to be turned down before arj starts.
	struct Case {
		const char* what;
		BMessage* files;
		std::string script;
		status_t expected;
		size_t runs;
	} cases[] = {
		{"sound", &files, PrintLines({"Adding    x   100.0%", "     1 file(s)"}), RESULT_DONE, 1},
		{"not found", &files, PrintLines({"     0 file(s)", "Can't find x", "",
			"Found     1 error(s)!"}, 1), RESULT_ERRORS_FOUND, 1},
		{"exit status alone", &files, PrintLines({"     1 file(s)"}, 5), RESULT_ERRORS_FOUND, 1},
		{"error stream", &files, "err trouble\n", RESULT_ERRORS_FOUND, 1},
		{"a name like a complaint", &files, PrintLines({"Adding    Can't find   100.0%"}),
			RESULT_DONE, 1},
		{"nothing to add", &emptyFolder, "", RESULT_ERRORS_FOUND, 0},
		{"numbers", &numbers, "", RESULT_UNKNOWN_ERROR, 0},
		{"no files message", nullptr, "", RESULT_UNKNOWN_ERROR, 0},
	};
	for (const Case& c : cases) {
		size_t before = fStandIn.Calls().size();
		fStandIn.Script(c.script);
		BMessage added;
		EXPECT_EQ(c.expected, Arj()->Add(false, fDir.Path().c_str(), c.files, &added, nullptr,
			nullptr)) << c.what;
		EXPECT_EQ(c.runs, fStandIn.Calls().size() - before) << c.what;
		// This holds for successful cases too, because these scripts only print and leave the work
		// copy's bytes as they were.
		EXPECT_EQ("`\xea", ReadFile(Archive())) << c.what;
	}
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

// The host hears of the added files only once they are in the archive: a run that fails, the
// user's cancel, or a later run's failure after one that went well hands over none.
TEST_F(ArjModifyTest, AddedPathsGoToTheHostOnlyWithTheChange)
{
	std::string files = fDir / "many";
	Args names = ManyFiles(files);
	BMessage many = PathsMessage(names);
	// One name fits in a single run, while the whole list needs two.
	BMessage one = PathsMessage({names[0]});
	const std::string adding = "out Adding    a   100.0%\n";
	// In "second run fails" the condition names the last file, which only the second command line
	// holds. The first run has then succeeded and printed "a", and that path must still be held
	// back. When both runs succeed, each prints the same line, hence "a" twice.
	struct Case {
		const char* what;
		BMessage* files;
		std::string script;
		bool cancelled;
		status_t expected;
		Args handed;
	} cases[] = {
		{"sound", &one, adding, false, RESULT_DONE, {"a"}},
		{"failing exit", &one, adding + "exit 5\n", false, RESULT_ERRORS_FOUND, {}},
		{"cancelled", &one, adding + "sleep 30000\n", true, RESULT_CANCELLED, {}},
		{"second run fails", &many, adding + "ifarg " + names.back() + " exit 2\n", false,
			RESULT_ERRORS_FOUND, {}},
		{"every run sound", &many, adding, false, RESULT_DONE, {"a", "a"}},
	};
	for (const Case& c : cases) {
		fStandIn.Script(c.script);
		BMessage added;
		// The flag is already up when Add begins, so no second thread has to raise it in the
		// middle of a run. The long sleep in the script keeps the tool from finishing by itself
		// first.
		volatile bool cancel = c.cancelled;
		EXPECT_EQ(c.expected, Arj()->Add(false, files.c_str(), c.files, &added, nullptr,
			&cancel)) << c.what;
		EXPECT_EQ(c.handed, StringsOf(added)) << c.what;
		EXPECT_EQ("`\xea", ReadFile(Archive())) << c.what;
	}
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

TEST_F(ArjModifyTest, CancelledAddKeepsTheArchiveAndEndsTheTool)
{
	fStandIn.Script("out Adding    a   100.0%\nsleep 30000\n");
	BMessage files = PathsMessage({"a", "b"});
	BMessage added;
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Arj()->Add(false, nullptr, &files, &added, nullptr, &cancel));
	// The script would still be sleeping here, so an empty list shows that Add ended the tool and
	// waited for it before it returned.
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ("`\xea", ReadFile(Archive()));
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

TEST_F(ArjModifyTest, ManyFilesGoInSeveralRunsOnOneWorkCopy)
{
	std::string files = fDir / "many";
	// Named one by one: a folder's files would go as one pattern.
	Args names = ManyFiles(files);
	BMessage paths = PathsMessage(names);
	BMessage added;
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &paths, &added, nullptr, nullptr));
	std::vector<StandInCall> calls = fStandIn.Calls();
	// An ASSERT, since calls[0] is read below and the comparison of names makes sense only for a
	// request that was cut.
	ASSERT_EQ(2u, calls.size()) << "a command line of about 300 KB is cut in two";
	Args handed;
	for (const StandInCall& call : calls) {
		// Index 3 is the archive and index 4 is "--", so the names of a run begin at index 5.
		Args args = ArgsOf(call);
		EXPECT_EQ(ArgsOf(calls[0])[3], args[3]) << "one work copy for all runs";
		handed.insert(handed.end(), args.begin() + 5, args.end());
	}
	// The runs' names joined together must equal the sorted request, which shows that none is
	// lost, repeated or moved where the list is cut.
	EXPECT_EQ(names, handed);

	// The folder itself becomes the bare pattern "*", with no "./" before it, and so takes the
	// place of the 3000 separate names.
	BMessage folder = PathsMessage({"."});
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &folder, &added, nullptr, nullptr));
	EXPECT_EQ((Args{"a", "-i", "-m1", "WORK", "--", "*"}), WithWorkCopy(LastArgs(), 3));
}

// arj takes a path's folders as they stand and matches only its last part.
TEST_F(ArjModifyTest, FoldersGoAsTheyStand)
{
	std::string files = fDir / "files";
	for (const char* name : {"w[1]/in", "st*r/in", "ok/in", "!top/in"}) {
		MakeDirs(files + "/" + std::string(name).substr(0, std::string(name).find('/')));
		WriteFile(files + "/" + name, name);
	}
	// "st*r" is a folder here and keeps its star, where a file of that name would go as "st\*r". A
	// path with folders that begins with "!" gets "./" in front instead of a backslash, whether
	// the folder or a file in it was named.
	BMessage paths = PathsMessage({"w[1]", "st*r", "ok", "!top", "w[1]/in", "!top/in"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &paths, &added, nullptr, nullptr));
	EXPECT_EQ((Args{"a", "-i", "-m1", "WORK", "--", "w[1]/*", "st*r/*", "ok/*", "./!top/*",
		"w[1]/in", "./!top/in"}), WithWorkCopy(LastArgs(), 3));
}

TEST_F(ArjModifyTest, CancelledDeleteKeepsTheArchive)
{
	fStandIn.Script("out Deleting a\nsleep 30000\n");
	BMessage request = PathsMessage({"a", "b"});
	char* report = nullptr;
	// The script has reported "Deleting a" by the time it sleeps, so the cancel falls after a
	// deletion was announced but before the work copy could replace the archive.
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Arj()->Delete(report, &request, nullptr, &cancel));
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ("`\xea", ReadFile(Archive()));
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

TEST_F(ArjModifyTest, CreateThatWritesNothingKeepsTheOldReference)
{
	entry_ref before = Arj()->fArchiveRef;
	BPath path((fDir / "new.arj").c_str());
	BMessage files = PathsMessage({"f"});
	BMessage added;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Arj()->Create(&path, nullptr, &files, &added, nullptr,
		nullptr));
	EXPECT_FALSE(Exists(fDir / "new.arj"));
	EXPECT_TRUE(before == Arj()->fArchiveRef);
	EXPECT_STREQ((fDir / "new.arj").c_str(), Arj()->fArchivePath.Path());
}

TEST_F(ArjModifyTest, DeleteArgumentLists)
{
	// Delete quotes in another way than Add: "*", "?" and "[" are each put in brackets, so "[x]"
	// becomes "[[]x]", while a backslash is doubled and a leading "!" gets a backslash.
	BMessage request = PathsMessage({"a b", "dir/st*r?", "[x]", "back\\slash", "-T", "!bang"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Arj()->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ((Args{"d", "-i", "-y", "-p", "WORK", "--", "a b", "dir/st[*]r[?]", "[[]x]",
		"back\\\\slash", "-T", "\\!bang"}), WithWorkCopy(LastArgs(), 4));
	EXPECT_EQ(nullptr, report) << "a Delete that ran leaves the report alone";

	// A null request names no members, and then "-p" and "--" are left out as well. That moves the
	// work copy from index 4 to index 3.
	EXPECT_EQ(RESULT_DONE, Arj()->Delete(report, nullptr, nullptr, nullptr));
	EXPECT_EQ((Args{"d", "-i", "-y", "WORK"}), WithWorkCopy(LastArgs(), 3));
	EXPECT_EQ(0, Arj()->fPipeMgr.CountArgs());
}

TEST_F(ArjModifyTest, DeleteLinesAndFailures)
{
	// "Deleting empty archive" is a message about the archive and not a member, so it gives no
	// progress. A count of 0 files is a failure even with exit status 0. In the last case "x"
	// stays reported although the run then fails, unlike the added paths of Add.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		Args texts;
	} cases[] = {
		{"members", PrintLines({"Updating archive  : x", "Deleting dir/a b.txt", "Deleting top",
			"     2 file(s)"}), RESULT_DONE, {"a b.txt", "top"}},
		{"last member", PrintLines({"Deleting x", "Deleting empty archive WORK",
			"     1 file(s)"}), RESULT_DONE, {"x"}},
		{"nothing matched", PrintLines({"Updating archive  : x", "     0 file(s)"}),
			RESULT_ERRORS_FOUND, {}},
		{"damaged archive", PrintLines({"Processing archive: x", "", "Header CRC error!"}, 3),
			RESULT_ERRORS_FOUND, {}},
		{"exit status alone", PrintLines({"Deleting x", "     1 file(s)"}, 7),
			RESULT_ERRORS_FOUND, {"x"}},
	};
	for (const Case& c : cases) {
		fStandIn.Script(c.script);
		ProgressRecorder progress;
		BMessage request = PathsMessage({"x"});
		char* report = nullptr;
		EXPECT_EQ(c.expected, Arj()->Delete(report, &request, progress.Messenger(), nullptr))
			<< c.what;
		EXPECT_EQ(c.texts, progress.Texts()) << c.what;
		EXPECT_EQ("`\xea", ReadFile(Archive())) << c.what;
	}
}

TEST_F(ArjModifyTest, DeleteChecksBeforeAnyRun)
{
	BMessage numbers;
	numbers.AddInt32("path", 1);
	// The literal only marks whether Delete writes to the pointer, and it must not be freed. A
	// request of the wrong type leaves it alone, while a missing archive sets it to null.
	char* report = (char*)"kept";
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Arj()->Delete(report, &numbers, nullptr, nullptr));
	EXPECT_STREQ("kept", report);
	UseArchive(fDir / "gone.arj");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Arj()->Delete(report, nullptr, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(ArjModifyTest, NamesArjWouldNotReplaceAreDeletedFirst)
{
	std::string files = fDir / "files";
	MakeDirs(files);
	for (const char* name : {"br[1].txt", "back\\slash", "plain"})
		WriteFile(files + "/" + name, name);
	BMessage paths = PathsMessage({"br[1].txt", "back\\slash", "plain"});
	BMessage added;
	ProgressRecorder progress;
	// The script serves both runs, so the "Deleting" line is printed in each, and neither may give
	// a progress text.
	fStandIn.Script(PrintLines({"Deleting br[1].txt", "     1 file(s)"}));
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &paths, &added,
		progress.Messenger(), nullptr)) << Arj()->ErrorText();
	std::vector<StandInCall> calls = fStandIn.Calls();
	ASSERT_EQ(2u, calls.size());
	EXPECT_EQ((Args{"d", "-i", "-y", "-p", "WORK", "--", "br[[]1].txt", "back\\\\slash"}),
		WithWorkCopy(ArgsOf(calls[0]), 4));
	// The same file is spelled in two ways: "br[[]1].txt" for the deletion and "br\[1\].txt" for
	// the addition. "plain" appears only in the second run, as it needs no deletion first.
	EXPECT_EQ((Args{"a", "-i", "-m1", "WORK", "--", "br\\[1\\].txt", "back\\\\slash", "plain"}),
		WithWorkCopy(ArgsOf(calls[1]), 3));
	EXPECT_EQ(ArgsOf(calls[0])[4], ArgsOf(calls[1])[3]) << "one work copy";
	EXPECT_TRUE(progress.Texts().empty()) << "the deletion is no step of its own";

	// Nothing to replace where the archive is new, or where no name needs it.
	BMessage plain = PathsMessage({"plain"});
	EXPECT_EQ(RESULT_DONE, Arj()->Add(false, files.c_str(), &plain, &added, nullptr,
		nullptr));
	// Two runs from before and one now: "plain" alone starts no deletion.
	EXPECT_EQ(3u, fStandIn.Calls().size());
}

TEST_F(ArjModifyTest, CreatingVolumes)
{
	std::string files = fDir / "files";
	MakeDirs(files);
	WriteFile(files + "/x", "x");
	fStandIn.Script("writeto work.arj made\nout Adding    x   100.0%\n");
	BMessage paths = PathsMessage({"x"});
	// The size travels in the same message as the paths, as an int64, and becomes "-v30000". That
	// switch and "-y" put the work copy at index 5.
	paths.AddInt64("volume size", 30000);
	BMessage added;
	BPath made((fDir / "set.arj").c_str());
	EXPECT_EQ(RESULT_DONE, Arj()->Create(&made, files.c_str(), &paths, &added, nullptr,
		nullptr)) << Arj()->ErrorText();
	EXPECT_EQ((Args{"a", "-i", "-m1", "-v30000", "-y", "WORK", "--", "x"}),
		WithWorkCopy(LastArgs(), 5));
	EXPECT_EQ("made", ReadFile(fDir / "set.arj"));

	// The results tell two kinds of refusal apart: a value that is no size at all gives
	// RESULT_UNKNOWN_ERROR, and a proper size that can't be served gives RESULT_ERRORS_FOUND. Here
	// 9999 is too small, and an existing archive can't be turned into volumes.
	struct Case {
		const char* what;
		bool creating;
		int64 size;
		status_t expected;
	} refused[] = {
		{"smaller than arj makes them", true, 9999, RESULT_ERRORS_FOUND},
		{"not a size", true, -4, RESULT_UNKNOWN_ERROR},
		{"an archive there already", false, 30000, RESULT_ERRORS_FOUND},
	};
	size_t runs = fStandIn.Calls().size();
	for (const Case& c : refused) {
		BMessage asked = PathsMessage({"x"});
		asked.AddInt64("volume size", c.size);
		EXPECT_EQ(c.expected, Arj()->Add(c.creating, files.c_str(), &asked, &added, nullptr,
			nullptr)) << c.what;
	}
	BMessage wrongType = PathsMessage({"x"});
	// The digits are right but the type is not: a string isn't converted, and the request is
	// turned down.
	wrongType.AddString("volume size", "30000");
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Arj()->Add(true, files.c_str(), &wrongType, &added,
		nullptr, nullptr));
	EXPECT_EQ(runs, fStandIn.Calls().size()) << "no run";
}

TEST_F(ArjModifyTest, AVolumeSetIsNotChanged)
{
	// Both files hold the same two bytes as the archive that other tests change, so it is the
	// names side by side that make them a volume set. The first and a later volume are both tried.
	WriteFile(fDir / "set.arj", "`\xea");
	WriteFile(fDir / "set.a01", "`\xea");
	for (const char* volume : {"set.arj", "set.a01"}) {
		UseArchive(fDir / volume);
		BMessage files = PathsMessage({"x"});
		BMessage added;
		// Clearing the text makes sure that the message found below comes from this Add and not
		// from the volume before.
		Arj()->ClearErrorText();
		EXPECT_EQ(RESULT_NOT_SUPPORTED, Arj()->Add(false, fDir.Path().c_str(), &files, &added,
			nullptr, nullptr)) << volume;
		EXPECT_NE(std::string::npos, std::string(Arj()->ErrorText()).find("multiple-volume"));
		char* report = nullptr;
		BMessage request = PathsMessage({"x"});
		EXPECT_EQ(RESULT_NOT_SUPPORTED, Arj()->Delete(report, &request, nullptr, nullptr))
			<< volume;
	}
	EXPECT_TRUE(fStandIn.Calls().empty());
	EXPECT_TRUE(HiddenEntries(fDir.Path()).empty());
}

TEST_F(ArjModifyTest, DeletedNamesHoldingLineEnds)
{
	// Read alone, the output is a member "a" and a stray line "b.txt". The request holds the name
	// that joins the two lines, and progress must give it as one text.
	fStandIn.Script(PrintLines({"Deleting a", "b.txt", "Deleting ok.txt", "     2 file(s)"}));
	BMessage request = PathsMessage({"a\nb.txt", "ok.txt"});
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Arj()->Delete(report, &request, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"a\nb.txt", "ok.txt"}), progress.Texts());
}
