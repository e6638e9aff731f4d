// The add-on loaded as the host loads it, driving the real 7za on archives made on the spot;
// results are checked on disk.
#include "RealToolSupport.h"
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

namespace {

typedef std::vector<std::string> Names;

// Names that mean something to a shell, to 7za's wildcards or to its switches, each beside a
// decoy that a pattern reading of it would also catch.
const Names kAwkward = {"a b.txt", "q\"uote's", "$HOME.txt", "st*r", "what?", "[br]",
	"na\xc3\xafve", "back\\slash", "-x", "sub/zz"};
// "stXr" fits "st*r" read as a pattern, "whatX" fits "what?", and "b" and "r" each fit "[br]" read
// as a set. "zz" shares its leaf with "sub/zz" and "sub/z" is a prefix of it, so a match by leaf
// or by prefix would show up too.
const Names kDecoys = {"stXr", "whatX", "b", "r", "backXslash", "sub/z", "zz"};

class Z7RealToolTest : public ::testing::Test {
protected:
	// GoogleTest builds a new fixture for each test, so a test may change the source tree, the
	// settings and the password without any effect on the next one.
	Z7RealToolTest() : fAddon("fmt_7zip")
	{
		MakeDirs(fDir / "src/sub");
		MakeDirs(fDir / "src/empty dir");
		// Each file holds its own name, so a member extracted under the wrong name shows in its
		// content and not only in the list of files.
		for (const std::string& name : kAwkward)
			WriteFile(fDir / ("src/" + name), "content of " + name + "\n");
		for (const std::string& name : kDecoys)
			WriteFile(fDir / ("src/" + name), "decoy " + name + "\n");
		WriteFile(fDir / "src/empty", "");
		std::string lines;
		// The numbers jump about but are the same on each run: i = 1 gives 7919, i = 13 gives
		// 102947 % 100003 = 2944. A line has at least 7 bytes, so i stays below 43000 and the
		// product well within an int.
		for (int i = 0; lines.size() < 300000; i++)
			lines += "line " + std::to_string(i * 7919 % 100003) + "\n";
		WriteFile(fDir / "src/big.txt", lines);
		MakeDirs(fDir / "out");
	}

	void SetUp() override
	{
		// This stands in SetUp because a fatal assertion has to return from a void function, which
		// a constructor is not. It comes before the next check, which goes through the pointer,
		// and a failure here keeps the test body from running.
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "7za is installed";
	}

	// Everything in the source folder, named one by one, as a new archive made by the add-on.
	std::string MakeArchive(const std::string& leaf = "test.7z", BMessage* added = nullptr)
	{
		Names top;
		// Only paths without a "/" are named: "sub" is passed but not "sub/zz", which comes in
		// with its folder. Naming both would ask for the same file twice.
		for (const auto& [name, content] : ListTree(fDir / "src"))
			if (name.find('/') == std::string::npos)
				top.push_back(name);
		return CreatedArchive(fAddon.Get(), fDir / leaf, fDir / "src", top, added);
	}

	status_t Open(const std::string& archive)
	{
		// One add-on object serves all the archives of a test, so the entries of the archive
		// opened before are dropped first; otherwise they would mix with the new ones.
		fAddon->ClearEntries();
		entry_ref ref = RefFor(archive);
		return fAddon->Open(&ref, nullptr);
	}

	std::set<std::string> Listed(const std::string& archive)
	{
		return NameSet(ListedNames(fAddon.Get(), archive));
	}

	// Takes no archive: it works on the one the add-on made or opened last. An empty list is
	// passed on as a null request, which means the whole archive.
	status_t Extract(const Names& names, const std::string& into)
	{
		MakeDirs(into);
		entry_ref out = RefFor(into);
		BMessage request = PathsMessage(names);
		ProgressRecorder progress;
		return fAddon->Extract(&out, names.empty() ? nullptr : &request, progress.Messenger(),
			nullptr);
	}

	status_t Delete(const Names& names)
	{
		BMessage request = PathsMessage(names);
		// The add-on may hand back an allocated report that the caller has to release. Starting
		// from null makes the delete[] harmless when none is given.
		char* report = nullptr;
		status_t result = fAddon->Delete(report, &request, nullptr, nullptr);
		delete[] report;
		return result;
	}

	status_t Test(std::vector<std::string>* texts = nullptr)
	{
		return TestWithProgress(fAddon.Get(), texts);
	}

	// Files below a folder (folders as "<dir>").
	std::map<std::string, std::string> Tree(const std::string& root) { return ListTree(root); }

	// Declared before the add-on, so the folder exists when the add-on is loaded and is destroyed
	// after it.
	TempDir fDir;
	LoadedAddon fAddon;
};

TEST_F(Z7RealToolTest, CreatedArchiveListsAndExtractsWholeSolidOrNot)
{
	for (bool solid : {false, true}) {
		SCOPED_TRACE(solid ? "solid" : "not solid");
		fAddon->fSettingsMenu->FindItem("Use solid blocks")->SetMarked(solid);
		std::string archive = MakeArchive(solid ? "solid.7z" : "plain.7z");
		std::set<std::string> listed = Listed(archive);
		for (const std::string& name : kAwkward)
			EXPECT_EQ(1u, listed.count(name)) << name;
		// The listing marks a folder by a trailing "/", which is how an empty folder is told from
		// the empty file below.
		EXPECT_EQ(1u, listed.count("empty dir/"));
		EXPECT_EQ(1u, listed.count("empty"));
		std::string out = fDir / (solid ? "out-solid" : "out-plain");
		EXPECT_EQ(RESULT_DONE, Extract({}, out));
		// Comparing the two trees whole catches a lost member, a changed content and a file too
		// many at once.
		EXPECT_EQ(Tree(fDir / "src"), Tree(out));
		EXPECT_EQ(RESULT_DONE, Test());
	}
}

TEST_F(Z7RealToolTest, AddedMessageHoldsFoldersAndEmptyFilesToo)
{
	BMessage added;
	MakeArchive("test.7z", &added);
	Names paths = StringsOf(added);
	// The set drops repeated paths, so equal sizes mean that no path was reported twice.
	std::set<std::string> got(paths.begin(), paths.end());
	EXPECT_EQ(paths.size(), got.size()) << "each path once";
	for (const char* expected : {"a b.txt", "sub/", "sub/zz", "empty dir/", "empty", "-x"})
		EXPECT_EQ(1u, got.count(expected)) << expected;
}

TEST_F(Z7RealToolTest, AnAddThatFailsNamesNothingAsAdded)
{
	// 7za adds what it finds and ends with status 1; the add-on keeps the archive as it was.
	std::string archive = MakeArchive();
	std::string bytes = ReadFile(archive);
	WriteFile(fDir / "src/present.txt", "present\n");
	// One name exists and one does not. A result taken from 7za's progress alone would report the
	// first as added although the archive was put back.
	BMessage files = PathsMessage({"present.txt", "missing.txt"});
	BMessage added;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_EQ(Names{}, StringsOf(added));
	EXPECT_EQ(bytes, ReadFile(archive));
}

TEST_F(Z7RealToolTest, NamingOneMemberExtractsThatMemberOnly)
{
	std::string archive = MakeArchive();
	Open(archive);
	for (size_t i = 0; i < kAwkward.size(); i++) {
		const std::string& name = kAwkward[i];
		std::string out = fDir / ("one" + std::to_string(i));
		EXPECT_EQ(RESULT_DONE, Extract({name}, out)) << name;
		// The map must hold this one file and nothing else. If "st*r" were read as a pattern,
		// "one3" would hold "stXr" as well.
		EXPECT_EQ((std::map<std::string, std::string>{{name, "content of " + name + "\n"}}),
			FilesBelow(out)) << name;
	}
}

TEST_F(Z7RealToolTest, NamingOneMemberDeletesThatMemberOnly)
{
	std::string archive = MakeArchive();
	// The deletions add up in one archive, and the expected set shrinks by one name each round.
	// Comparing the whole listing each time shows a member that stayed as well as one that went
	// along with it.
	std::set<std::string> before = Listed(archive);
	for (const std::string& name : kAwkward) {
		EXPECT_EQ(RESULT_DONE, Delete({name})) << name;
		before.erase(name);
		EXPECT_EQ(before, Listed(archive)) << name;
	}
	for (const std::string& decoy : kDecoys)
		EXPECT_EQ(1u, before.count(decoy)) << decoy;
	// A folder goes with what it holds.
	EXPECT_EQ(RESULT_DONE, Delete({"sub/"}));
	// "sub/zz" was deleted by name in the loop and "sub/z" was left, so its absence now comes from
	// deleting the folder.
	EXPECT_EQ(0u, Listed(archive).count("sub/z"));
}

TEST_F(Z7RealToolTest, DeleteThatMatchesNothingFailsAndKeepsTheArchive)
{
	std::string archive = MakeArchive();
	std::string bytes = ReadFile(archive);
	Open(archive);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Delete({"no such member"}));
	// Read as a pattern this would fit "stXr": "?" takes the "t" and "*" takes the "r". Read as a
	// name it fits no member, so the call has to fail.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Delete({"s?X*"}));
	EXPECT_EQ(bytes, ReadFile(archive));
	// 7za given no name at all deletes everything; a null request deletes nothing.
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, nullptr, nullptr, nullptr));
	delete[] report;
	EXPECT_EQ(bytes, ReadFile(archive));
}

TEST_F(Z7RealToolTest, ChangedArchiveKeepsItsIdentityAndLeavesNoStrayFile)
{
	std::string archive = MakeArchive();
	chmod(archive.c_str(), 0640);
	// A second hard link to the same file. If the changed archive were renamed into place, this
	// name would go on showing the old content, so the listing below is read through it.
	std::string link = fDir / "other name.7z";
	ASSERT_EQ(0, ::link(archive.c_str(), link.c_str()));
	struct stat before;
	stat(archive.c_str(), &before);
	Open(archive);
	WriteFile(fDir / "src/later.txt", "later\n");
	BMessage files = PathsMessage({"later.txt"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_EQ(RESULT_DONE, Delete({"b"}));
	struct stat after;
	stat(archive.c_str(), &after);
	EXPECT_EQ(before.st_ino, after.st_ino);
	// st_mode holds the file type as well; the mask leaves the permission bits.
	EXPECT_EQ(0640u, after.st_mode & 07777);
	std::set<std::string> listed = Listed(link);
	EXPECT_EQ(1u, listed.count("later.txt"));
	EXPECT_EQ(0u, listed.count("b"));
	// Only the top level is compared. A working copy or temporary folder left beside the archive
	// would be a fifth name here.
	std::set<std::string> leaves;
	for (const auto& [path, content] : Tree(fDir.Path()))
		if (path.find('/') == std::string::npos)
			leaves.insert(path);
	EXPECT_EQ((std::set<std::string>{"other name.7z", "out", "src", "test.7z"}), leaves);
}

TEST_F(Z7RealToolTest, CreateWritesExactlyThePathGiven)
{
	std::string archive = MakeArchive("no extension");
	EXPECT_TRUE(Exists(archive));
	// Given a name without an extension, 7za itself would add ".7z"; the host would then look for
	// the archive in the wrong place.
	EXPECT_FALSE(Exists(archive + ".7z"));
	EXPECT_EQ(1u, Listed(archive).count("a b.txt"));
}

TEST_F(Z7RealToolTest, OverwriteModesKeepOrRenameTheUsersFiles)
{
	std::string archive = MakeArchive();
	Open(archive);
	// Each case gives the folder's whole content after "b" is extracted over the user's own "b".
	// The member holds "decoy b" and the user's file "mine", so the contents tell which of the two
	// was kept, renamed or replaced.
	struct Case {
		const char* mark;
		std::map<std::string, std::string> after;
	} cases[] = {
		{"Never overwrite existing files", {{"b", "mine\n"}}},
		{"Rename existing files", {{"b", "decoy b\n"}, {"b_1", "mine\n"}}},
		{"Rename extracted files", {{"b", "mine\n"}, {"b_1", "decoy b\n"}}},
		{"Always overwrite (Default)", {{"b", "decoy b\n"}}},
	};
	for (const Case& c : cases) {
		std::string out = fDir / ("mode " + std::string(c.mark));
		MakeDirs(out);
		WriteFile(out + "/b", "mine\n");
		fAddon->fSettingsMenu->FindItem(c.mark)->SetMarked(true);
		EXPECT_EQ(RESULT_DONE, Extract({"b"}, out)) << c.mark;
		EXPECT_EQ(c.after, Tree(out)) << c.mark;
	}
}

TEST_F(Z7RealToolTest, TestReportsEveryFile)
{
	MakeArchive();
	std::vector<std::string> texts;
	EXPECT_EQ(RESULT_DONE, Test(&texts));
	std::set<std::string> got(texts.begin(), texts.end());
	EXPECT_EQ(1u, got.count("a b.txt"));
	EXPECT_EQ(1u, got.count("zz"));
	// Progress texts carry files by path, so "zz" above is the top-level file and not "sub/zz".
	EXPECT_EQ(0u, got.count("sub/")) << "folders are not counted";
}

TEST_F(Z7RealToolTest, EncryptedArchiveNeedsTheRightPassword)
{
	// The space and the "$" would split or expand the password if it reached a shell unquoted.
	fAddon->SetPassword("Open $esame");
	std::string archive = MakeArchive("locked.7z");
	// Without header encryption the names stay readable, so opening works with no password while
	// the entries already tell that one is needed.
	fAddon->SetPassword("");
	EXPECT_EQ(RESULT_DONE, Open(archive));
	EXPECT_TRUE(fAddon->PasswordRequired());

	MakeDirs(fDir / "mine");
	// A file of the same name is there before the failing extractions, so the check below shows
	// whether a failed run replaced it or cut it short.
	WriteFile(fDir / "mine/big.txt", "mine\n");
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Extract({"big.txt"}, fDir / "mine"));
	fAddon->SetPassword("wrong");
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Extract({"big.txt"}, fDir / "mine"));
	EXPECT_EQ("mine\n", ReadFile(fDir / "mine/big.txt")) << "the user's file kept";
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Test());

	fAddon->SetPassword("Open $esame");
	EXPECT_EQ(RESULT_DONE, Extract({}, fDir / "right"));
	EXPECT_EQ(Tree(fDir / "src"), Tree(fDir / "right"));
	EXPECT_EQ(RESULT_DONE, Test());
}

TEST_F(Z7RealToolTest, EncryptedHeadersAskForThePasswordOnOpen)
{
	std::string archive = fDir / "he.7z";
	// "-mhe=on" encrypts the list of names too, so even listing needs the password. The archive is
	// made by 7za directly, and the single quotes keep the shell from expanding "$esame".
	ASSERT_EQ(0, ShellIn(fDir / "src", "7za a -mhe=on '-pOpen $esame' " + Quote(archive)
		+ " big.txt 'a b.txt' >/dev/null"));
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Open(archive));
	EXPECT_TRUE(fAddon->PasswordRequired());
	EXPECT_EQ(0, fAddon->fEntriesList.CountItems());
	fAddon->SetPassword("wrong");
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Open(archive));
	fAddon->SetPassword("Open $esame");
	EXPECT_EQ((std::set<std::string>{"big.txt", "a b.txt"}), Listed(archive));
	EXPECT_EQ(RESULT_DONE, Extract({"a b.txt"}, fDir / "he-out"));
	EXPECT_EQ("content of a b.txt\n", ReadFile(fDir / "he-out/a b.txt"));
	EXPECT_EQ(RESULT_DONE, Delete({"big.txt"}));
	EXPECT_EQ((std::set<std::string>{"a b.txt"}), Listed(archive));
	BMessage files = PathsMessage({"b"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_EQ((std::set<std::string>{"a b.txt", "b"}), Listed(archive));
	fAddon->SetPassword("");
	// After a delete and an add the names must still be encrypted: a rewrite that dropped header
	// encryption would let this open succeed.
	EXPECT_EQ(RESULT_PASSWORD_ERROR, Open(archive));
}

TEST_F(Z7RealToolTest, AddedNamesAreTakenLiterally)
{
	std::string archive = fDir / "few.7z";
	BMessage added;
	ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src",
		{"st*r", "what?", "[br]", "-x", "back\\slash"}, &added));
	// The source folder also holds "stXr", "whatX", "b" and "r". Any name taken as a pattern would
	// bring one of them in, and "-x" taken as a switch would be absent.
	EXPECT_EQ((std::set<std::string>{"st*r", "what?", "[br]", "-x", "back\\slash"}),
		Listed(archive));
}

TEST_F(Z7RealToolTest, DamagedOrForeignArchivesFail)
{
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	// The start and the second half are left alone, so the file keeps its 7z signature and the
	// damage falls on packed data. XOR with a value other than zero changes every byte it touches.
	for (size_t i = 64; i < data.size() / 2; i++)
		data[i] = (char)(data[i] ^ 0x5a);
	WriteFile(archive, data);
	Open(archive);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Test());
	// The user's files that members would replace stay as they were.
	MakeDirs(fDir / "damaged/sub");
	for (const char* mine : {"big.txt", "a b.txt", "sub/zz"})
		WriteFile(fDir / ("damaged/" + std::string(mine)), "mine\n");
	// The mode is set to a known value so that the check below also notices a file put back with
	// the right content but other permissions.
	chmod((fDir / "damaged/big.txt").c_str(), 0600);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract({}, fDir / "damaged"));
	for (const char* mine : {"big.txt", "a b.txt", "sub/zz"})
		EXPECT_EQ("mine\n", ReadFile(fDir / ("damaged/" + std::string(mine)))) << mine;
	struct stat kept;
	stat((fDir / "damaged/big.txt").c_str(), &kept);
	EXPECT_EQ(0600u, kept.st_mode & 07777);

	WriteFile(fDir / "foreign.7z", "this is no archive\n");
	EXPECT_EQ(RESULT_ARCHIVE_ERROR, Open(fDir / "foreign.7z"));
	EXPECT_EQ(0, fAddon->fEntriesList.CountItems());
	BMessage files = PathsMessage({"b"});
	BMessage added;
	// The failed open still leaves the add-on pointing at this file, so the add is aimed at it and
	// has to refuse before writing.
	EXPECT_EQ(RESULT_ARCHIVE_ERROR, fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_EQ("this is no archive\n", ReadFile(fDir / "foreign.7z"));
}

TEST_F(Z7RealToolTest, CancelledAddKeepsTheArchiveAndLeavesNothingBehind)
{
	std::string archive = MakeArchive();
	std::string bytes = ReadFile(archive);
	Open(archive);
	std::string noise;
	// The product is unsigned and wraps at 2^32, which scatters the digits: i = 1 gives
	// 2654435761, i = 2 gives 1013904226. Such text packs slowly, which leaves time for the
	// cancel.
	for (int i = 0; noise.size() < 40000000; i++)
		noise += std::to_string(i * 2654435761u) + "\n";
	WriteFile(fDir / "src/noise.txt", noise);
	fAddon->fSettingsMenu->FindItem("9 (Maximum)")->SetMarked(true);
	BMessage files = PathsMessage({"noise.txt"});
	BMessage added;
	ProgressRecorder progress;
	volatile bool cancel = false;
	// Add blocks this thread, so the flag has to be raised from another one, half a second into
	// the run.
	std::thread canceller([&]() {
		usleep(500000);
		cancel = true;
	});
	// 7za prints nothing while it compresses (a minute and more for this file); the cancel
	// ends it all the same, well before that.
	time_t started = time(nullptr);
	status_t result = fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		progress.Messenger(), &cancel);
	// Joined before any check, since the thread writes to a local variable, and destroying a
	// thread that is still joinable ends the program.
	canceller.join();
	EXPECT_LT(time(nullptr) - started, 30);
	EXPECT_EQ(RESULT_CANCELLED, result);
	EXPECT_EQ(bytes, ReadFile(archive));
	// The cancel must also have ended and reaped 7za; a child left running could still write to
	// its working copy.
	EXPECT_TRUE(ChildProcesses().empty());
	for (const auto& [path, content] : Tree(fDir.Path()))
		EXPECT_EQ(std::string::npos, path.find(".7za-")) << path;
}

}	// namespace
