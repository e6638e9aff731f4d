// Adding, deleting and creating against the stand-in.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

TEST_F(ZipContractTest, AddPassesFilesUnescapedFromTheFolder)
{
	MakeDirs(fDir / "files");
	// Add takes names as they are, so the blank and the star stay untouched. Only -T changes, to
	// ./-T, since zip would otherwise read it as a switch.
	BMessage files = PathsMessage({"a b", "st*r", "-T", "sub/"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, Zip()->Add(false, (fDir / "files").c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_EQ(fStandIn.ToolPath("zip"), LastTool());
	EXPECT_EQ((Args{"-y", "-9", "-r", CopyOf(Archive()), "a b", "st*r", "./-T", "sub/"}),
		WithCopiesNamed(LastArgs()));
	// The names are relative, so zip has to run inside the folder that was given.
	EXPECT_EQ(fDir / "files", fStandIn.LastCall().cwd);
	EXPECT_EQ(0, Zip()->fPipeMgr.CountArgs());
}

TEST_F(ZipContractTest, AddLinesGiveProgressAndAddedPaths)
{
	fStandIn.Script("zip",
		"out   adding: docs/ (stored 0%)\n"
		"out updating: src/main.c (deflated 61%)\n"
		"out   adding: na\xc3\xafve (a) b.txt (stored 0%)\n"
		"out   adding: bare(1)\n"	// no note: the cut takes the blank it expects, here the e
		"out   adding: (x)\n"
		"out zip diagnostic: something\n"
		"err zip warning: couldn't write complete file type\n");
	BMessage files = PathsMessage({"x"});
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Zip()->Add(false, nullptr, &files, &added, progress.Messenger(),
		nullptr));
	// The path ends at the last opening bracket, less the blank before it. That keeps the (a) in
	// the third name, and leaves an empty string for the line that holds just (x).
	EXPECT_EQ((Args{"docs/", "src/main.c", "na\xc3\xafve (a) b.txt", "bar", ""}),
		StringsOf(added));
	// Progress shows the leaf, main.c for src/main.c. The folder docs/ and the empty path have no
	// leaf and send nothing.
	EXPECT_EQ((Args{"main.c", "na\xc3\xafve (a) b.txt", "bar"}), progress.Texts());
}

TEST_F(ZipContractTest, AddStatusTable)
{
	BMessage files = PathsMessage({"x"});
	BMessage numbers;
	// The field has the right name but holds a number, so no file name can be read from it.
	numbers.AddInt32("path", 1);
	struct Case {
		const char* what;
		bool creating;
		std::string archive;
		BMessage* files;
		std::string script;
		status_t expected;
		// How many times the tool may be started: 0 means that Add must refuse before running
		// anything. A missing archive is refused when adding but is fine when creating.
		size_t runs;
	} cases[] = {
		{"sound", false, Archive(), &files, "out   adding: x (stored 0%)", RESULT_DONE, 1},
		{"error text", false, Archive(), &files, "err zip error: Nothing to do!",
			RESULT_ERRORS_FOUND, 1},
		// zip's own warnings and errors come on standard output.
		{"name not matched", false, Archive(), &files,
			"out \tzip warning: name not matched: x\nout \n"
			"out zip error: Nothing to do! (try: zip -y -9 -r t.zip . -i x)", RESULT_ERRORS_FOUND, 1},
		{"one of two not matched", false, Archive(), &files,
			"out \tzip warning: name not matched: missing\nout   adding: x (stored 0%)",
			RESULT_ERRORS_FOUND, 1},
		{"damaged archive", false, Archive(), &files,
			"out \tzip warning: missing end signature--probably not a zip file (did you\n"
			"out \tzip warning: remember to use binary mode when you transferred it?)\n"
			"out \tzip warning: (if you are trying to read a damaged archive try -F)\nout \n"
			"out zip error: Zip file structure invalid (my archive.zip)", RESULT_ERRORS_FOUND, 1},
		{"unreadable file", false, Archive(), &files,
			"out \tzip warning: could not open for reading: x\n"
			"out \tzip warning: Not all files were readable", RESULT_ERRORS_FOUND, 1},
		{"vanished file", false, Archive(), &files, "out \tzip warning: x not found or empty",
			RESULT_ERRORS_FOUND, 1},
		{"write failure", false, Archive(), &files, "out zip I/O error: No space left on device",
			RESULT_ERRORS_FOUND, 1},
		{"file type note", false, Archive(), &files,
			"out \tzip warning: couldn't write complete file type\nout   adding: x (stored 0%)",
			RESULT_DONE, 1},
		{"FIFO skipped", false, Archive(), &files,
			"out \tzip warning: ignoring FIFO (Named Pipe) - use -FI to read: f\n"
			"out   adding: x (stored 0%)", RESULT_DONE, 1},
		{"names that look like complaints", false, Archive(), &files,
			"out   adding: zip error: x (stored 0%)\n"
			"out   adding: " + std::string(987, 'n')
			+ "zip error: y (stored 0%)", RESULT_DONE, 1},
		{"archive missing", false, fDir / "none.zip", &files, "", RESULT_ARCHIVE_MISSING, 0},
		{"creating", true, fDir / "none.zip", &files, "writeto none.zip PK", RESULT_DONE, 1},
		{"numbers", false, Archive(), &numbers, "", RESULT_UNKNOWN_ERROR, 0},
		{"no files message", false, Archive(), nullptr, "", RESULT_UNKNOWN_ERROR, 0},
	};
	for (const Case& c : cases) {
		// The call list is not emptied between cases, so the runs of this case are the growth from
		// here.
		size_t before = fStandIn.Calls().size();
		fStandIn.Script("zip", c.script);
		UseArchive(c.archive);
		BMessage added;
		EXPECT_EQ(c.expected, Zip()->Add(c.creating, nullptr, c.files, &added, nullptr, nullptr))
			<< c.what;
		EXPECT_EQ(c.runs, fStandIn.Calls().size() - before) << c.what;
	}
}

TEST_F(ZipContractTest, CancelledAddEndsTheTool)
{
	// The second line would come only after a long sleep. Add must therefore end the tool itself
	// instead of waiting for its output to finish.
	fStandIn.Script("zip", "out   adding: a (stored 0%)\nsleep 30000\nout   adding: b (stored 0%)");
	BMessage files = PathsMessage({"a", "b"});
	BMessage added;
	// Set before the call, so the cancellation is already there when Add first looks.
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Zip()->Add(false, nullptr, &files, &added, nullptr, &cancel));
	EXPECT_TRUE(ChildProcesses().empty());
	EXPECT_EQ(0, Zip()->fPipeMgr.CountArgs());
}

TEST_F(ZipContractTest, CreateAddsAndTakesTheNewArchive)
{
	std::string created = fDir / "new.zip";
	fStandIn.Script("zip", "writeto new.zip PK\nout   adding: f (stored 0%)");
	// The detour through sub must be gone from both the zip argument and fArchiveRef, which are
	// compared with the plain path.
	BPath path((fDir / "sub/../new.zip").c_str());
	BMessage files = PathsMessage({"f"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, Zip()->Create(&path, nullptr, &files, &added, nullptr, nullptr));
	EXPECT_EQ((Args{"-y", "-9", "-r", CopyOf(created), "f"}), WithCopiesNamed(LastArgs()));
	EXPECT_STREQ(created.c_str(), Zip()->fArchiveRef.Path());

	fStandIn.Script("zip", "out   adding: g (stored 0%)\nsleep 30000");
	// The cancelled Create names a different file, so a reference taken too early would show up as
	// other.zip in the last check.
	BPath other((fDir / "other.zip").c_str());
	volatile bool cancel = true;
	EXPECT_EQ(RESULT_CANCELLED, Zip()->Create(&other, nullptr, &files, &added, nullptr, &cancel));
	EXPECT_STREQ(created.c_str(), Zip()->fArchiveRef.Path()) << "a cancelled creation keeps it";
}

TEST_F(ZipContractTest, DeletePassesEscapedPatterns)
{
	ProgressRecorder progress;
	// Unlike Add, Delete hands zip patterns, so special characters are made literal: a star
	// becomes [*], a question mark [?], an opening bracket [[], and a backslash is doubled. A
	// closing bracket needs nothing once its opening one is escaped. The leading dash of -T gets a
	// backslash.
	BMessage request = PathsMessage({"a b", "st*r?", "[x]", "back\\slash", "-T", "na\xc3\xafve"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Zip()->Delete(report, &request, progress.Messenger(), nullptr));
	EXPECT_EQ(fStandIn.ToolPath("zip"), LastTool());
	EXPECT_EQ((Args{CopyOf(Archive()), "-d", "a b", "st[*]r[?]", "[[]x]", "back\\\\slash", "\\-T",
		"na\xc3\xafve"}), WithCopiesNamed(LastArgs()));
	EXPECT_EQ(nullptr, report) << "a Delete that ran leaves the report alone";
	EXPECT_EQ(0, Zip()->fPipeMgr.CountArgs());
}

// Separates zip's harmless notes from its complaints on both streams. An emptied archive is a
// success, a name without a match is a failure even when another member was deleted, and a member
// whose own name starts with zip error: must not count as a complaint. On the error stream the
// note about an empty archive is accepted only with its line end: the same words sent by errraw
// without one give RESULT_ERRORS_FOUND.
TEST_F(ZipContractTest, DeleteLinesAndErrorStream)
{
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		Args texts;
	} cases[] = {
		{"members", "out deleting: docs/a b.txt\nout deleting: top\nout other\n", RESULT_DONE,
			{"a b.txt", "top"}},
		{"emptied", "out deleting: last\nerr \tzip warning: zip file empty\n", RESULT_DONE,
			{"last"}},
		{"file type", "err zip warning: couldn't write complete file type", RESULT_DONE, {}},
		{"one character", "errraw x", RESULT_DONE, {}},
		{"warning without its line end", "errraw zip warning: zip file empty",
			RESULT_ERRORS_FOUND, {}},
		{"not matched", "err \tzip warning: name not matched: x\nerr zip error: Nothing to do!",
			RESULT_ERRORS_FOUND, {}},
		// What zip really prints, all of it on standard output.
		{"not matched on standard output", "out \tzip warning: name not matched: x\nout \n"
			"out zip error: Nothing to do! (my archive.zip)", RESULT_ERRORS_FOUND, {}},
		{"one matched, one not", "out \tzip warning: name not matched: y\nout deleting: x",
			RESULT_ERRORS_FOUND, {"x"}},
		{"damaged archive", "out \tzip warning: missing end signature--probably not a zip file"
			" (did you\nout \nout zip error: Zip file structure invalid (my archive.zip)",
			RESULT_ERRORS_FOUND, {}},
		{"emptied on standard output", "out deleting: last\nout \tzip warning: zip file empty",
			RESULT_DONE, {"last"}},
		{"member named like a complaint", "out deleting: zip error: x", RESULT_DONE, {"zip error: x"}},
	};
	for (const Case& c : cases) {
		fStandIn.Script("zip", c.script);
		ProgressRecorder progress;
		BMessage request = PathsMessage({"x"});
		char* report = nullptr;
		EXPECT_EQ(c.expected, Zip()->Delete(report, &request, progress.Messenger(), nullptr))
			<< c.what;
		EXPECT_EQ(c.texts, progress.Texts()) << c.what;
	}
}

TEST_F(ZipContractTest, DeleteChecksBeforeAnyRun)
{
	ProgressRecorder progress;
	BMessage numbers;
	numbers.AddInt32("path", 1);
	// A recognisable value that must be null after the two refused calls. It points at a literal,
	// so it may be reset but not freed.
	char* report = (char*)"kept";
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, Zip()->Delete(report, &numbers, progress.Messenger(), nullptr));
	UseArchive(fDir / "gone.zip");
	// The request is null as well, yet the missing archive decides the status.
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->Delete(report, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_TRUE(fStandIn.Calls().empty());
}
