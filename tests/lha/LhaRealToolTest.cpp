// The add-on loaded as the host loads it, driving the real jlha and lhasa on archives made on
// the spot and on small fixtures of other systems' archivers; results are checked on disk.
#include "LhaTestSupport.h"

#include "ArchiverCodes.h"

#include <MenuItem.h>
#include <Node.h>
#include <NodeInfo.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

// Used where order matters, unlike the sets below: StringsOf and progress.Texts() are compared
// with it name by name.
typedef std::vector<std::string> Names;
typedef std::map<std::string, std::string> Tree;

// Names that mean something to a shell, to a pattern or to a switch, and decoys that a
// pattern reading of one of them would also catch.
const Names kAwkward = {"a b.txt", "q\"uote's", "$HOME.txt", "st*r", "what?", "[br]",
	"back\\slash", "-x", "caf\xc3\xa9.txt", "sub/zz"};
// "[br]" read as a pattern takes "b" and "r", "what?" takes "whatX" and "st*r" takes "stXr";
// "sub/z" is there for a match by prefix, being the start of "sub/zz".
const Names kDecoys = {"stXr", "whatX", "b", "r", "backXslash", "sub/z"};

std::string Content(const std::string& name)
{
	// The name goes into the content, so that a member written under another member's name shows
	// up when contents are compared.
	return "content of " + name + "\n";
}

// Puts a folder first on PATH for the object's lifetime.
class FirstOnPath {
public:
	explicit FirstOnPath(const std::string& folder)
	{
		// The value is copied into fOld at once, since the setenv below may make the pointer from
		// getenv stale.
		const char* path = getenv("PATH");
		fOld = path != nullptr ? path : "";
		// The old PATH stays behind the new folder, so programs other than the one put in front
		// are still found.
		setenv("PATH", (folder + ":" + fOld).c_str(), 1);
	}
	~FirstOnPath() { setenv("PATH", fOld.c_str(), 1); }

private:
	std::string fOld;
};

class LhaRealToolTest : public ::testing::Test {
protected:
	// Builds the source folder anew for each test: the awkward names, the decoys and big.txt, then
	// a snapshot of them all for later comparison.
	LhaRealToolTest()
	{
		// An earlier Add left the process in a folder that is gone by now.
		if (chdir("/") != 0)
			ADD_FAILURE() << "cannot leave the working folder";
		MakeDirs(fDir / "src/sub");
		for (const std::string& name : kAwkward)
			WriteFile(fDir / ("src/" + name), Content(name));
		for (const std::string& name : kDecoys)
			WriteFile(fDir / ("src/" + name), Content(name));
		std::string lines;
		// The numbers jump about (0, 7919, 15838 and so on, wrapping at 100003), so the text does
		// not shrink to next to nothing; the damage tests need packed data that reaches well
		// beyond 300 bytes after the name.
		for (int i = 0; lines.size() < 100000; i++)
			lines += "line " + std::to_string(i * 7919 % 100003) + "\n";
		WriteFile(fDir / "src/big.txt", lines);
		// Taken last, when the folder is complete, and read only from then on; a test that expects
		// fewer members erases them from a copy.
		fExpected = ListTree(fDir / "src");
	}

	// The add-on anew, with tool (jlha when null) as lha.
	void Load(const char* tool = nullptr)
	{
		// PATH must be put back before the next FirstOnPath is made. With reset(new ...) alone the
		// new object would save the already changed PATH, and the old one's destructor would then
		// run after it and take the new folder off again.
		fPath.reset();
		// symlink() fails when the name exists, so the link of an earlier Load goes first; without
		// one the unlink fails and that does no harm.
		unlink((fDir / "bin/lha").c_str());
		if (tool != nullptr) {
			MakeDirs(fDir / "bin");
			symlink(tool, (fDir / "bin/lha").c_str());
			fPath.reset(new FirstOnPath(fDir / "bin"));
		}
		// Comes after PATH is settled, because fError is read right after construction and tells
		// whether the tool was found.
		fAddon.reset(new LoadedAddon("fmt_lha"));
		// An ASSERT that fails here leaves Load only; the calling test runs on.
		ASSERT_NE(nullptr, fAddon->Get()) << fAddon->Error();
		ASSERT_EQ(RESULT_DONE, (*fAddon)->fError) << "lha is installed";
	}

	Archiver* Lha() { return fAddon->Get(); }

	// The whole source folder as a new archive, made by the add-on with jlha.
	std::string MakeArchive(const std::string& leaf = "test.lzh")
	{
		// The archive goes beside src, not into it, so that packing "." cannot take in the archive
		// itself. Create also leaves the add-on pointing at the new archive: tests call Add right
		// after this without opening it.
		std::string archive = fDir / leaf;
		BPath path(archive.c_str());
		BMessage files = PathsMessage({"."});
		BMessage added;
		// EXPECT, not ASSERT, because ASSERT can only be used in a function that returns void.
		EXPECT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "src").c_str(), &files, &added,
			nullptr, nullptr)) << Lha()->ErrorText();
		return archive;
	}

	// Makes archive the one that Extract, Test, Add and Delete work on, as none of them takes an
	// archive argument. It expects a clean Open; tests of archives that must be refused call Open
	// themselves.
	void Use(const std::string& archive)
	{
		Lha()->ClearEntries();
		entry_ref ref = RefFor(archive);
		EXPECT_EQ(RESULT_DONE, Lha()->Open(&ref, nullptr)) << Lha()->ErrorText();
	}

	// The names of the files in archive, folders left out and a leading "./" cut off, so "./sub/z"
	// and "sub/z" compare equal. As it goes through Use, archive stays the open one afterwards,
	// and several tests rely on that for their next call.
	std::set<std::string> Listed(const std::string& archive)
	{
		Use(archive);
		std::set<std::string> names;
		for (const auto& entry : EntryNames(Lha()))
			if (!entry.second)
				names.insert(entry.first[0] == '.' && entry.first[1] == '/'
					? entry.first.substr(2) : entry.first);
		return names;
	}

	// Extracts from the archive opened last; a null request means the whole of it. The status is
	// returned unchecked because many callers expect a failure.
	status_t ExtractInto(const std::string& folder, BMessage* request)
	{
		// The folder is made first, so that the ref is taken of one that exists.
		MakeDirs(folder);
		entry_ref destination = RefFor(folder);
		ProgressRecorder progress;
		return Lha()->Extract(&destination, request, progress.Messenger(), nullptr);
	}

	// ListTree marks a folder with the content "<dir>"; dropping those leaves a set that can be
	// compared with Listed.
	std::set<std::string> Files(const Tree& tree)
	{
		std::set<std::string> files;
		for (const auto& [path, content] : tree)
			if (content != "<dir>")
				files.insert(path);
		return files;
	}

	// Members are destroyed from the last to the first: the add-on goes, then PATH is put back,
	// then the temporary folder's object goes.
	TempDir fDir;
	Tree fExpected;
	std::unique_ptr<FirstOnPath> fPath;
	std::unique_ptr<LoadedAddon> fAddon;
};

}	// namespace

// Listing is compared by file names only, extraction by the whole tree with folders and contents.
TEST_F(LhaRealToolTest, CreatedArchiveListsEveryNameAndExtractsWhole)
{
	Load();
	std::string archive = MakeArchive();
	// Starts out empty, so a type that cannot be read fails the comparison instead of comparing
	// garbage.
	char type[256] = "";
	BNode node(archive.c_str());
	BNodeInfo(&node).GetType(type);
	EXPECT_STREQ("application/x-lzh", type);
	EXPECT_EQ(Files(fExpected), Listed(archive));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", nullptr)) << Lha()->ErrorText();
	EXPECT_EQ(fExpected, ListTree(fDir / "out"));
	// Test allocates the report with new[] and hands it over; the caller frees it with delete[].
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "- Tested")) << report;
	delete[] report;
	// Nothing but the archive is left beside it: no backup, no work folder.
	EXPECT_EQ((std::set<std::string>{"out", "src", "test.lzh"}), [&] {
		// Keeps the top level only: "src" stays, "src/big.txt" is dropped for its slash.
		std::set<std::string> top;
		for (const auto& [path, content] : ListTree(fDir.Path()))
			if (path.find('/') == std::string::npos)
				top.insert(path);
		return top;
	}());
}

TEST_F(LhaRealToolTest, EachAwkwardNameExtractsAndDeletesThatMemberOnly)
{
	Load();
	std::string archive = MakeArchive();
	int n = 0;
	for (const std::string& name : kAwkward) {
		Use(archive);
		// A new folder for each name (one0, one1, ...), so that files of an earlier round cannot
		// count as extracted in this one.
		std::string folder = fDir / ("one" + std::to_string(n++));
		BMessage request = PathsMessage({name});
		EXPECT_EQ(RESULT_DONE, ExtractInto(folder, &request)) << name << Lha()->ErrorText();
		std::map<std::string, std::string> got = ListTree(folder);
		// The [] adds an empty text for a name that is not there, so a missing member fails on
		// this line and not on the next.
		EXPECT_EQ(Content(name), got[name]) << name;
		EXPECT_EQ(std::set<std::string>{name}, Files(got)) << name;

		std::string copy = fDir / "copy.lzh";
		// Delete works on a fresh copy, because every round needs the archive with all its
		// members.
		WriteFile(copy, ReadFile(archive));
		Use(copy);
		char* report = nullptr;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, Lha()->Delete(report, &request, progress.Messenger(), nullptr))
			<< name << Lha()->ErrorText();
		std::set<std::string> left = Files(fExpected);
		// Just this one name may go: deleting "st*r" has to leave "stXr", and deleting "sub/zz"
		// has to leave "sub/z".
		left.erase(name);
		EXPECT_EQ(left, Listed(copy)) << name;
	}
}

TEST_F(LhaRealToolTest, ANamedFolderStandsForItsMembers)
{
	Load();
	std::string archive = MakeArchive();
	Use(archive);
	BMessage request = PathsMessage({"sub"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", &request)) << Lha()->ErrorText();
	EXPECT_EQ((std::set<std::string>{"sub/z", "sub/zz"}), Files(ListTree(fDir / "out")));
	char* report = nullptr;
	// Runs after the extraction, on the same archive, since the members are gone once it succeeds.
	EXPECT_EQ(RESULT_DONE, Lha()->Delete(report, &request, nullptr, nullptr))
		<< Lha()->ErrorText();
	std::set<std::string> left = Files(fExpected);
	left.erase("sub/z");
	left.erase("sub/zz");
	EXPECT_EQ(left, Listed(archive));
}

TEST_F(LhaRealToolTest, AddKeepsTheArchivesIdentityAndRefusesNamesJlhaWouldChange)
{
	Load();
	std::string archive = MakeArchive();
	// A mode unlike the usual default, so that an archive made anew with default rights would be
	// noticed.
	chmod(archive.c_str(), 0640);
	// A second name for the same inode: if Add put a new file in the archive's place, this name
	// would keep the old bytes.
	ASSERT_EQ(0, link(archive.c_str(), (fDir / "hard link.lzh").c_str()));
	struct stat before;
	stat(archive.c_str(), &before);
	MakeDirs(fDir / "more");
	WriteFile(fDir / "more/new file.txt", "new\n");
	// jlha itself would replace this with the old archive.
	WriteFile(fDir / "test.bak", "the user's own file\n");
	BMessage files = PathsMessage({"new file.txt"});
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Lha()->Add(false, (fDir / "more").c_str(), &files, &added,
		progress.Messenger(), nullptr)) << Lha()->ErrorText();
	EXPECT_EQ((Names{"new file.txt"}), StringsOf(added));
	EXPECT_EQ((Names{"new file.txt"}), progress.Texts());
	struct stat after;
	stat(archive.c_str(), &after);
	// Same inode and same mode mean the old file was written into; the hard link below must then
	// show the new content too.
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(0640u, after.st_mode & 07777);
	EXPECT_EQ(ReadFile(archive), ReadFile(fDir / "hard link.lzh"));
	EXPECT_EQ(1u, Listed(archive).count("new file.txt"));
	EXPECT_EQ("the user's own file\n", ReadFile(fDir / "test.bak"));

	// jlha would store this name as "??.txt".
	std::string unchanged = ReadFile(archive);
	WriteFile(fDir / "more/\xe6\x97\xa5\xe6\x9c\xac.txt", "nihon\n");
	files = PathsMessage({"\xe6\x97\xa5\xe6\x9c\xac.txt"});
	// The refusal has to name the file in the error text and leave the archive byte for byte as it
	// was.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "more").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "\xe6\x97\xa5\xe6\x9c\xac.txt"));
	EXPECT_EQ(unchanged, ReadFile(archive));
}

TEST_F(LhaRealToolTest, HeaderLevelAndCompatibleFormatReachTheTool)
{
	Load();
	struct Case {
		const char* level;
		bool compatible;
		int headerLevel;	// byte 20 of the first header
	} cases[] = {{"0 (Fastest)", false, 0}, {"1", false, 1}, {"2 (Best)", false, 2},
		{"2 (Best)", true, 2}};
	int n = 0;
	for (const Case& c : cases) {
		Lha()->fSettingsMenu->FindItem(c.level)->SetMarked(true);
		// Set in every case, to false as well, because one add-on serves them all and a mark would
		// otherwise stay for the next case.
		Lha()->fSettingsMenu->FindItem("LHarc compatible format")->SetMarked(c.compatible);
		// The whole source folder cannot be packed at level 0, so this case first expects the
		// refusal and then packs names that the level can hold.
		if (c.headerLevel == 0) {
			// A level 0 header would store "back\\slash" as "back/slash".
			BPath path((fDir / "level0.lzh").c_str());
			BMessage files = PathsMessage({"."});
			EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Create(&path, (fDir / "src").c_str(),
				&files, nullptr, nullptr, nullptr));
			EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "back\\slash"));
			EXPECT_FALSE(Exists(fDir / "level0.lzh"));
			// The same path is used again, which works only because the refused Create left no
			// file there.
			files = PathsMessage({"a b.txt", "sub"});
			EXPECT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "src").c_str(), &files,
				nullptr, nullptr, nullptr)) << Lha()->ErrorText();
			std::string data = ReadFile(fDir / "level0.lzh");
			// Byte 20 may be read only when there are at least 21 bytes; the ASSERT ends the test
			// before a short file is indexed.
			ASSERT_GT(data.size(), 21u);
			EXPECT_EQ(0, data[20]);
			EXPECT_EQ((std::set<std::string>{"a b.txt", "sub/z", "sub/zz"}),
				Listed(fDir / "level0.lzh"));
			continue;
		}
		// The counter moves only for cases that get here, giving made0.lzh to made2.lzh for the
		// last three.
		std::string archive = MakeArchive("made" + std::to_string(n++) + ".lzh");
		std::string data = ReadFile(archive);
		ASSERT_GT(data.size(), 21u);
		EXPECT_EQ(c.headerLevel, data[20]) << c.level;
		EXPECT_EQ(Files(fExpected), Listed(archive)) << c.level;
	}
}

TEST_F(LhaRealToolTest, DamagedAndCutArchivesAreReported)
{
	Load();
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	// A byte in the middle of big.txt's compressed data: jlha itself notices nothing.
	size_t at = data.find("big.txt");
	ASSERT_NE(std::string::npos, at);
	std::string damaged = data;
	// XOR with a value other than zero is sure to change the byte, whatever it was. The name
	// stands uncompressed in the header, and 200 bytes on from it is past the header and inside
	// the packed data.
	damaged[at + 200] = (char)(damaged[at + 200] ^ 0x55);
	WriteFile(archive, damaged);
	Use(archive);
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "big.txt")) << report;
	delete[] report;
	// Extraction must find the damage on its own too, and name the member.
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "out", nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "big.txt")) << Lha()->ErrorText();

	// Cut inside big.txt's data: both programs list it whole, its data tells.
	for (const char* tool : {(const char*)nullptr, "/usr/bin/lhasa"}) {
		Load(tool);
		// Cut from the intact data, not from the damaged copy, so the cut is the only fault. The
		// header stays whole and about 300 bytes after the start of the name remain.
		WriteFile(archive, data.substr(0, at + 300));
		Use(archive);
		EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "cut", nullptr)) << tool;
		EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "big.txt")) << Lha()->ErrorText();
		report = nullptr;
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr)) << tool;
		delete[] report;
	}
}

TEST_F(LhaRealToolTest, HeadersNeitherProgramCanReadKeepTheArchiveFromBeingChanged)
{
	// Both programs skip a header they cannot read without a word, and read a text file as an
	// empty archive; jlha would write either anew without what it skipped.
	Load();
	// Made with jlha before the loop; every round writes its own damaged.lzh from these bytes.
	std::string data = ReadFile(MakeArchive());
	size_t name = data.find("big.txt");
	ASSERT_NE(std::string::npos, name);
	std::string damagedHeader = data;
	// Turns the "b" of "big.txt" into "c" in the header; no length changes, so the members behind
	// it stay where they were.
	damagedHeader[name] ^= 1;
	std::string text;
	for (int i = 0; text.size() < 2000; i++)
		text += "not an archive, line " + std::to_string(i) + "\n";
	struct Case {
		const char* what;
		std::string content;
	} cases[] = {{"a header damaged", damagedHeader}, {"a text file", text}};

	for (const Case& c : cases) {
		for (const char* tool : {(const char*)nullptr, "/usr/bin/lhasa"}) {
			SCOPED_TRACE(std::string(c.what) + (tool ? " with lhasa" : " with jlha"));
			Load(tool);
			std::string archive = fDir / "damaged.lzh";
			WriteFile(archive, c.content);
			// Open is called here and not through Use, which would count the expected error as a
			// failure.
			Lha()->ClearEntries();
			entry_ref ref = RefFor(archive);
			EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Open(&ref, nullptr));
			EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "headers that cannot be read"))
				<< Lha()->ErrorText();
			char* report = nullptr;
			BMessage files = PathsMessage({"a b.txt"});
			// Only "not done" is asked for, since the code may differ by tool: a change with lhasa
			// gives RESULT_NOT_SUPPORTED elsewhere in these tests.
			EXPECT_NE(RESULT_DONE, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
				nullptr, nullptr));
			BMessage request = PathsMessage({"sub/z"});
			EXPECT_NE(RESULT_DONE, Lha()->Delete(report, &request, nullptr, nullptr));
			EXPECT_EQ(c.content, ReadFile(archive)) << "the archive was changed";
		}
	}
}

TEST_F(LhaRealToolTest, TheJavaVMsNotesOfItsOptionsAreNoError)
{
	// jlha's VM says on the error stream that it picked up the options it was given.
	setenv("JAVA_TOOL_OPTIONS", "-Dfile.encoding=UTF-8", 1);
	setenv("_JAVA_OPTIONS", "-Xss4m", 1);
	Load();
	std::string archive = MakeArchive();
	EXPECT_EQ(Files(fExpected), Listed(archive));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", nullptr)) << Lha()->ErrorText();
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	// Taken back so that later tests in this process run without them. The checks above are
	// EXPECTs, so a failed one still reaches this line.
	unsetenv("JAVA_TOOL_OPTIONS");
	unsetenv("_JAVA_OPTIONS");
}

TEST_F(LhaRealToolTest, ACutAtAMembersEndReadsAsAShorterArchive)
{
	// Neither program says anything of what follows the last header it could read, and the
	// add-on reads only what they print: such a cut cannot be told from a shorter archive.
	Load();
	// Two archives that begin with the same member: "a b.txt" alone, and "a b.txt" followed by
	// big.txt.
	for (const auto& [leaf, names] : {std::make_pair("first.lzh", Names{"a b.txt"}),
			std::make_pair("both.lzh", Names{"a b.txt", "big.txt"})}) {
		BMessage files = PathsMessage(names);
		BPath path((fDir / leaf).c_str());
		ASSERT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "src").c_str(), &files, nullptr,
			nullptr, nullptr)) << Lha()->ErrorText();
	}
	std::string alone = ReadFile(fDir / "first.lzh");
	std::string archive = fDir / "both.lzh";
	std::string data = ReadFile(archive);
	// Without its end mark the first member's archive is the head of the whole one.
	ASSERT_EQ(alone.substr(0, alone.size() - 1), data.substr(0, alone.size() - 1));
	WriteFile(archive, data.substr(0, alone.size() - 1));
	EXPECT_EQ((std::set<std::string>{"a b.txt"}), Listed(archive));
	char* report = nullptr;
	// A cut at a member's end passes as sound, while a cut inside a member's data is reported.
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
}

TEST_F(LhaRealToolTest, OtherSystemsMembersListAndExtractWithBothPrograms)
{
	for (const char* tool : {(const char*)nullptr, "/usr/bin/lhasa"}) {
		Load(tool);
		Use(LhaFixture("systems.lzh"));
		// Compared as a list, so order counts too; a folder comes with its trailing "/" and true.
		EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"dos.txt", false},
			{"win95.txt", false}, {"winnt.txt", false}, {"os2.txt", false},
			{"java.txt", false}, {"mac os.txt", false}, {"unix dir/", true},
			{"unix dir/plain.txt", false}}), EntryNames(Lha()));
		// One folder for each program, so the second cannot pass on files the first one wrote.
		std::string out = fDir / (tool ? "lhasa" : "jlha");
		EXPECT_EQ(RESULT_DONE, ExtractInto(out, nullptr)) << Lha()->ErrorText();
		EXPECT_EQ("from Mac OS\n", ReadFile(out + "/mac os.txt"));
		EXPECT_EQ("from Unix\n", ReadFile(out + "/unix dir/plain.txt"));
	}
}

TEST_F(LhaRealToolTest, LevelThreeHeadersListWithLhasaAndAreReportedWithJlha)
{
	Load();
	Lha()->ClearEntries();
	entry_ref ref = RefFor(LhaFixture("level3.lzh"));
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Open(&ref, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "jlha lists 0 of the archive's 2 members"))
		<< Lha()->ErrorText();
	// The failed Open does not block the call, but extraction must not claim success either.
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "jlha", nullptr));

	Load("/usr/bin/lhasa");
	Use(LhaFixture("level3.lzh"));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"level3.txt", false},
		{"second.txt", false}}), EntryNames(Lha()));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "lhasa", nullptr)) << Lha()->ErrorText();
	EXPECT_EQ("from a level 3 header\n", ReadFile(fDir / "lhasa/level3.txt"));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
}

TEST_F(LhaRealToolTest, MembersBehindALevelThreeHeaderKeepJlhaFromChangingTheArchive)
{
	// jlha's archive without its end mark, then level 3 members: jlha lists its own members
	// and stops, lhasa lists all five. jlha would write the archive anew without the last two.
	Load();
	BMessage files = PathsMessage({"a b.txt", "sub"});
	BPath path((fDir / "mixed.lzh").c_str());
	ASSERT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr)) << Lha()->ErrorText();
	std::string head = ReadFile(fDir / "mixed.lzh");
	// The last byte of jlha's archive is its end mark; it is dropped so that a reader goes on into
	// the level 3 members.
	std::string mixed = head.substr(0, head.size() - 1) + ReadFile(LhaFixture("level3.lzh"));
	WriteFile(fDir / "mixed.lzh", mixed);
	// Open succeeds here, unlike with level3.lzh alone, where jlha lists nothing; the missing
	// members come out only in Test and on a change.
	EXPECT_EQ((std::set<std::string>{"a b.txt", "sub/z", "sub/zz"}), Listed(fDir / "mixed.lzh"));

	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	// The 4 are "a b.txt", "sub/z", "sub/zz" and the folder, which Listed leaves out; the two
	// level 3 members make 6.
	EXPECT_NE(nullptr, strstr(report, "jlha lists 4 of the archive's 6 members")) << report;
	delete[] report;
	files = PathsMessage({"big.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	BMessage request = PathsMessage({"a b.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ(mixed, ReadFile(fDir / "mixed.lzh"));
}

TEST_F(LhaRealToolTest, TraversalMembersStayInsideTheDestination)
{
	for (const char* tool : {(const char*)nullptr, "/usr/bin/lhasa"}) {
		Load(tool);
		Use(LhaFixture("traversal.lzh"));
		// The destination lies one level down, so a member that climbs out of it would land in a
		// folder of this test, where the check below looks.
		std::string out = fDir / (tool ? "lhasa/dest" : "jlha/dest");
		// The status is left open; what counts is which files are on disk afterwards.
		ExtractInto(out, nullptr);
		// A harmless member has to come out, or the test would also pass when nothing was
		// extracted at all.
		EXPECT_EQ("inside\n", ReadFile(out + "/inside.txt"));
		EXPECT_FALSE(Exists(fDir / (tool ? "lhasa/escaped.txt" : "jlha/escaped.txt")));
		EXPECT_FALSE(Exists("/tmp/absolute-lha-test.txt"));
	}
}

TEST_F(LhaRealToolTest, LhasaListsExtractsAndTestsButRefusesChanges)
{
	Load();
	// Made with jlha before the switch, because lhasa only reads.
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	Load("/usr/bin/lhasa");
	// Only the number of files is compared here, not their names.
	EXPECT_EQ(Files(fExpected).size(), Listed(archive).size());
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	BMessage plain = PathsMessage({"a b.txt", "[br]", "-x"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", &plain)) << Lha()->ErrorText();
	EXPECT_EQ((std::set<std::string>{"a b.txt", "[br]", "-x"}), Files(ListTree(fDir / "out")));
	// lhasa reads "st*r" as a pattern that takes "stXr" too: refused, nothing written.
	BMessage pattern = PathsMessage({"st*r"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "pattern", &pattern));
	// ExtractInto makes the folder itself, so an empty tree means that no member was written.
	EXPECT_TRUE(ListTree(fDir / "pattern").empty());

	BMessage files = PathsMessage({"big.txt"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Delete(report, &plain, nullptr, nullptr));
	EXPECT_EQ(data, ReadFile(archive));

	// lhasa's own CRC check.
	size_t at = data.find("big.txt");
	// Changes data only after the comparison above has used it as the untouched archive.
	data[at + 200] = (char)(data[at + 200] ^ 0x55);
	WriteFile(archive, data);
	report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Test(report, nullptr, nullptr));
	delete[] report;
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "damaged", nullptr));
}

TEST_F(LhaRealToolTest, ACancelledAddLeavesTheArchiveAsItWas)
{
	Load();
	std::string archive = MakeArchive();
	std::string before = ReadFile(archive);
	// Already true when Add starts, so the run has to end as cancelled however early the flag is
	// looked at.
	volatile bool cancel = true;
	BMessage files = PathsMessage({"."});
	EXPECT_EQ(RESULT_CANCELLED, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, &cancel));
	EXPECT_EQ(before, ReadFile(archive));
	EXPECT_EQ(ListTree(fDir.Path()).count("test.bak"), 0u);
}
