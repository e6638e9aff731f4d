// The add-on loaded as the host loads it, driving the real rar and unrar on archives made on
// the spot; results are checked on disk.
#include "PrivateMounts.h"
#include "RealToolSupport.h"
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <functional>
#include <set>
#include <thread>

namespace {

typedef std::vector<std::string> Names;

// Names that mean something to a shell, to rar's patterns or to its switches, each beside
// decoys that a pattern reading of it, or a match in every folder, would also catch.
const Names kAwkward = {"a b.txt", "q\"uote's", "$HOME.txt", "st*r", "what?", "[br]",
	"na\xc3\xafve", "back\\slash", "-x", "sub/zz", "sub/st*r", "dashes--------in name", "@at",
	"trail "};
// Read as patterns, "st*r" would take stXr and st**r, "what?" would take whatX, and "[br]" would
// take b and r. The top-level zz is caught when sub/zz is matched by its leaf alone. A new awkward
// name needs its decoy here, or a loose match of it goes unseen.
const Names kDecoys = {"stXr", "whatX", "b", "r", "backXslash", "sub/z", "sub/stXr", "zz",
	"x", "st**r"};

// What a progress message can name: rar and unrar pad each name with blanks, so a leaf's own
// blanks at its end cannot be told from the padding.
std::string ProgressLeaf(const std::string& name)
{
	// Without a "/" rfind() gives npos, and npos + 1 wraps to 0, so the whole name is kept:
	// "sub/zz" gives "zz" and "b" stays "b".
	std::string leaf = name.substr(name.rfind('/') + 1);
	// The same wrap turns a leaf of blanks alone into an empty string; "trail " becomes "trail".
	return leaf.substr(0, leaf.find_last_not_of(' ') + 1);
}

// The text differs for each name, so a member that lands under another member's name shows up in a
// comparison of contents.
std::string Content(const std::string& name)
{
	return "content of " + name + "\n";
}

// Each test runs on its own instance, with a fresh temporary folder, source tree and loaded
// add-on, so a test may change the source or the settings without touching the next one.
class RarRealToolTest : public ::testing::Test {
protected:
	// Only the files are laid out here. The checks that can end a test wait for SetUp(), since a
	// fatal assertion cannot be used in a constructor.
	RarRealToolTest() : fAddon("fmt_rar")
	{
		MakeDirs(fDir / "src/sub");
		for (const std::string& name : kAwkward)
			WriteFile(fDir / ("src/" + name), Content(name));
		// Decoys begin with "decoy", so their content cannot be mistaken for what Content() gives.
		for (const std::string& name : kDecoys)
			WriteFile(fDir / ("src/" + name), "decoy " + name + "\n");
		std::string data;
		// The loop stops at the first number that reaches 300000 bytes and the cut below makes the
		// size exact; the round trip test expects "300000" in the listing. About 51000 rounds are
		// enough, so i * 7919 stays within an int.
		for (int i = 0; data.size() < 300000; i++)
			data += std::to_string(i * 7919 % 100003) + " ";
		WriteFile(fDir / "src/big.bin", data.substr(0, 300000));
		// Access and modification time are both set; the listing's date is checked against this
		// one file, and the overwrite test counts its days from the same stamp.
		struct utimbuf times = {kStamp, kStamp};
		utime((fDir / "src/a b.txt").c_str(), &times);
	}

	void SetUp() override
	{
		// This has to come first, as the next check reaches through the add-on's pointer.
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "rar and unrar are installed";
	}

	// The whole source folder as a new archive, made by the add-on.
	std::string MakeArchive(const std::string& leaf = "test.rar")
	{
		// "." stands for everything in the source folder, so the archive holds what AllMembers()
		// gives as long as the test has added nothing to src beforehand.
		return CreatedArchive(fAddon.Get(), fDir / leaf, fDir / "src", {"."});
	}

	// Listing also turns the add-on to this archive. Extract(), Test(), Add() and the comment
	// calls take no archive path, so tests call this first for an archive the add-on did not make,
	// even where they drop the names it returns.
	std::set<std::string> Listed(const std::string& archive, status_t expected = RESULT_DONE)
	{
		return NameSet(ListedNames(fAddon.Get(), archive, expected));
	}

	// The listing expected of a whole-folder archive: 14 awkward names, 10 decoys, big.bin and the
	// folder, 26 in all. Whatever the constructor newly writes to src has to be added here too.
	std::set<std::string> AllMembers() const
	{
		std::set<std::string> all = NameSet(kAwkward);
		for (const std::string& decoy : kDecoys)
			all.insert(decoy);
		all.insert("big.bin");
		// A folder is listed with a closing "/", unlike in ListTree(), where the same folder is
		// "sub".
		all.insert("sub/");
		return all;
	}

	// The counter keeps the folders of one test apart, "all0" then "all1", so that a tree read
	// back holds nothing from an earlier extraction.
	std::string NewFolder(const std::string& stem)
	{
		std::string folder = fDir / (stem + std::to_string(fFolders++));
		MakeDirs(folder);
		return folder;
	}

	// An archive made by the real rar from the source folder, with extra switches.
	std::string MadeByRar(const std::string& leaf, const std::string& switches,
		const std::string& names)
	{
		// Switches and names go into the shell line as they are, so the caller quotes them; only
		// the archive's path is quoted here. A failing rar is recorded but the path is still
		// returned.
		std::string archive = fDir / leaf;
		EXPECT_EQ(0, ShellIn(fDir / "src", "rar a -idq " + switches + " " + Quote(archive) + " "
			+ names));
		return archive;
	}

	// Taken as local time, so that the date text "2024-03-05 14:07" holds in whatever zone the
	// tests run. It is a member so that it is set before the constructor's body uses it.
	const time_t kStamp = LocalTime(2024, 3, 5, 14, 7);
	// Declared ahead of the add-on, so it is destroyed after it: the folder is still there while
	// the add-on is unloaded.
	TempDir fDir;
	LoadedAddon fAddon;
	int fFolders = 0;
};

}	// namespace

TEST_F(RarRealToolTest, CreateListExtractRoundTrip)
{
	std::string archive = fDir / "test.rar";
	BMessage added;
	ProgressRecorder progress;
	ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", {"."}, &added,
		progress.Messenger())) << fAddon->ErrorText();
	EXPECT_STREQ(archive.c_str(), fAddon->fArchiveRef.Path());
	// One message for each file: 26 members less "sub/" makes 25. The same count is expected of
	// extracting and testing below.
	EXPECT_EQ(AllMembers().size() - 1, progress.Texts().size()) << "none for the folder";

	EXPECT_EQ(AllMembers(), Listed(archive));
	EXPECT_FALSE(fAddon->fPasswordRequired);
	for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
		// Both directions are checked: "sub/" must be marked as a folder and no file may be.
		EXPECT_EQ(std::string(entry->fPathStr) == "sub/", entry->fIsDir) << entry->fPathStr;
		if (std::string(entry->fPathStr) == "a b.txt") {
			EXPECT_EQ(kStamp, entry->fDateTime);
			EXPECT_STREQ("2024-03-05 14:07", entry->fDateStr);
		}
		if (std::string(entry->fPathStr) == "big.bin") {
			EXPECT_STREQ("300000", entry->fSizeStr);
		}
	}

	// The messenger is optional, so the result on disk must be the same when there is nobody to
	// send progress to.
	for (bool withMessenger : {true, false}) {
		std::string out = NewFolder("all");
		entry_ref ref = RefFor(out);
		ProgressRecorder extracted;
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr,
			withMessenger ? extracted.Messenger() : nullptr, nullptr));
		// ListTree() maps paths to contents, so this compares the data as well as the names.
		EXPECT_EQ(ListTree(fDir / "src"), ListTree(out));
		if (withMessenger) {
			EXPECT_EQ(AllMembers().size() - 1, extracted.Texts().size());
		}
	}
	char* report = nullptr;
	ProgressRecorder tested;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, tested.Messenger(), nullptr));
	// The search below needs a real string, so a missing report ends the test here. The report
	// belongs to the caller, who frees it with delete[].
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "All OK"));
	delete[] report;
	EXPECT_EQ(AllMembers().size() - 1, tested.Texts().size());
}

TEST_F(RarRealToolTest, NamingOneMemberExtractsThatMemberOnly)
{
	std::string archive = MakeArchive();
	Listed(archive);
	for (const std::string& name : kAwkward) {
		// A fresh folder for each run, so the second one cannot pass on files left by the first.
		for (bool withMessenger : {true, false}) {
			std::string out = NewFolder("one");
			entry_ref ref = RefFor(out);
			BMessage request = PathsMessage({name});
			ProgressRecorder progress;
			EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, &request,
				withMessenger ? progress.Messenger() : nullptr, nullptr))
				<< name << ": " << fAddon->ErrorText();
			std::map<std::string, std::string> tree = ListTree(out);
			// Extracting "sub/zz" makes the folder "sub" as well. It is dropped so that one entry,
			// the member itself, is expected for all the names.
			tree.erase("sub");
			ASSERT_EQ(1u, tree.size()) << name << " " << tree.begin()->first;
			EXPECT_EQ(name, tree.begin()->first);
			// The name alone would not show that another member's data was written under it.
			EXPECT_EQ(Content(name), tree.begin()->second);
			if (withMessenger) {
				EXPECT_EQ((Names{ProgressLeaf(name)}), progress.Texts()) << name;
			}
		}
	}
	// A name the archive does not hold is a failure, also beside one it holds.
	for (const Names& request : {Names{"no such member"}, Names{"b", "no such member"},
			Names{"no*such"}}) {
		// "b" is in the archive, yet asking for it together with a missing name still has to end
		// in an error. "no*such" shows that a name with a pattern character in it is reported as
		// missing too.
		std::string out = NewFolder("none");
		entry_ref ref = RefFor(out);
		BMessage message = PathsMessage(request);
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&ref, &message, nullptr, nullptr))
			<< request.back();
	}
	// A folder stands for what it holds, with or without its "/".
	for (const char* folder : {"sub", "sub/"}) {
		std::string out = NewFolder("folder");
		entry_ref ref = RefFor(out);
		BMessage request = PathsMessage({folder});
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, &request, nullptr, nullptr));
		// Five paths: the folder and its four files. The top-level zz and stXr share their leaves
		// with members of sub and must stay out.
		EXPECT_EQ((std::set<std::string>{"sub", "sub/zz", "sub/st*r", "sub/z", "sub/stXr"}),
			[&] {
				// Only the paths are compared here, so the contents are left behind.
				std::set<std::string> paths;
				for (const auto& [path, content] : ListTree(out))
					paths.insert(path);
				return paths;
			}()) << folder;
	}
}

TEST_F(RarRealToolTest, NamesUnrarCannotBeGivenStillExtractThatMemberOnly)
{
	// A list file splits a name at its line end and drops its closing blanks; on the command
	// line a name beginning with "@" names a list file.
	MakeDirs(fDir / "odd");
	// The odd names come with their own decoys: "new" and "line" are the halves of the split name,
	// and "@x" is "@x " without its blank.
	for (const char* name : {"new\nline", "new", "line", "@x ", "@x", "other"})
		WriteFile(fDir / ("odd/" + std::string(name)), Content(name));
	std::string archive = fDir / "odd.rar";
	ASSERT_EQ(0, ShellIn(fDir / "odd", "rar a -idq " + Quote(archive) + " ."));
	// unrar lists the name with a line end over two lines, as it is.
	EXPECT_EQ((std::set<std::string>{"new\nline", "new", "line", "@x ", "@x", "other"}),
		Listed(archive));
	// The last request puts a name that needs special handling beside a plain one, so both ways
	// must work within one extraction.
	for (const Names& request : {Names{"new\nline"}, Names{"@x "}, Names{"@x ", "other"}}) {
		std::string out = NewFolder("odd");
		entry_ref ref = RefFor(out);
		BMessage message = PathsMessage(request);
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, &message, nullptr, nullptr))
			<< request.front() << ": " << fAddon->ErrorText();
		std::map<std::string, std::string> tree = ListTree(out);
		std::map<std::string, std::string> wanted;
		// The wanted tree is built from the request, so a decoy that came along makes the maps
		// differ.
		for (const std::string& name : request)
			wanted[name] = Content(name);
		EXPECT_EQ(wanted, tree) << request.front();
	}
	// Its test line, and its extraction line when everything is extracted, go on over two.
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr));
	delete[] report;
	std::string out = NewFolder("odd-all");
	entry_ref ref = RefFor(out);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, nullptr, nullptr))
		<< fAddon->ErrorText();
	// Four plain or blank-ended names, the split one and "@x" make six files; a name taken apart
	// at its line end would change the count.
	EXPECT_EQ(6u, ListTree(out).size());
}

TEST_F(RarRealToolTest, OverwriteModesHold)
{
	std::string archive = MakeArchive();
	// One row for a mode and the age of the file already there. The rows for the first two modes
	// use the age that speaks against them: a newer file is still overwritten, an older one is
	// still kept.
	struct Case {
		const char* label;
		bool olderFileThere;	// else a newer one
		bool replaced;
		bool othersCreated;
	} cases[] = {
		{"Always overwrite (Default)", false, true, true},
		{"Never overwrite existing files", true, false, true},
		{"Update files, create if needed", true, true, true},
		{"Update files, create if needed", false, false, true},
		{"Freshen existing files, create none", true, true, false},
		{"Freshen existing files, create none", false, false, false},
	};
	// Names unrar takes as they are, and names it would take as patterns.
	for (const Names& names : {Names{"a b.txt", "b"}, Names{"st*r", "what?"}}) {
		// The first name is put in place beforehand and the second is not, so each run shows both
		// what happens to an existing file and whether a missing one is created.
		const std::string& there = names[0];
		for (const Case& c : cases) {
			fAddon->fSettingsMenu->FindItem(c.label)->SetMarked(true);
			std::string out = NewFolder("mode");
			WriteFile(out + "/" + there, "mine\n");
			// A day before the stamp is older than both members, and a day from now is newer than
			// both. "a b.txt" carries the stamp while "st*r" was written when the test began, so
			// the two limits are taken from different times.
			time_t when = c.olderFileThere ? kStamp - 86400 : time(nullptr) + 86400;
			struct utimbuf stamp = {when, when};
			utime((out + "/" + there).c_str(), &stamp);
			entry_ref ref = RefFor(out);
			BMessage request = PathsMessage(names);
			ProgressRecorder progress;
			// Passing over a file because of the mode is a success, even in the freshen case where
			// nothing at all is written.
			EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, &request, progress.Messenger(),
				nullptr)) << c.label << " " << there << fAddon->ErrorText();
			EXPECT_EQ(c.replaced ? Content(there) : "mine\n", ReadFile(out + "/" + there))
				<< c.label << " " << there;
			EXPECT_EQ(c.othersCreated, Exists(out + "/" + names[1])) << c.label << " " << there;
			// The count catches stray files: two when the second name may be created, one when
			// only the file put there remains.
			EXPECT_EQ(c.othersCreated ? 2u : 1u, ListTree(out).size()) << c.label << " " << there;
		}
	}
	// What unrar passes over looks like a name it did not find; the listing tells them apart.
	Listed(archive);
	fAddon->fSettingsMenu->FindItem("Never overwrite existing files")->SetMarked(true);
	std::string out = NewFolder("never");
	WriteFile(out + "/b", "mine\n");
	entry_ref ref = RefFor(out);
	BMessage missing = PathsMessage({"b", "no such member"});
	ProgressRecorder progress;
	// The text is compared as a whole below, so nothing from the runs above may be left in it.
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&ref, &missing, progress.Messenger(), nullptr));
	// Only the missing name is reported; "b", passed over because it exists, is not.
	EXPECT_STREQ("No member matched no such member\n", fAddon->ErrorText());
	BMessage found = PathsMessage({"b"});
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, &found, progress.Messenger(), nullptr));
	EXPECT_EQ("mine\n", ReadFile(out + "/b"));
}

TEST_F(RarRealToolTest, AddingAFileAddsThatFileOnly)
{
	for (const std::string& name : kAwkward) {
		std::string archive = fDir / "one.rar";
		// The leaf is the same for each name, and an archive left from the last round would be
		// added to and list two members.
		unlink(archive.c_str());
		BMessage added;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", {name}, &added,
			progress.Messenger())) << name << ": " << fAddon->ErrorText();
		EXPECT_EQ((Names{name}), StringsOf(added)) << name;
		// The full set is compared, so a decoy drawn in by a pattern reading fails the test.
		EXPECT_EQ((std::set<std::string>{name}), Listed(archive)) << name;
		EXPECT_EQ((Names{ProgressLeaf(name)}), progress.Texts()) << name;
	}
	std::map<std::string, std::string> tree = ListTree(fDir / "src");
	for (const auto& [path, content] : tree)
		EXPECT_EQ(std::string::npos, path.find(".rar-")) << "no scratch left: " << path;
	char here[4096];
	ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
	EXPECT_EQ(fDir / "src", here) << "the working directory is the folder named";
}

// More files than their names take room in an argument list: rar reads them from a list file,
// beside the names a list file cannot hold.
TEST_F(RarRealToolTest, CreatingFromMoreNamesThanAnArgumentListHolds)
{
	MakeDirs(fDir / "src/many");
	Names names;
	// Each name costs its length, its closing NUL and a pointer. "many/0-" with 190 letters is 197
	// characters, so 206 bytes where pointers take 8. The loop ends just past the limit, and the
	// running number keeps the names distinct.
	for (size_t room = 0; room <= PipeMgr::ArgumentSpace(); ) {
		names.push_back("many/" + std::to_string(names.size()) + "-" + std::string(190, 'n'));
		room += names.back().size() + 1 + sizeof(char*);
		WriteFile(fDir / ("src/" + names.back()), "");
	}
	// These exist from the constructor. They go through the same call as the long list, so neither
	// way of passing names may lose the other's.
	names.insert(names.end(), {"trail ", "@at", "-x", "st*r"});
	std::string archive = fDir / "many.rar";
	EXPECT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", names))
		<< fAddon->ErrorText();
	EXPECT_EQ(NameSet(names), Listed(archive));
	for (const auto& [path, content] : ListTree(fAddon->TempDirectoryPath()))
		EXPECT_EQ(std::string::npos, path.find("rar-names-")) << "no list left: " << path;
}

// Where the archive's folder takes no new file, rar works in the host's temporary folder and
// the archive is written in place.
TEST_F(RarRealToolTest, AddToAWritableArchiveInAReadOnlyFolder)
{
	MakeDirs(fDir / "fixed");
	std::string archive = MakeArchive("fixed/test.rar");
	struct stat before;
	ASSERT_EQ(0, stat(archive.c_str(), &before));
	// Written after the archive was made, so finding it in the listing later proves that Add() did
	// the work.
	WriteFile(fDir / "src/new file.txt", "new\n");
	// The mounts and the Add() belong to the child, which hands back its failure as text, empty
	// for success. The checks on the files follow in the parent.
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		// The folder is bound first and the archive after it, so that the file can be written
		// within a folder that takes no new entries.
		std::string failed = BindReadOnly(fDir / "fixed");
		if (failed.empty())
			failed = BindWritable(archive);
		if (!failed.empty())
			return failed;
		BMessage files = PathsMessage({"new file.txt"});
		if (fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr, nullptr, nullptr)
				!= RESULT_DONE)
			return std::string("Add failed: ") + fAddon->ErrorText();
		return "";
	});
	// A system that does not allow the private mounts skips the test; that says nothing about the
	// add-on.
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
	struct stat after;
	ASSERT_EQ(0, stat(archive.c_str(), &after));
	// The same inode means the archive was written in place and not replaced by a new file.
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(1u, Listed(archive).count("new file.txt"));
	EXPECT_EQ((std::map<std::string, std::string>{{"test.rar", ReadFile(archive)}}),
		ListTree(fDir / "fixed"));
	for (const auto& [path, content] : ListTree(fAddon->TempDirectoryPath()))
		EXPECT_EQ(std::string::npos, path.find(".rar-work-")) << path;
}

TEST_F(RarRealToolTest, AddKeepsTheArchiveTheSameFileAndReportsWhatFailed)
{
	std::string archive = MakeArchive();
	// The second link shows a replaced file: the inode would change, the link count would fall to
	// 1 and the other name would keep the old content.
	ASSERT_EQ(0, link(archive.c_str(), (fDir / "other name.rar").c_str()));
	chmod(archive.c_str(), 0640);
	struct stat before;
	ASSERT_EQ(0, stat(archive.c_str(), &before));

	WriteFile(fDir / "src/new file.txt", "new\n");
	BMessage files = PathsMessage({"new file.txt"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr)) << fAddon->ErrorText();
	struct stat after;
	ASSERT_EQ(0, stat(archive.c_str(), &after));
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(2u, after.st_nlink);
	EXPECT_EQ(0640u, after.st_mode & 07777);
	// Read through the other link, so the new member has to be in the shared file.
	EXPECT_EQ(1u, Listed(fDir / "other name.rar").count("new file.txt"));

	// A missing file is reported; what could be added was.
	WriteFile(fDir / "src/second.txt", "second\n");
	BMessage some = PathsMessage({"second.txt", "no such file"});
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &some, &added,
		nullptr, nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("no such file"))
		<< fAddon->ErrorText();
	EXPECT_EQ(1u, Listed(archive).count("second.txt"));
	BMessage none = PathsMessage({"no such file"});
	// Taken after second.txt went in, so it is the state that an Add() with nothing to add must
	// leave, byte for byte.
	std::string sound = ReadFile(archive);
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &none, &added,
		nullptr, nullptr));
	EXPECT_EQ(sound, ReadFile(archive));
	for (const auto& [path, content] : ListTree(fDir.Path()))
		EXPECT_EQ(std::string::npos, path.find("rartemp")) << path;
}

TEST_F(RarRealToolTest, CreateEndsWithTheArchiveAtThePathGiven)
{
	// rar gives a name without an extension ".rar", so creating "noext" could end up in this file.
	// It has to keep its text while the archive appears under "noext".
	WriteFile(fDir / "noext.rar", "the user's own file\n");
	for (const char* leaf : {"noext", "other.bin", "UPPER.RAR"}) {
		std::string archive = fDir / leaf;
		EXPECT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", {"a b.txt"}))
			<< leaf << fAddon->ErrorText();
		EXPECT_STREQ(archive.c_str(), fAddon->fArchiveRef.Path());
		EXPECT_EQ((std::set<std::string>{"a b.txt"}), Listed(archive)) << leaf;
	}
	EXPECT_EQ("the user's own file\n", ReadFile(fDir / "noext.rar"));
	EXPECT_FALSE(Exists(fDir / "other.bin.rar"));
}

TEST_F(RarRealToolTest, EncryptedMembers)
{
	// With -p only the members' data is encrypted, so the names can still be listed without a
	// password. The one used holds a blank and a "$" to try the quoting.
	std::string archive = MadeByRar("locked.rar", Quote("-pOpen $esame"), "'a b.txt' big.bin");
	EXPECT_EQ((std::set<std::string>{"a b.txt", "big.bin"}), Listed(archive));
	EXPECT_TRUE(fAddon->fPasswordRequired);
	struct Case {
		const char* password;
		status_t expected;
	} cases[] = {{"", RESULT_PASSWORD_ERROR}, {"wrong", RESULT_PASSWORD_ERROR},
		{"Open $esame", RESULT_DONE}};
	for (const Case& c : cases) {
		fAddon->SetPassword(c.password);
		std::string out = NewFolder("pw");
		entry_ref ref = RefFor(out);
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, fAddon->Extract(&ref, nullptr, progress.Messenger(), nullptr))
			<< c.password;
		// A file that exists with wrong content counts as not extracted, so what a failed run may
		// leave behind does not matter.
		bool extracted = Exists(out + "/a b.txt")
			&& ReadFile(out + "/a b.txt") == Content("a b.txt");
		EXPECT_EQ(c.expected == RESULT_DONE, extracted) << c.password;
		char* report = nullptr;
		EXPECT_EQ(c.expected, fAddon->Test(report, progress.Messenger(), nullptr)) << c.password;
		delete[] report;
	}
}

TEST_F(RarRealToolTest, EncryptedHeaders)
{
	// -hp encrypts the headers as well, names included, so a listing without the right password
	// comes back empty.
	std::string archive = MadeByRar("hidden.rar", Quote("-hpOpen $esame"), "'a b.txt'");
	fAddon->SetPassword("");
	EXPECT_TRUE(Listed(archive, RESULT_PASSWORD_ERROR).empty());
	EXPECT_TRUE(fAddon->fPasswordRequired);
	fAddon->SetPassword("wrong");
	EXPECT_TRUE(Listed(archive, RESULT_PASSWORD_ERROR).empty());
	fAddon->SetPassword("Open $esame");
	EXPECT_EQ((std::set<std::string>{"a b.txt"}), Listed(archive));

	// Adding needs the password too: without it rar would ask.
	std::string before = ReadFile(archive);
	fAddon->SetPassword("");
	BMessage files = PathsMessage({"b"});
	EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	// The refused Add() must not have touched the archive.
	EXPECT_EQ(before, ReadFile(archive));
	char* comment = nullptr;
	EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->GetComment(comment));
	fAddon->SetPassword("Open $esame");
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr, nullptr,
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ((std::set<std::string>{"a b.txt", "b"}), Listed(archive));
}

TEST_F(RarRealToolTest, CreatingWithAPasswordEncrypts)
{
	fAddon->SetPassword("Open $esame");
	std::string archive = MakeArchive("made locked.rar");
	// -p- keeps unrar from asking for a password, so it fails at once and does not wait for input.
	// Both checks use unrar itself, so they do not rest on the add-on's own reading of the
	// archive.
	EXPECT_NE(0, Shell("unrar t -idq -p- " + Quote(archive) + " >/dev/null 2>&1"));
	EXPECT_EQ(0, Shell("unrar t -idq " + Quote("-pOpen $esame") + " " + Quote(archive)));
	std::string out = NewFolder("pw");
	entry_ref ref = RefFor(out);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, nullptr, nullptr));
	EXPECT_EQ(ListTree(fDir / "src"), ListTree(out));
}

TEST_F(RarRealToolTest, DamagedArchivesAreReportedAndLeftAlone)
{
	// -m0 stores the data unpacked and big.bin makes up nearly all of the archive, so the byte in
	// the middle lies in its data. The headers and "a b.txt" stay sound, which is why the listing
	// succeeds and that member still comes out.
	std::string archive = MadeByRar("crc.rar", "-m0", "big.bin 'a b.txt'");
	std::string data = ReadFile(archive);
	data[data.size() / 2] ^= 0x55;
	WriteFile(archive, data);
	Listed(archive);
	char* report = nullptr;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, progress.Messenger(), nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "checksum error")) << report;
	delete[] report;
	std::string out = NewFolder("crc");
	entry_ref ref = RefFor(out);
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&ref, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(Content("a b.txt"), ReadFile(out + "/a b.txt")) << "the sound member is there";

	// The first two are built from the archive spoiled above: one keeps its first 20 bytes and has
	// the rest overwritten, the other ends after 100 bytes.
	struct Case {
		const char* what;
		std::string data;
	} cases[] = {
		{"spoiled headers", data.substr(0, 20) + std::string(data.size() - 20, 'Z')},
		{"cut short", data.substr(0, 100)},
		{"not an archive", "just some text\n"},
	};
	for (const Case& c : cases) {
		std::string bad = fDir / "bad.rar";
		WriteFile(bad, c.data);
		// A damaged archive may still give up one name before the error, so one is allowed; the
		// error itself is required.
		EXPECT_TRUE(Listed(bad, RESULT_ERRORS_FOUND).size() <= 1) << c.what;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, progress.Messenger(), nullptr))
			<< c.what;
		delete[] report;
		std::string where = NewFolder("bad");
		entry_ref whereRef = RefFor(where);
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&whereRef, nullptr, nullptr, nullptr))
			<< c.what;
		BMessage files = PathsMessage({"b"});
		status_t added = fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr, nullptr,
			nullptr);
		// Either failure is accepted for Add(); what matters is that it fails and that the bytes
		// compared at the end of the round are unchanged.
		EXPECT_TRUE(added == RESULT_ARCHIVE_ERROR || added == RESULT_ERRORS_FOUND) << c.what;
		char* comment = nullptr;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->GetComment(comment)) << c.what;
		EXPECT_EQ(nullptr, comment);
		std::string text = "c";
		TempDir temp;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->SetComment(&text[0], temp.Path().c_str()))
			<< c.what;
		EXPECT_EQ(c.data, ReadFile(bad)) << c.what << ": left as it was";
	}
}

TEST_F(RarRealToolTest, AFailedChangeNamesTheArchiveNotRarsCopy)
{
	// rar names the archive it was given, its work copy; the user knows it by its own path.
	std::string bad = fDir / "not an archive.rar";
	WriteFile(bad, "just some text\n");
	Listed(bad, RESULT_ERRORS_FOUND);
	TempDir temp;
	std::string text = "c";
	BMessage files = PathsMessage({"b"});
	// Both ways of changing an archive, held as functions so that the same checks on the message
	// run for each. They use the locals above by reference.
	const std::function<status_t()> changes[] = {
		[&] { return fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr, nullptr,
			nullptr); },
		[&] { return fAddon->SetComment(&text[0], temp.Path().c_str()); },
	};
	for (const auto& change : changes) {
		fAddon->ClearErrorText();
		EXPECT_NE(RESULT_DONE, change());
		std::string said = fAddon->ErrorText();
		// The full path is looked for, so a message with the leaf alone would not pass.
		EXPECT_NE(std::string::npos, said.find("Bad archive " + bad)) << said;
		EXPECT_EQ(std::string::npos, said.find(".rar-work-")) << said;
	}
	EXPECT_EQ("just some text\n", ReadFile(bad));
}

TEST_F(RarRealToolTest, CommentsRoundTrip)
{
	// The name holds quotes, blanks and "$HOME", so a command line that did not quote it would
	// reach another file or none.
	std::string archive = MakeArchive("it's a \"$HOME\" archive.rar");
	Listed(archive);
	ASSERT_EQ(0, link(archive.c_str(), (fDir / "same.rar").c_str()));
	char* comment = nullptr;
	ASSERT_EQ(RESULT_DONE, fAddon->GetComment(comment));
	// No comment is an empty string and not null, and it is still the caller's to free.
	EXPECT_STREQ("", comment) << "none yet";
	delete[] comment;

	TempDir temp;
	// Each replaces the one before. "no line end" shows that none is added, and the empty text at
	// the end must remove the comment already there.
	const Names comments = {"one line\n", "several\nlines\n\nwith a gap\n",
		"na\xc3\xafve \xe2\x82\xac $HOME `x` 'q'\n", "no line end", ""};
	for (const std::string& text : comments) {
		// SetComment() takes a plain char*, so it gets a copy and the original stays for the
		// comparison. For the empty text &copy[0] is the closing NUL.
		std::string copy = text;
		EXPECT_EQ(RESULT_DONE, fAddon->SetComment(&copy[0], temp.Path().c_str()))
			<< fAddon->ErrorText();
		ASSERT_EQ(RESULT_DONE, fAddon->GetComment(comment));
		EXPECT_EQ(text, comment);
		delete[] comment;
		EXPECT_TRUE(Exists(temp / "it's a \"$HOME\" archive.rar_mvt_.txt"));
	}
	struct stat one, two;
	ASSERT_EQ(0, stat(archive.c_str(), &one));
	ASSERT_EQ(0, stat((fDir / "same.rar").c_str(), &two));
	EXPECT_EQ(one.st_ino, two.st_ino) << "still the same file";
	EXPECT_EQ(AllMembers(), Listed(archive));
}

TEST_F(RarRealToolTest, ACancelledAddLeavesTheArchiveAndNoStrayFiles)
{
	std::string archive = MakeArchive();
	std::string before = ReadFile(archive);
	std::string data;
	// The product wraps at 32 bits, 2654435761 then 1013904226, so the digits are scattered and
	// pack poorly. Some 20 MB of them are meant to keep rar busy beyond the 100 ms before the
	// cancel.
	for (int i = 0; data.size() < 20000000; i++)
		data += std::to_string(i * 2654435761u) + "\n";
	WriteFile(fDir / "src/large.txt", data);
	for (const Names& names : {Names{"large.txt"}, Names{"large.txt", "st*r"}}) {
		BMessage files = PathsMessage(names);
		// Set while rar works: the flag is seen at its next line.
		volatile bool cancel = false;
		std::thread user([&] {
			usleep(100000);
			cancel = true;
		});
		EXPECT_EQ(RESULT_CANCELLED, fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr,
			nullptr, &cancel));
		// The thread writes to the flag, which lives only for this round, so it must have ended
		// before the round does.
		user.join();
		EXPECT_EQ(before, ReadFile(archive));
	}
	// A cancelled run must also have ended and collected the tool it started.
	EXPECT_TRUE(ChildProcesses().empty());
	// Work files may lie beside the archive or in the add-on's temporary folder, so both are
	// searched.
	for (const std::string& folder : {fDir.Path(), std::string(fAddon->TempDirectoryPath())})
		for (const auto& [path, content] : ListTree(folder))
			EXPECT_TRUE(path.find("rar-") == std::string::npos
				&& path.find(".new-") == std::string::npos
				&& path.find("rartemp") == std::string::npos) << folder << ": " << path;
}

TEST_F(RarRealToolTest, CommentOfAnArchiveWithEncryptedHeaders)
{
	std::string archive = MadeByRar("hidden.rar", Quote("-hpOpen $esame"), "'a b.txt'");
	fAddon->SetPassword("Open $esame");
	// The right password has to be set before this, since the headers cannot be read without it.
	Listed(archive);
	TempDir temp;
	std::string text = "behind the password\n";
	EXPECT_EQ(RESULT_DONE, fAddon->SetComment(&text[0], temp.Path().c_str()))
		<< fAddon->ErrorText();
	char* comment = nullptr;
	ASSERT_EQ(RESULT_DONE, fAddon->GetComment(comment)) << fAddon->ErrorText();
	EXPECT_EQ(text, comment);
	delete[] comment;
	fAddon->SetPassword("");
	EXPECT_NE(RESULT_DONE, fAddon->GetComment(comment));
	// The pointer still holds the address freed above, so a null here can only have come from
	// GetComment().
	EXPECT_EQ(nullptr, comment);
}
