// The add-on loaded as the host loads it, driving the real jlha and lhasa on archives made on
// the spot and on small fixtures of other systems' archivers; results are checked on disk.
#include "LhaTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>
#include <Node.h>
#include <NodeInfo.h>

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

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
	explicit FirstOnPath(const std::string& folder, bool alone = false)
	{
		const char* path = getenv("PATH");
		fOld = path != nullptr ? path : "";
		setenv("PATH", (alone ? folder : folder + ":" + fOld).c_str(), 1);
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

	// The add-on anew, with tool (jlha when null) as lha; alone, no other program is found
	// (jlha's script names what it runs by full paths).
	void Load(const char* tool = nullptr, bool alone = false)
	{
		fPath.reset();
		unlink((fDir / "bin/lha").c_str());
		if (alone && tool == nullptr)
			tool = "/usr/bin/jlha";
		if (tool != nullptr) {
			MakeDirs(fDir / "bin");
			symlink(tool, (fDir / "bin/lha").c_str());
			fPath.reset(new FirstOnPath(fDir / "bin", alone));
		}
		fAddon.reset(new LoadedAddon("fmt_lha"));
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
	// jlha alone reads its own backslashes back: lhasa reads one in a level 1 header as a
	// path separator (below).
	Load(nullptr, true);
	struct Case {
		const char* level;
		bool compatible;
		int headerLevel;	// byte 20 of the first header
	} cases[] = {{"0 (Fastest)", false, 0}, {"1", false, 1}, {"2 (Best)", false, 2},
		{"2 (Best)", true, 2}};
	int n = 0;
	for (const Case& c : cases) {
		Lha()->fSettingsMenu->FindItem(c.level)->SetMarked(true);
		Lha()->fSettingsMenu->FindItem("LHarc compatible format")->SetMarked(c.compatible);
		if (c.headerLevel == 0) {
			// A level 0 header would store "back\\slash" as "back/slash".
			BPath path((fDir / "level0.lzh").c_str());
			BMessage files = PathsMessage({"."});
			EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Create(&path, (fDir / "src").c_str(),
				&files, nullptr, nullptr, nullptr));
			EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "back\\slash"));
			EXPECT_FALSE(Exists(fDir / "level0.lzh"));
			files = PathsMessage({"a b.txt", "sub"});
			EXPECT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "src").c_str(), &files,
				nullptr, nullptr, nullptr)) << Lha()->ErrorText();
			std::string data = ReadFile(fDir / "level0.lzh");
			ASSERT_GT(data.size(), 21u);
			EXPECT_EQ(0, data[20]);
			EXPECT_EQ((std::set<std::string>{"a b.txt", "sub/z", "sub/zz"}),
				Listed(fDir / "level0.lzh"));
			continue;
		}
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

TEST_F(LhaRealToolTest, ACutInsideAMembersDataKeepsTheArchiveFromBeingChanged)
{
	// Both programs list the cut member whole and jlha writes it anew so, its header's size
	// and all: what an add put behind it would lie inside its data, listed by no reader.
	Load();
	std::string data = ReadFile(MakeArchive());
	size_t at = data.find("big.txt");
	ASSERT_NE(std::string::npos, at);
	std::string cut = data.substr(0, at + 300);
	for (bool alone : {false, true}) {
		SCOPED_TRACE(alone ? "jlha alone" : "lhasa reads");
		Load(nullptr, alone);
		std::string archive = fDir / "cut.lzh";
		WriteFile(archive, cut);
		Use(archive);
		BMessage files = PathsMessage({"a b.txt"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "src").c_str(), &files,
			nullptr, nullptr, nullptr));
		EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "cut inside a member"))
			<< Lha()->ErrorText();
		// A member listed before the cut one.
		Use(archive);
		ASSERT_FALSE(EntryNames(Lha()).empty());
		char* report = nullptr;
		BMessage request = PathsMessage({EntryNames(Lha()).front().first});
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &request, nullptr, nullptr));
		EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "cut inside a member"))
			<< Lha()->ErrorText();
		EXPECT_EQ(cut, ReadFile(archive)) << "the archive was changed";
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
	// lhasa beside jlha reads them; jlha, which would write the archive anew without them,
	// is kept from changing it.
	Load();
	Use(LhaFixture("level3.lzh"));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"level3.txt", false},
		{"second.txt", false}}), EntryNames(Lha()));
	std::string copy = fDir / "level3.lzh";
	WriteFile(copy, ReadFile(LhaFixture("level3.lzh")));
	Use(copy);
	BMessage files = PathsMessage({"big.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "jlha lists 0 of the archive's 2 members"))
		<< Lha()->ErrorText();
	EXPECT_EQ(ReadFile(LhaFixture("level3.lzh")), ReadFile(copy));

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
	std::string mixed = head.substr(0, head.size() - 1) + ReadFile(LhaFixture("level3.lzh"));
	WriteFile(fDir / "mixed.lzh", mixed);
	// lhasa lists and tests all of them.
	EXPECT_EQ((std::set<std::string>{"a b.txt", "sub/z", "sub/zz", "level3.txt", "second.txt"}),
		Listed(fDir / "mixed.lzh"));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	report = nullptr;
	Lha()->ClearErrorText();
	files = PathsMessage({"big.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "jlha lists 4 of the archive's 6 members"))
		<< Lha()->ErrorText();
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
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	Load("/usr/bin/lhasa");
	EXPECT_EQ(Files(fExpected).size(), Listed(archive).size());
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	BMessage plain = PathsMessage({"a b.txt", "[br]", "-x"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", &plain)) << Lha()->ErrorText();
	EXPECT_EQ((std::set<std::string>{"a b.txt", "[br]", "-x"}), Files(ListTree(fDir / "out")));
	// lhasa reads "st*r" as a pattern that takes "stXr" too: it extracts both aside, and only
	// "st*r" is put in place.
	BMessage pattern = PathsMessage({"st*r"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "pattern", &pattern)) << Lha()->ErrorText();
	EXPECT_EQ((Tree{{"st*r", Content("st*r")}}), ListTree(fDir / "pattern"));

	BMessage files = PathsMessage({"big.txt"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Lha()->Delete(report, &plain, nullptr, nullptr));
	EXPECT_EQ(data, ReadFile(archive));

	// lhasa's own CRC check.
	size_t at = data.find("big.txt");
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

namespace {

typedef std::vector<std::pair<std::string, bool>> Entries;

// The names and kinds of what is in a folder, links told apart: "name -> target".
std::set<std::string> Kinds(const std::string& folder)
{
	std::set<std::string> kinds;
	for (const auto& [path, content] : ListTree(folder)) {
		char target[4096];
		ssize_t length = readlink((folder + "/" + path).c_str(), target, sizeof(target) - 1);
		kinds.insert(length >= 0 ? path + " -> " + std::string(target, length) : path);
	}
	return kinds;
}

}	// namespace

TEST_F(LhaRealToolTest, ArchivesOfOtherSystemsListAndExtractAsLhasaReadsThem)
{
	// Made by Unix LHa 1.14 (a link), Amiga LHA 1.22 (a level 2 header whose folder lacks its
	// closing separator), a Japanese LHA (Shift_JIS names), DOS LHA 2.13 and LHarc 1.13
	// (self-extractors, .exe and .com).
	struct Case {
		const char* fixture;
		Entries listed;
		std::set<std::string> written;
	} cases[] = {
		{"unix-symlink.lzh", {{"symlink", false}}, {"symlink -> target"}},
		{"amiga-level2.lzh", {{"subdir/subdir2/hello.txt", false}},
			{"subdir", "subdir/subdir2", "subdir/subdir2/hello.txt"}},
		{"shift-jis.lzh", {{"\xe6\xbc\xa2\xe5\xad\x97.txt", false}, {"\xe8\xa1\xa8.txt", false}},
			{"\xe6\xbc\xa2\xe5\xad\x97.txt", "\xe8\xa1\xa8.txt"}},
		// Bytes of a DOS code page: no conversion is sure, they are kept as they are.
		{"dos-cp437.lzh", {{"r\x82sum\x82.txt", false}}, {"r\x82sum\x82.txt"}},
		{"dos-sfx.exe", {{"gpl-2", false}}, {"gpl-2"}},
		{"dos-sfx.com", {{"gpl-2", false}}, {"gpl-2"}},
	};
	Load();
	int n = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fixture);
		Use(LhaFixture(c.fixture));
		EXPECT_EQ(c.listed, EntryNames(Lha()));
		std::string out = fDir / ("out" + std::to_string(n++));
		MakeDirs(out);
		entry_ref destination = RefFor(out);
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, Lha()->Extract(&destination, nullptr, progress.Messenger(),
			nullptr)) << Lha()->ErrorText();
		EXPECT_EQ(c.written, Kinds(out));
		EXPECT_EQ(c.listed.size(), progress.Texts().size());
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
		delete[] report;
	}
	EXPECT_EQ("hello world\n", ReadFile(fDir / "out1/subdir/subdir2/hello.txt"));
	EXPECT_EQ(18092u, ReadFile(fDir / "out4/gpl-2").size());

	// One Shift_JIS member by its shown name.
	Use(LhaFixture("shift-jis.lzh"));
	BMessage request = PathsMessage({"\xe8\xa1\xa8.txt"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "one", &request)) << Lha()->ErrorText();
	EXPECT_EQ((std::set<std::string>{"\xe8\xa1\xa8.txt"}), Kinds(fDir / "one"));

	// A program with no archive behind it that lhasa reads.
	std::string program = fDir / "program.exe";
	WriteFile(program, "MZ" + std::string(4000, '\x90'));
	Lha()->ClearEntries();
	entry_ref ref = RefFor(program);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Open(&ref, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "does not begin as an lzh archive, and behind"))
		<< Lha()->ErrorText();
}

TEST_F(LhaRealToolTest, ArchivesJlhaWouldWriteOtherwiseAreNotChanged)
{
	// jlha drops the link, joins the Amiga folder to the name, reads Shift_JIS as Latin-1 and
	// writes a self-extractor anew without its program.
	Load();
	for (const char* fixture : {"unix-symlink.lzh", "amiga-level2.lzh", "dos-sfx.exe",
			"dos-sfx.com"}) {
		SCOPED_TRACE(fixture);
		std::string copy = fDir / (std::string("copy-") + fixture);
		WriteFile(copy, ReadFile(LhaFixture(fixture)));
		Use(copy);
		Lha()->ClearErrorText();
		BMessage files = PathsMessage({"a b.txt"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Add(false, (fDir / "src").c_str(), &files,
			nullptr, nullptr, nullptr));
		EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "left as it is")) << Lha()->ErrorText();
		EXPECT_EQ(ReadFile(LhaFixture(fixture)), ReadFile(copy));
	}
	// A Shift_JIS member is deleted under jlha's name for it.
	std::string copy = fDir / "shift-jis.lzh";
	WriteFile(copy, ReadFile(LhaFixture("shift-jis.lzh")));
	Use(copy);
	char* report = nullptr;
	BMessage request = PathsMessage({"\xe8\xa1\xa8.txt"});
	EXPECT_EQ(RESULT_DONE, Lha()->Delete(report, &request, nullptr, nullptr))
		<< Lha()->ErrorText();
	EXPECT_EQ((std::set<std::string>{"\xe6\xbc\xa2\xe5\xad\x97.txt"}), Listed(copy));
}

TEST_F(LhaRealToolTest, FoldersStoredAsMembersPassTheTest)
{
	// Amiga LHA 1.22 stores a folder as a member of no data (-lh0-): jlha prints a frame for
	// it, which the check of its data takes by name.
	for (bool alone : {false, true}) {
		SCOPED_TRACE(alone ? "jlha alone" : "lhasa reads");
		Load(nullptr, alone);
		Use(LhaFixture("amiga-lh0-folders.lzh"));
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText()
			<< (report ? report : "");
		delete[] report;
	}
}

TEST_F(LhaRealToolTest, ABackslashIsRefusedInALevelOneHeaderWhereLhasaReads)
{
	// lhasa reads a backslash there as a DOS path separator: "back\slash" would come back as
	// the folder "back".
	Load();
	Lha()->fSettingsMenu->FindItem("1")->SetMarked(true);
	BPath path((fDir / "level1.lzh").c_str());
	BMessage files = PathsMessage({"back\\slash", "a b.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Create(&path, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "back\\slash")) << Lha()->ErrorText();
	EXPECT_FALSE(Exists(fDir / "level1.lzh"));
}

TEST_F(LhaRealToolTest, ANameWithALineEndIsListedExtractedAndTested)
{
	MakeDirs(fDir / "lines");
	WriteFile(fDir / "lines/a\nb.txt", "two lines\n");
	WriteFile(fDir / "lines/c.txt", "plain\n");
	Load();
	BPath path((fDir / "lines.lzh").c_str());
	BMessage files = PathsMessage({"a\nb.txt", "c.txt"});
	ASSERT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "lines").c_str(), &files, nullptr,
		nullptr, nullptr)) << Lha()->ErrorText();
	// lhasa shows the line end as "?", and takes that as a pattern for the member.
	EXPECT_EQ((std::set<std::string>{"a?b.txt", "c.txt"}), Listed(fDir / "lines.lzh"));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "all", nullptr)) << Lha()->ErrorText();
	EXPECT_EQ((Tree{{"a\nb.txt", "two lines\n"}, {"c.txt", "plain\n"}}), ListTree(fDir / "all"));
	BMessage request = PathsMessage({"a?b.txt"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "one", &request)) << Lha()->ErrorText();
	EXPECT_EQ((Tree{{"a\nb.txt", "two lines\n"}}), ListTree(fDir / "one"));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	delete[] report;
	// jlha's listing breaks at the line end: it cannot rewrite the archive safely.
	std::string before = ReadFile(fDir / "lines.lzh");
	request = PathsMessage({"c.txt"});
	Lha()->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, Lha()->Delete(report, &request, nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "b.txt")) << Lha()->ErrorText();
	EXPECT_EQ(before, ReadFile(fDir / "lines.lzh"));
}

TEST_F(LhaRealToolTest, AFolderOfMoreMembersThanACommandLineHoldsIsExtractedInBatches)
{
	// Under a small stack limit a command line holds 128 KiB: these names take about 200.
	const int kCount = 2500;
	MakeDirs(fDir / "many/d");
	std::set<std::string> names;
	for (int i = 0; i < kCount; i++) {
		std::string name = "d/member-" + std::to_string(i) + std::string(60, 'x') + ".txt";
		WriteFile(fDir / ("many/" + name), "");
		names.insert(name);
	}
	Load();
	BPath path((fDir / "many.lzh").c_str());
	BMessage files = PathsMessage({"d"});
	ASSERT_EQ(RESULT_DONE, Lha()->Create(&path, (fDir / "many").c_str(), &files, nullptr,
		nullptr, nullptr)) << Lha()->ErrorText();
	Use(fDir / "many.lzh");
	struct rlimit old;
	ASSERT_EQ(0, getrlimit(RLIMIT_STACK, &old));
	struct rlimit small = old;
	small.rlim_cur = 512 * 1024;
	ASSERT_EQ(0, setrlimit(RLIMIT_STACK, &small));
	MakeDirs(fDir / "out");
	entry_ref destination = RefFor(fDir / "out");
	ProgressRecorder progress;
	BMessage request = PathsMessage({"d"});
	status_t result = Lha()->Extract(&destination, &request, progress.Messenger(), nullptr);
	setrlimit(RLIMIT_STACK, &old);
	EXPECT_EQ(RESULT_DONE, result) << Lha()->ErrorText();
	EXPECT_EQ(names, Files(ListTree(fDir / "out")));
	EXPECT_EQ((size_t)kCount, progress.Texts().size());
}

TEST_F(LhaRealToolTest, AToolThatCannotStartIsNamedWithItsCause)
{
	Load();
	std::string archive = MakeArchive();
	// lhasa, found at construction, is no program any more.
	MakeDirs(fDir / "bin");
	symlink("/usr/bin/lhasa", (fDir / "bin/lhasa").c_str());
	Load("/usr/bin/jlha");
	unlink((fDir / "bin/lhasa").c_str());
	WriteFile(fDir / "bin/lhasa", "not a program\n");
	chmod((fDir / "bin/lhasa").c_str(), 0644);
	Lha()->ClearEntries();
	entry_ref ref = RefFor(archive);
	EXPECT_EQ(-1, Lha()->Open(&ref, nullptr));
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), "did not start")) << Lha()->ErrorText();
	EXPECT_NE(nullptr, strstr(Lha()->ErrorText(), strerror(EACCES))) << Lha()->ErrorText();
}

TEST_F(LhaRealToolTest, JlhasJavaVMLeavesNoFileOutsideThePrivateFolder)
{
	// The VM keeps its performance data in /tmp/hsperfdata_USER/PID while it runs: every
	// VM this process starts is looked at while it runs.
	struct passwd* user = getpwuid(geteuid());
	ASSERT_NE(nullptr, user);
	std::string perfFolder = std::string("/tmp/hsperfdata_") + user->pw_name + "/";
	std::atomic<bool> done(false);
	std::set<std::string> seen, withPerfData, withoutOption;
	auto descends = [](pid_t pid) {
		for (int up = 0; up < 4 && pid > 1; up++) {
			std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
			size_t at = status.find("PPid:");
			if (at == std::string::npos)
				return false;
			pid = (pid_t)atoi(status.c_str() + at + 5);
			if (pid == getpid())
				return true;
		}
		return false;
	};
	std::thread watcher([&] {
		while (!done) {
			DIR* proc = opendir("/proc");
			while (dirent* entry = proc ? readdir(proc) : nullptr) {
				pid_t pid = (pid_t)atoi(entry->d_name);
				if (pid <= 0 || seen.count(entry->d_name) != 0)
					continue;
				std::string folder = std::string("/proc/") + entry->d_name;
				std::string command = ReadFile(folder + "/cmdline");
				if (command.find("jlhafrontend") == std::string::npos || !descends(pid))
					continue;
				seen.insert(entry->d_name);
				std::string environment = ReadFile(folder + "/environ");
				if (environment.find("-XX:-UsePerfData") == std::string::npos)
					withoutOption.insert(entry->d_name);
				if (Exists(perfFolder + entry->d_name))
					withPerfData.insert(entry->d_name);
			}
			if (proc != nullptr)
				closedir(proc);
			std::this_thread::yield();
		}
	});
	Load();
	std::string archive = MakeArchive();
	BMessage files = PathsMessage({"big.txt"});
	Lha()->Add(false, (fDir / "src").c_str(), &files, nullptr, nullptr, nullptr);
	done = true;
	watcher.join();
	EXPECT_FALSE(seen.empty()) << "no run of jlha was seen";
	EXPECT_TRUE(withPerfData.empty());
	EXPECT_TRUE(withoutOption.empty());
}

TEST_F(LhaRealToolTest, LhasasListingIsReadByItsColumnsWhateverTheHeaderHolds)
{
	// OS-9 LHA 2.11 stores OS-9 permissions, which lhasa prints in eight characters with no
	// owner; LArc 3.33 stores no time, which lhasa prints as a blank date. Both read with
	// lhasa beside jlha (which cannot read the LArc archive) and with lhasa alone.
	struct Case {
		const char* fixture;
		std::string name;
		const char* size;
		const char* packed;
		size_t bytes;
	} cases[] = {
		{"os9-subdir.lzh", "SUBDIR/SUBDIR2/hello.txt", "12", "12", 12},
		{"larc-no-date.lzs", "initial.bin", "4234", "640", 4234},
	};
	int n = 0;
	for (bool alone : {false, true}) {
		Load(alone ? "/usr/bin/lhasa" : nullptr, alone);
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.fixture) + (alone ? ", lhasa alone" : ""));
			Use(LhaFixture(c.fixture));
			ASSERT_EQ(1, Lha()->fEntriesList.CountItems());
			ArchiveEntry* entry = static_cast<ArchiveEntry*>(Lha()->fEntriesList.ItemAt(0));
			EXPECT_EQ(c.name, entry->fPathStr);
			EXPECT_STREQ(c.size, entry->fSizeStr);
			EXPECT_STREQ(c.packed, entry->fPackedStr);
			std::string out = fDir / ("columns" + std::to_string(n++));
			EXPECT_EQ(RESULT_DONE, ExtractInto(out, nullptr)) << Lha()->ErrorText();
			EXPECT_EQ(c.bytes, ReadFile(out + "/" + c.name).size());
			char* report = nullptr;
			EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
			delete[] report;
			EXPECT_STREQ("", Lha()->ErrorText());
		}
	}
}

TEST_F(LhaRealToolTest, AnArchiveLhasaListsAsEmptyIsReadByJlha)
{
	// LHa for Unix 1.14i writes folders in level 0 headers without a name: lhasa stops at the
	// first and lists nothing; jlha reads past them to "hello.txt".
	Load();
	Use(LhaFixture("unix-level0-folders.lzh"));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"hello.txt", false}}),
		EntryNames(Lha()));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "whole", nullptr)) << Lha()->ErrorText();
	EXPECT_EQ((Tree{{"hello.txt", "hello world\n"}}), ListTree(fDir / "whole"));
	BMessage request = PathsMessage({"hello.txt"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "named", &request)) << Lha()->ErrorText();
	EXPECT_EQ((Tree{{"hello.txt", "hello world\n"}}), ListTree(fDir / "named"));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Lha()->Test(report, nullptr, nullptr)) << Lha()->ErrorText();
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "hello.txt")) << report;
	delete[] report;
	EXPECT_STREQ("", Lha()->ErrorText());
}

TEST_F(LhaRealToolTest, AMemberBelowALinkMemberIsLeftOutAndNamed)
{
	// "etc -> ../../etc", then "etc/passwd": lhasa makes the link, and would write the member
	// through it.
	const char* const kRefused =
		"lha: etc/passwd: not extracted: it would be written through the link etc";
	Load();
	struct Case {
		const char* what;
		Names request;
		status_t expected;
		std::set<std::string> written;
	} cases[] = {
		{"whole", {}, RESULT_ERRORS_FOUND, {"etc -> ../../etc"}},
		{"both named", {"etc", "etc/passwd"}, RESULT_ERRORS_FOUND, {"etc -> ../../etc"}},
		{"the link named", {"etc"}, RESULT_DONE, {"etc -> ../../etc"}},
		// Without the link the member goes into a folder of its own.
		{"the member named", {"etc/passwd"}, RESULT_DONE, {"etc", "etc/passwd"}},
	};
	int n = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Use(LhaFixture("link-then-member.lzh"));
		EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"etc", false},
			{"etc/passwd", false}}), EntryNames(Lha()));
		Lha()->ClearErrorText();
		std::string out = fDir / ("links" + std::to_string(n++) + "/out");
		BMessage request = PathsMessage(c.request);
		EXPECT_EQ(c.expected, ExtractInto(out, c.request.empty() ? nullptr : &request))
			<< Lha()->ErrorText();
		EXPECT_EQ(c.written, Kinds(out));
		EXPECT_EQ(c.expected != RESULT_DONE, strstr(Lha()->ErrorText(), kRefused) != nullptr)
			<< Lha()->ErrorText();
		EXPECT_EQ(nullptr, strstr(Lha()->ErrorText(), "Failed to read")) << Lha()->ErrorText();
		// Nothing came where the link leads.
		EXPECT_FALSE(Exists(fDir / "etc"));
	}
}
