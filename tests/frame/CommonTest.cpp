// The shared add-on pieces: the standard run, line reading, request checks, progress, menus,
// and loading an add-on as the host does.
#include "TestSupport.h"

#include "ArchiverAddon.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>

namespace {

// Each piece of an over-long line gets a trailing "~", so a test can tell a cut piece from a whole
// line. The reader ends the same way on a cancel and at the end of the stream, so Cancelled() has
// to be asked after the loop. Passing null for cancel means the reading can't be cancelled.
status_t ReadAllLines(FILE* output, std::vector<std::string>* lines, volatile bool* cancel)
{
	LineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next())
		lines->push_back(std::string(reader.Line()) + (reader.Partial() ? "~" : ""));
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

TEST(LineReaderTest, OverLongLinesComeInMarkedPieces)
{
	// The stream reads straight from this string, so the string must outlive it. The 2000 letters
	// arrive as 997 + 997 + 6: two marked pieces and an unmarked last one. With the two short
	// lines that makes five entries.
	std::string text = std::string(2000, 'a') + "\nshort\nlast without end";
	FILE* stream = fmemopen(&text[0], text.size(), "r");
	std::vector<std::string> lines;
	ReadAllLines(stream, &lines, nullptr);
	fclose(stream);
	ASSERT_EQ(5u, lines.size());
	EXPECT_EQ(std::string(997, 'a') + "~", lines[0]);
	EXPECT_EQ(std::string(997, 'a') + "~", lines[1]);
	EXPECT_EQ(std::string(6, 'a'), lines[2]) << "the last piece holds the line end";
	EXPECT_EQ("short", lines[3]);
	EXPECT_EQ("last without end", lines[4]) << "no character is lost";
}

class RunToolTest : public ::testing::Test {
protected:
	RunToolTest() : fStandIn({"tool"}) {}

	void Build()
	{
		// Flushing first lets a test call this repeatedly: the list always ends up with exactly
		// two arguments, the tool's path and "arg".
		fHost.fPipeMgr.FlushArgs();
		fHost.fPipeMgr << fStandIn.ToolPath("tool").c_str() << "arg";
	}

	StandIn fStandIn;
	Archiver fHost;
};

TEST_F(RunToolTest, CancelStopsAfterTheFirstLineAndEndsTheTool)
{
	fStandIn.Script("out one\nout two\nsleep 30000\nout three");
	Build();
	// Set before the run starts, so the parser gives up before any line reaches the vector,
	// although the tool has written two.
	volatile bool cancel = true;
	std::vector<std::string> lines;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadAllLines(output, &lines, &cancel); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.flushAfter = true;
	auto started = std::chrono::steady_clock::now();
	EXPECT_EQ(RESULT_CANCELLED, RunTool(fHost, run).result);
	// The script is still in its long sleep at this point, so the bound fails if RunTool waits for
	// the tool to finish by itself.
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
	EXPECT_TRUE(lines.empty());
	EXPECT_EQ(0, fHost.fPipeMgr.CountArgs());
	// The tool must be gone and reaped by the time RunTool returns, not merely told to stop.
	EXPECT_TRUE(ChildProcesses().empty());
}

// The same tool output and the same parser result go through each error stream mode. Only
// ERRORS_READ_ERR_STREAM replaces the parser's result, because the tool wrote a warning; only
// ERRORS_AS_TEXT hands that warning back as text.
TEST_F(RunToolTest, ResultFollowsTheErrorStreamUse)
{
	fStandIn.Script("out listed\nerr tool: warning");
	struct Case {
		ErrorStreamUse use;
		status_t expected;
	} cases[] = {
		{ERRORS_NOT_READ, RESULT_ARCHIVE_ERROR},
		{ERRORS_READ_ERR_STREAM, RESULT_ERRORS_FOUND},
		{ERRORS_AS_TEXT, RESULT_ARCHIVE_ERROR},
	};
	for (const Case& c : cases) {
		Build();
		ToolRun run;
		run.parser = [](FILE* output) {
			std::vector<std::string> lines;
			ReadAllLines(output, &lines, nullptr);
			// The error code here stands for success of the reading: it differs from RESULT_DONE,
			// so the expectations show whether the parser's own result came through.
			return lines == std::vector<std::string>{"listed"} ? RESULT_ARCHIVE_ERROR : RESULT_DONE;
		};
		run.errors = c.use;
		ToolOutcome ran = RunTool(fHost, run);
		EXPECT_EQ(c.expected, ran.result) << c.use;
		EXPECT_EQ(c.use == ERRORS_AS_TEXT ? "tool: warning\n" : "",
			std::string(ran.errors.String()));
		EXPECT_EQ(2, fHost.fPipeMgr.CountArgs()) << "kept without flushAfter";
	}
}

TEST_F(RunToolTest, RunToEndLetsALoudToolFinishUnread)
{
	// Far more than a pipe holds, on both streams: if either were left open and undrained, the
	// tool would block in its write and the run would never end.
	fStandIn.Script("outbulk 20000000\nerrbulk 20000000");
	Build();
	ToolRun run;
	run.runToEnd = true;
	EXPECT_EQ(RESULT_DONE, RunTool(fHost, run).result);
	EXPECT_EQ(1u, fStandIn.Calls().size());
}

TEST_F(RunToolTest, MissingToolGivesMinusOne)
{
	fHost.fPipeMgr.FlushArgs();
	fHost.fPipeMgr << "/no/such/tool";
	ToolRun run;
	run.flushAfter = true;
	// A tool that can't be started gives -1 rather than one of the RESULT_ codes, and flushAfter
	// still empties the arguments.
	EXPECT_EQ(-1, RunTool(fHost, run).result);
	EXPECT_EQ(0, fHost.fPipeMgr.CountArgs());
}

TEST(RequestTest, PathFieldChecksAndArguments)
{
	BMessage strings = PathsMessage({"a*b", "c d"});
	BMessage numbers('list');
	numbers.AddInt32("path", 7);
	BMessage empty('list');
	// No message at all is accepted, but a message whose "path" field is absent or not a string is
	// refused.
	EXPECT_EQ(RESULT_DONE, CheckPathField(nullptr));
	EXPECT_EQ(RESULT_DONE, CheckPathField(&strings));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, CheckPathField(&numbers));
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, CheckPathField(&empty));

	PipeMgr arguments;
	AppendPaths(arguments, &strings, SupressWildcards, true);
	AppendPaths(arguments, nullptr);
	ASSERT_EQ(2, arguments.CountArgs());
	// The paths come out last first, with the star escaped and the space left alone, since each
	// path is an argument of its own. The null message adds nothing, hence two.
	EXPECT_STREQ("c d", arguments.ArgAt(0));
	EXPECT_STREQ("a\\*b", arguments.ArgAt(1));
}

TEST(RequestTest, PathStringsReadEveryStringInOrder)
{
	BMessage strings = PathsMessage({"b", "a*", "c d", ""});
	BMessage numbers('list');
	numbers.AddInt32("path", 7);
	BMessage empty('list');
	// Unlike AppendPaths above, this keeps the order, leaves wildcards unescaped and keeps the
	// empty string as an entry.
	EXPECT_EQ((std::vector<std::string>{"b", "a*", "c d", ""}), PathStrings(&strings));
	EXPECT_TRUE(PathStrings(&numbers).empty());
	EXPECT_TRUE(PathStrings(&empty).empty());
	EXPECT_TRUE(PathStrings(nullptr).empty());
}

TEST(RequestTest, ExtractChecksInOrder)
{
	TempDir dir;
	WriteFile(dir / "archive.tar", "x");
	WriteFile(dir / "plain", "x");
	mkdir((dir / "out").c_str(), 0755);
	Archiver host;
	get_ref_for_path((dir / "archive.tar").c_str(), &host.fArchiveRef);
	ProgressRecorder progress;
	BMessage numbers('list');
	numbers.AddInt32("path", 1);
	entry_ref out = RefFor(dir / "out"), plain = RefFor(dir / "plain"), none = RefFor(dir / "none");

	EXPECT_EQ(RESULT_DONE, CheckExtract(host, &out, nullptr, progress.Messenger()));
	// A plain file as destination counts as missing, just like a name that doesn't exist.
	EXPECT_EQ(RESULT_DEST_MISSING, CheckExtract(host, &plain, nullptr, progress.Messenger()));
	EXPECT_EQ(RESULT_DEST_MISSING, CheckExtract(host, &none, nullptr, progress.Messenger()));
	EXPECT_EQ(RESULT_DONE, CheckExtract(host, &none, nullptr, nullptr)) << "no messenger, no test";
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, CheckExtract(host, &out, &numbers, progress.Messenger()));
	get_ref_for_path((dir / "gone.tar").c_str(), &host.fArchiveRef);
	// The path field is bad here too, yet the missing archive is what gets reported: it is checked
	// first.
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, CheckExtract(host, &plain, &numbers, nullptr));
}

TEST(ProgressTest, EachMessageCarriesOneTextAndTheDelta)
{
	ProgressRecorder recorder(20);
	ProgressSender sender(recorder.Messenger());
	sender.Send("a");
	// The send waited for the answer, so the record is there already.
	EXPECT_EQ(1u, recorder.Records().size());
	sender.Send("b c");
	std::vector<ProgressRecorder::Record> records = recorder.Records();
	ASSERT_EQ(2u, records.size());
	for (const ProgressRecorder::Record& record : records) {
		EXPECT_EQ((uint32)MSG_PROGRESS, record.what);
		EXPECT_EQ(1, record.textCount);
		EXPECT_FLOAT_EQ(1.0f, record.delta);
	}
	EXPECT_EQ("b c", records[1].text);
	ProgressSender silent(nullptr);
	silent.Send("nobody");	// no messenger: nothing sent, no crash
}

TEST(SettingsMenuTest, BuildersAndReaders)
{
	BMenu* settings = NewSettingsMenu("zip");
	settings->AddItem(NewRadioSubmenu("Compression level", {"0 (none)", "1", "6 (default)", "9"}, 2));
	settings->AddItem(NewCheckSubmenu("Options", {{"Recurse into folders", true}, {"Junk paths", false}}));
	EXPECT_EQ(B_ITEMS_IN_COLUMN, settings->Layout());
	EXPECT_TRUE(settings->SubmenuAt(0)->IsRadioMode());
	EXPECT_FALSE(settings->SubmenuAt(1)->IsRadioMode());
	EXPECT_EQ(nullptr, settings->FindItem("1")->Message());
	EXPECT_EQ((uint32)MSG_MENU_ITEM, settings->FindItem("Junk paths")->Message()->what);

	// The label only picks the submenu; the answer is the marked item in it. Asking by "9" gives
	// 2, the place of "6 (default)", and after "9" is marked, asking by "1" gives 3.
	EXPECT_EQ(2, MarkedIndex(settings, "9"));
	EXPECT_STREQ("6 (default)", MarkedLabel(settings, "1"));
	EXPECT_TRUE(IsMarked(settings, "Recurse into folders"));
	EXPECT_FALSE(IsMarked(settings, "Junk paths"));
	EXPECT_FALSE(IsMarked(settings, "No such item"));
	settings->FindItem("9")->SetMarked(true);
	EXPECT_EQ(3, MarkedIndex(settings, "1"));
	EXPECT_EQ(-1, MarkedIndex(settings, "No such item"));
	delete settings;
}

TEST(AddonLoadingTest, TrivialAddonLoadsThroughItsFactory)
{
	void* handle = dlopen(TRIVIAL_ADDON, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(nullptr, handle) << dlerror();
	typedef Archiver* (*Factory)();
	Factory factory = reinterpret_cast<Factory>(dlsym(handle, "load_archiver"));
	ASSERT_NE(nullptr, factory);
	// The mangled name is the add-on class's constructor, which must stay hidden.
	EXPECT_EQ(nullptr, dlsym(handle, "_ZN15TrivialArchiverC1Ev")) << "only the factory is exported";

	Archiver* archiver = factory();
	ASSERT_NE(nullptr, archiver);
	// The missing tool shows only in fError; type, extension and MIME types are filled in all the
	// same.
	EXPECT_EQ(RESULT_BINARY_MISSING, archiver->fError);
	EXPECT_STREQ("trivial", archiver->fArchiveType);
	EXPECT_STREQ(".triv", archiver->fArchiveExtension);
	ASSERT_EQ(2, archiver->fMimeTypeList.CountItems());
	EXPECT_STREQ("application/x-trivial", (const char*)archiver->fMimeTypeList.ItemAt(0));
	delete archiver;

	StandIn standIn({"trivial-tool"});
	archiver = factory();
	EXPECT_EQ(RESULT_DONE, archiver->fError);
	delete archiver;
	// Both archivers are deleted before this, because their code lives in the library being
	// unloaded.
	dlclose(handle);
}

}	// namespace
