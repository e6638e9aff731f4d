// Adding, deleting and creating against the stand-in: argument lists, the added message,
// status tables, and the archive left as it was by every failure, its file type included.
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <Node.h>
#include <NodeInfo.h>

#include <unistd.h>

namespace {

class Z7ModifyTest : public Z7ContractTest {
protected:
	// Runs one scripted add to the existing archive. Add is handed a message for the added paths
	// in any case; the local one takes them when the caller does not look at them.
	status_t Add(const std::string& script, BMessage* added = nullptr,
		ProgressRecorder* progress = nullptr, const char* folder = nullptr,
		const Args& paths = {"x"})
	{
		fStandIn.Script("7za", script);
		BMessage files = PathsMessage(paths);
		BMessage own;
		return Z7()->Add(false, folder, &files, added ? added : &own,
			progress ? progress->Messenger() : nullptr, nullptr);
	}

	// Z7()->Delete fills the pointer through a reference, and the text then belongs to the caller,
	// who frees it with delete[].
	status_t Delete(const std::string& script, std::string* report = nullptr,
		const Args& names = {"x"})
	{
		fStandIn.Script("7za", script);
		BMessage request = PathsMessage(names);
		char* text = nullptr;
		status_t result = Z7()->Delete(text, &request, nullptr, nullptr);
		// Copied before the text is freed. "(null)" keeps a missing report apart from an empty
		// one.
		if (report != nullptr)
			*report = text ? text : "(null)";
		delete[] text;
		return result;
	}
};

// What the tests expect to find in the archive after a run. The scripted tool does not change its
// working copy, so equal bytes show a complete copy after a sound run and an untouched archive
// after a failed one.
const char* const kArchiveBytes = "7z\xbc\xaf\x27\x1c";

std::string FileType(const std::string& path)
{
	BNode node(path.c_str());
	// GetType needs a buffer of at least B_MIME_TYPE_LENGTH characters.
	char type[B_MIME_TYPE_LENGTH] = "";
	BNodeInfo(&node).GetType(type);
	return type;
}

}	// namespace

// The names are chosen to be misread: "st*r" could be a pattern, which -spd prevents, and "-T"
// could be a switch, which the "--" in front of it prevents. WithCopyNamed puts "{copy}" in place
// of the working copy's path, so the list can be compared whole.
TEST_F(Z7ModifyTest, AddPassesFilesExactlyFromTheFolderAndWorksOnACopy)
{
	MakeDirs(fDir / "files");
	EXPECT_EQ(RESULT_DONE, Add("out Everything is Ok", nullptr, nullptr,
		(fDir / "files").c_str(), {"a b", "st*r", "-T", "sub/", "na\xc3\xafve"}));
	EXPECT_EQ(fStandIn.ToolPath("7za"), LastTool());
	EXPECT_EQ((Args{"a", "-mx5", "-mmt", "-ms=off", "-bd", "-bb1", "-sae", "-spd", "--",
		"{copy}", "a b", "st*r", "-T", "sub/", "na\xc3\xafve"}), WithCopyNamed(LastArgs()));
	// The names are relative, so the tool has to run inside the given folder to find them.
	EXPECT_EQ(fDir / "files", fStandIn.LastCall().cwd);
	EXPECT_EQ("", fStandIn.LastCall().input);
	// Arguments left in the pipe manager would end up in the next command, so a run must leave
	// none behind.
	EXPECT_EQ(0, Z7()->fPipeMgr.CountArgs());
	// The copy took the archive's place; its folder is gone.
	EXPECT_EQ(kArchiveBytes, ReadFile(Archive()));
	EXPECT_EQ((std::map<std::string, std::string>{{"files", "<dir>"},
		{"my archive.7z", kArchiveBytes}}), ListTree(fDir.Path()));
}

// A bare "-p" makes the tool ask for the password, which keeps the password itself out of the
// argument list.
TEST_F(Z7ModifyTest, AddWithPasswordAsksAndHandsItOnStandardInput)
{
	SetPassword("pa$$ -word");
	EXPECT_EQ(RESULT_DONE, Add("out Everything is Ok"));
	EXPECT_EQ((Args{"a", "-mx5", "-mmt", "-p", "-ms=off", "-bd", "-bb1", "-sae", "-spd", "--",
		"{copy}", "x"}), WithCopyNamed(LastArgs()));
	// Once to open an archive whose names are encrypted, once for the new data.
	EXPECT_EQ("pa$$ -word\npa$$ -word\n", fStandIn.LastCall().input);
}

TEST_F(Z7ModifyTest, AddLinesOfBothFormsGiveProgressAndAddedPaths)
{
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Add(
		"out Compressing  docs/\n"
		"out Compressing  src/main.c\n"
		"out + new/plain.txt\n"
		"out U na\xc3\xafve b.txt\n"
		"out Everything is Ok", &added, &progress));
	EXPECT_EQ((Args{"docs/", "src/main.c", "new/plain.txt", "na\xc3\xafve b.txt"}),
		StringsOf(added));
	// Progress shows the last part of a path, "main.c" for "src/main.c". The folder line "docs/"
	// counts as added but sends no text, hence four paths and three texts.
	EXPECT_EQ((Args{"main.c", "plain.txt", "na\xc3\xafve b.txt"}), progress.Texts());
}

// The script reports just dir/full.txt. The other four paths are found by walking the requested
// items on disk once the run has succeeded; they follow the tool's own lines, and full.txt is not
// added twice.
TEST_F(Z7ModifyTest, FoldersAndEmptyFilesComeFromTheRequest)
{
	MakeDirs(fDir / "files/dir/empty dir");
	WriteFile(fDir / "files/dir/full.txt", "full");
	WriteFile(fDir / "files/dir/empty.txt", "");
	WriteFile(fDir / "files/top empty", "");
	BMessage added;
	EXPECT_EQ(RESULT_DONE, Add("out + dir/full.txt\nout Everything is Ok", &added, nullptr,
		(fDir / "files").c_str(), {"dir", "top empty"}));
	EXPECT_EQ((Args{"dir/full.txt", "dir/", "dir/empty dir/", "dir/empty.txt", "top empty"}),
		StringsOf(added));
	// A failed run adds nothing from the request.
	BMessage none;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Add("exit 2", &none, nullptr, (fDir / "files").c_str(),
		{"dir"}));
	EXPECT_TRUE(StringsOf(none).empty());
}

TEST_F(Z7ModifyTest, AddStatusTable)
{
	BMessage files = PathsMessage({"x"});
	BMessage numbers;
	// The field has the right name but holds a number, so no path can be read from it as a string.
	numbers.AddInt32("path", 1);
	struct Case {
		const char* what;
		bool creating;
		std::string archive;
		BMessage* files;
		std::string script;
		status_t expected;
		// Runs of the tool the row should cause. Zero means that Add refused the request before
		// starting anything.
		size_t runs;
	} cases[] = {
		{"sound", false, Archive(), &files, "out Compressing  x\nout Everything is Ok",
			RESULT_DONE, 1},
		{"every line but no success", false, Archive(), &files, "out Compressing  x",
			RESULT_ERRORS_FOUND, 1},
		{"file missing", false, Archive(), &files,
			"err WARNING: No such file or directory\nerr x\nout Everything is Ok\nexit 1",
			RESULT_DONE, 1},
		{"fatal", false, Archive(), &files, "out Everything is Ok\nexit 2",
			RESULT_ERRORS_FOUND, 1},
		{"encrypted names, no password", false, Archive(), &files,
			"err Break signaled\nexit 255", RESULT_PASSWORD_ERROR, 1},
		{"not an archive", false, Archive(), &files,
			"err ERROR: my archive.7z : Cannot open the file as archive\nexit 2",
			RESULT_ARCHIVE_ERROR, 1},
		{"archive missing", false, fDir / "none.7z", &files, "", RESULT_ARCHIVE_MISSING, 0},
		{"numbers", false, Archive(), &numbers, "", RESULT_UNKNOWN_ERROR, 0},
		{"no files message", false, Archive(), nullptr, "", RESULT_UNKNOWN_ERROR, 0},
	};
	for (const Case& c : cases) {
		// Calls() keeps growing through the test, so each row is judged by the difference.
		size_t before = fStandIn.Calls().size();
		fStandIn.Script("7za", c.script);
		UseArchive(c.archive);
		BMessage added;
		EXPECT_EQ(c.expected, Z7()->Add(c.creating, nullptr, c.files, &added, nullptr, nullptr))
			<< c.what;
		EXPECT_EQ(c.runs, fStandIn.Calls().size() - before) << c.what;
		// Checked on the fixture's own archive even in the row that uses none.7z. The single entry
		// in the tree then also shows that none.7z was not created.
		EXPECT_EQ(kArchiveBytes, ReadFile(Archive())) << c.what;
		EXPECT_EQ(1u, ListTree(fDir.Path()).size()) << c.what << ": no stray copy";
	}
}

// The flag is set before the run, and the script sleeps after its first line. Add has to end the
// tool itself instead of waiting for it, and the success text must not decide the result.
TEST_F(Z7ModifyTest, CancelledAddEndsTheToolAndKeepsTheArchive)
{
	fStandIn.Script("7za", "out + a\nsleep 30000\nout Everything is Ok");
	BMessage files = PathsMessage({"a"});
	BMessage added;
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Z7()->Add(false, nullptr, &files, &added, nullptr, &cancel));
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ(0, Z7()->fPipeMgr.CountArgs());
	EXPECT_EQ(1u, ListTree(fDir.Path()).size());
}

TEST_F(Z7ModifyTest, CreateWritesNothingWhereTheToolMadeNoArchive)
{
	// The path contains "..", while the checks below expect the working copy beside the plain
	// new.7z, so the path is resolved first.
	BPath path((fDir / "sub/../new.7z").c_str());
	BMessage files = PathsMessage({"f"});
	BMessage added;
	fStandIn.Script("7za", "out + f\nout Everything is Ok");
	// The script claims success but writes no file. Create must notice the missing archive and not
	// rely on the text.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Z7()->Create(&path, nullptr, &files, &added, nullptr,
		nullptr));
	Args args = LastArgs();
	ASSERT_FALSE(args.empty());
	// One file was requested, so the copy's path stands just before the last argument.
	std::string copy = args[args.size() - 2];
	// find() returning 0 means that the path starts this way: the temporary folder lies beside the
	// target. The last seven characters, "/new.7z", show that the archive keeps its own name
	// inside it.
	EXPECT_EQ(0u, copy.find(fDir / ".new.7z.7za-")) << copy;
	EXPECT_EQ("/new.7z", copy.substr(copy.size() - 7));
	EXPECT_FALSE(Exists(fDir / "new.7z"));
	EXPECT_EQ(1u, ListTree(fDir.Path()).size());
}

// A folder is listed as "docs/" but handed to the tool as "docs", unlike in Add, where the slash
// stays. The other names pass unchanged, guarded by -spd and "--".
TEST_F(Z7ModifyTest, DeleteNamesMembersExactly)
{
	std::string report;
	EXPECT_EQ(RESULT_DONE, Delete("out Everything is Ok", &report,
		{"a b", "st*r", "[x]", "-n", "docs/"}));
	EXPECT_EQ((Args{"d", "-spd", "--", "{copy}", "a b", "st*r", "[x]", "-n", "docs"}),
		WithCopyNamed(LastArgs()));
	EXPECT_EQ("Everything is Ok\n", report);
	EXPECT_EQ(0, Z7()->fPipeMgr.CountArgs());
}

TEST_F(Z7ModifyTest, DeleteStatusTable)
{
	// This line selects the stricter rule. With it, a "Delete data from archive" line is needed as
	// well, since the tool says "Everything is Ok" even when nothing matched. Without it, the
	// later of the ok and error lines decides, and -1 results when neither appears.
	const std::string today = "out Updating archive: my archive.7z\n";
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"older, sound", "out Everything is Ok", RESULT_DONE},
		{"older, error after ok", "out Everything is Ok\nout Error: x", RESULT_ERRORS_FOUND},
		{"older, ok after error", "out Error: x\nout Everything is Ok", RESULT_DONE},
		{"neither", "out something", -1},
		{"today, deleted", today + "out Delete data from archive: 1 file, 2 bytes (1 KiB)\n"
			"out Everything is Ok", RESULT_DONE},
		{"today, nothing matched", today + "out Everything is Ok", RESULT_ERRORS_FOUND},
		{"fatal", "out Everything is Ok\nexit 2", RESULT_ERRORS_FOUND},
		{"wrong password", "err ERROR: my archive.7z : Cannot open encrypted archive. "
			"Wrong password?\nexit 2", RESULT_PASSWORD_ERROR},
	};
	for (const Case& c : cases) {
		std::string report;
		EXPECT_EQ(c.expected, Delete(c.script, &report)) << c.what;
		// A tool that ran gives a report whatever the status, so the host has its output to show
		// for failures too.
		EXPECT_NE("(null)", report) << c.what;
		EXPECT_EQ(kArchiveBytes, ReadFile(Archive())) << c.what;
		EXPECT_EQ(1u, ListTree(fDir.Path()).size()) << c.what << ": no stray copy";
	}
}

// The two refusals treat the report differently: a request without readable paths leaves the
// caller's pointer alone, a missing archive sets it to null. The pointer refers to a local array,
// so Delete must not free what it is given.
TEST_F(Z7ModifyTest, DeleteChecksBeforeAnyRun)
{
	BMessage numbers;
	numbers.AddInt32("path", 1);
	char given[] = "caller's";
	char* report = given;
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Z7()->Delete(report, &numbers, nullptr, nullptr));
	EXPECT_EQ(given, report);
	UseArchive(fDir / "none.7z");
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Z7()->Delete(report, nullptr, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(Z7ModifyTest, ToolThatCannotStart)
{
	// The tool is removed after the add-on has been set up, so the failure comes at the start of
	// each run and not from the search while loading.
	unlink(fStandIn.ToolPath("7za").c_str());
	char given[] = "caller's";
	char* report = given;
	BMessage request = PathsMessage({"x"});
	EXPECT_EQ(-1, Z7()->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	// Delete has set the pointer to null, so it is aimed at the array again; otherwise the check
	// after Test would prove nothing.
	report = given;
	ProgressRecorder progress;
	EXPECT_EQ(-1, Z7()->Test(report, progress.Messenger(), nullptr));
	EXPECT_EQ(nullptr, report);
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(-1, Z7()->Open(&ref, nullptr));
	entry_ref destination = RefFor(fDir.Path());
	EXPECT_EQ(-1, Z7()->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	BMessage files = PathsMessage({"a"});
	BMessage added;
	EXPECT_EQ(-1, Z7()->Add(false, nullptr, &files, &added, nullptr, nullptr));
	EXPECT_EQ(kArchiveBytes, ReadFile(Archive()));
	// Add makes its working copy for the tool, so a failed start must clean that up as well.
	EXPECT_EQ(1u, ListTree(fDir.Path()).size());
}

TEST_F(Z7ModifyTest, OnlyAChangeInTheArchiveStampsItsFileType)
{
	BNode node(Archive().c_str());
	// Doubles as a probe: the type is kept in an extended attribute, and the test is skipped on a
	// file system that cannot store one.
	if (BNodeInfo(&node).SetType("text/plain") != B_OK)
		GTEST_SKIP() << "no user extended attributes on " << fDir.Path();
	const std::string today = "out Updating archive: my archive.7z\n";
	struct Case {
		const char* what;
		bool deleting;
		std::string script;
		bool cancelled;
		status_t expected;
	} cases[] = {
		{"add, sound", false, "out + x\nout Everything is Ok", false, RESULT_DONE},
		{"add, fatal", false, "out Everything is Ok\nexit 2", false, RESULT_ERRORS_FOUND},
		{"add, cancelled", false, "out + x\nsleep 30000\nout Everything is Ok", true,
			RESULT_CANCELLED},
		{"delete, sound", true, "out Everything is Ok", false, RESULT_DONE},
		{"delete, nothing matched", true, today + "out Everything is Ok", false,
			RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		BNodeInfo(&node).SetType("");
		fStandIn.Script("7za", c.script);
		volatile bool cancel = c.cancelled;
		BMessage paths = PathsMessage({"x"});
		BMessage added;
		char* report = nullptr;
		EXPECT_EQ(c.expected, c.deleting
			? Z7()->Delete(report, &paths, nullptr, &cancel)
			: Z7()->Add(false, nullptr, &paths, &added, nullptr, &cancel)) << c.what;
		// Harmless in the add rows, where the pointer is still null.
		delete[] report;
		// The expected type follows from the status: a finished change stamps the archive, while a
		// fatal, cancelled or unmatched run leaves the type empty.
		EXPECT_EQ(c.expected == RESULT_DONE ? "application/x-7z-compressed" : "",
			FileType(Archive())) << c.what;
		EXPECT_EQ(1u, ListTree(fDir.Path()).size()) << c.what << ": no stray copy";
	}
}
