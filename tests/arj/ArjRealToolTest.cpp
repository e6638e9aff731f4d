// The add-on loaded as the host loads it, driving the real arj on archives made on the spot;
// results are checked on disk.
#include "ArjTestSupport.h"
#include "RealToolSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace {

typedef std::vector<std::string> Names;

// Names that mean something to a shell, to arj's patterns, its switches or its list files;
// each also lies in dir/inner/, where a bare name would match too, beside decoys that a
// pattern reading would catch.
const Names kAwkward = {"a b.txt", "q\"uote's", "$HOME.txt", "st*r", "what?", "[br]",
	"na\xc3\xafve", "back\\slash", "-x", "!bang", " lead.txt", "star[*].txt", "sub/zz"};
// Several of these match an awkward name read as a pattern: "stXr" for "st*r", "whatX" for
// "what?", "b" and "r" for "[br]", and "star*.txt" for "star[*].txt". A request that touches one
// of them was taken as a pattern.
const Names kDecoys = {"stXr", "whatX", "b", "r", "backXslash", "sub/z", "starX.txt",
	"star*.txt", "name -------- with dashes"};

// Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name comes back:
// "sub/zz" gives "zz" and "b" gives "b".
std::string Leaf(const std::string& path)
{
	return path.substr(path.rfind('/') + 1);
}

class ArjRealToolTest : public ArjToolTest {
protected:
	// GoogleTest makes a new fixture for each test, so each starts with its own source folder: 13
	// awkward names in two places and 9 decoys, 35 files in all.
	ArjRealToolTest()
	{
		for (const std::string& name : kAwkward) {
			Put("src/" + name, "content of " + name + "\n");
			// The content differs from that of the file of the same name above, so a test can tell
			// which of the two it got.
			Put("src/dir/inner/" + Leaf(name), "inner " + name + "\n");
		}
		for (const std::string& name : kDecoys)
			Put("src/" + name, "decoy " + name + "\n");
	}

	// The whole source folder as a new archive, made by the add-on.
	std::string MakeArchive(const std::string& leaf = "test.arj")
	{
		return CreatedArchive(fAddon.Get(), fDir / leaf, fDir / "src", {"."});
	}

	// Some tests ignore the names and call this to have the add-on open the archive, so that the
	// Delete, Add or Test that follows works on it.
	Names Listed(const std::string& archive, status_t expected = RESULT_DONE)
	{
		return ListedNames(fAddon.Get(), archive, expected);
	}

	std::set<std::string> AllMembers() const
	{
		// The names are read from the disk and not from the two lists above, so the set stays
		// right if a test puts more files in src.
		std::set<std::string> all;
		for (const auto& [path, content] : FilesBelow(fDir / "src"))
			all.insert(path);
		return all;
	}

};

}	// namespace

TEST_F(ArjRealToolTest, CreateListAndExtractGiveEveryMemberBack)
{
	std::string archive = fDir / "test.arj";
	BMessage added;
	ProgressRecorder progress;
	ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", {"."}, &added,
		progress.Messenger())) << fAddon->ErrorText();
	EXPECT_STREQ(archive.c_str(), fAddon->fArchiveRef.Path());
	// getxattr adds no terminating zero. Giving it one byte less than the zeroed buffer holds
	// keeps the last byte 0, so the value can be compared as a string.
	char type[64] = {};
	EXPECT_LT(0, getxattr(archive.c_str(), "user.mime_type", type, sizeof(type) - 1));
	EXPECT_STREQ("application/x-arj-compressed", type);
	EXPECT_EQ(AllMembers(), NameSet(StringsOf(added)));
	// The sets compared here drop duplicates, so the count is checked too: a file reported twice,
	// or not at all, would change it.
	EXPECT_EQ(AllMembers().size(), progress.Texts().size());
	EXPECT_EQ(AllMembers(), NameSet(Listed(archive)));

	ProgressRecorder extracting;
	// The blank and the brackets in the destination try its name against the shell and against
	// arj's patterns as well.
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out [1]", nullptr, &extracting));
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "out [1]"));
	// A multiset, because the last part of a path isn't unique here: "st*r" lies both at the top
	// and in dir/inner/, and each must be reported.
	std::multiset<std::string> leaves;
	for (const std::string& member : AllMembers())
		leaves.insert(Leaf(member));
	Names texts = extracting.Texts();
	EXPECT_EQ(leaves, std::multiset<std::string>(texts.begin(), texts.end()));

	// Extracting without anyone listening for progress must give the same files.
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "quiet", nullptr));
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "quiet"));
}

TEST_F(ArjRealToolTest, NamingOneMemberExtractsThatMemberOnly)
{
	MakeArchive();
	int n = 0;
	for (const std::string& leafName : kAwkward) {
		// Each name is asked for at the top and in dir/inner/, which makes 26 requests. Either one
		// must leave its namesake in the other folder alone.
		for (const std::string& name : {leafName, "dir/inner/" + Leaf(leafName)}) {
			// The counter gives each request a new folder, so the file count below covers this
			// extraction only.
			std::string folder = fDir / ("one [" + std::to_string(n++) + "]");
			BMessage request = PathsMessage({name});
			ProgressRecorder progress;
			EXPECT_EQ(RESULT_DONE, ExtractInto(folder, &request, &progress))
				<< name << ": " << fAddon->ErrorText();
			std::map<std::string, std::string> files = FilesBelow(folder);
			// An ASSERT, since files.begin() is read next and would be invalid for an empty map.
			ASSERT_EQ(1u, files.size()) << name;
			EXPECT_EQ(name, files.begin()->first);
			EXPECT_EQ(ReadFile(fDir / ("src/" + name)), files.begin()->second);
			EXPECT_EQ((Names{Leaf(name)}), progress.Texts()) << name;
		}
	}
}

TEST_F(ArjRealToolTest, NamingOneMemberDeletesThatMemberOnly)
{
	std::string original = MakeArchive();
	// The archive is built once and its bytes are kept, so that each deletion starts from the full
	// set of members without a new run to create it.
	std::string data = ReadFile(original);
	std::set<std::string> all = AllMembers();
	for (const std::string& leafName : kAwkward) {
		for (const std::string& name : {leafName, "dir/inner/" + Leaf(leafName)}) {
			WriteFile(original, data);
			// The file has just been put back under the add-on, so it is opened again before the
			// deletion.
			Listed(original);
			BMessage request = PathsMessage({name});
			ProgressRecorder progress;
			char* report = nullptr;
			EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, progress.Messenger(),
				nullptr)) << name << ": " << fAddon->ErrorText();
			// Comparing with the full set less one name shows both sides: the member is gone, and
			// no decoy or namesake went with it.
			std::set<std::string> expected = all;
			expected.erase(name);
			EXPECT_EQ(expected, NameSet(Listed(original))) << name;
			EXPECT_EQ((Names{Leaf(name)}), progress.Texts()) << name;
		}
	}
}

TEST_F(ArjRealToolTest, DeletingWhatIsNotThereFailsAndKeepsTheArchive)
{
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	Listed(archive);
	BMessage request = PathsMessage({"not there"});
	char* report = nullptr;
	// A deletion that matches nothing counts as a failure and not as a change of zero members, and
	// the archive keeps its bytes.
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ(data, ReadFile(archive));
}

TEST_F(ArjRealToolTest, DeletingEveryMemberLeavesAnEmptyArchive)
{
	Put("few/one", "1");
	Put("few/two", "2");
	std::string archive = fDir / "few.arj";
	BMessage added;
	ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "few", {"one", "two"},
		&added));
	BMessage request = PathsMessage({"one", "two"});
	ProgressRecorder progress;
	char* report = nullptr;
	// Taking the last members away must leave a file behind that the add-on can still list, test,
	// extract and add to, and the steps below try each of these in turn.
	ASSERT_EQ(RESULT_DONE, fAddon->Delete(report, &request, progress.Messenger(), nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ((Names{"one", "two"}), progress.Texts());
	ASSERT_TRUE(Exists(archive)) << "arj would have removed it";
	EXPECT_TRUE(Listed(archive).empty());
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr)) << fAddon->ErrorText();
	// Test hands over a report allocated as an array, which the caller releases with delete[].
	delete[] report;
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "nothing", nullptr, &progress));

	BMessage again = PathsMessage({"two"});
	// The empty archive has to take members again, through Add with its first argument false as
	// for any existing archive.
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "few").c_str(), &again, &added, nullptr,
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ(NameSet({"two"}), NameSet(Listed(archive)));
}

TEST_F(ArjRealToolTest, ChangesKeepTheArchiveTheSameFile)
{
	std::string archive = MakeArchive();
	// The mode, a second hard link and the inode number are what a plain rename over the archive
	// would lose. They stay only if the new content is written into the existing file.
	chmod(archive.c_str(), 0640);
	std::string other = fDir / "other name.arj";
	ASSERT_EQ(0, link(archive.c_str(), other.c_str()));
	struct stat before;
	stat(archive.c_str(), &before);
	Listed(archive);
	BMessage request = PathsMessage({"b"});
	char* report = nullptr;
	ASSERT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr))
		<< fAddon->ErrorText();
	struct stat after;
	stat(archive.c_str(), &after);
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(2u, after.st_nlink);
	// The mask drops the file type bits from st_mode and leaves the permissions to compare.
	EXPECT_EQ(0640u, after.st_mode & 07777);
	// The other name must show the changed content too, which it does only while both links lead
	// to one file.
	EXPECT_EQ(ReadFile(archive), ReadFile(other));
	EXPECT_EQ(0u, NameSet(Listed(archive)).count("b"));
	// arj's own temporary file goes nowhere near the archive's folder.
	WriteFile(fDir / "ARJTEMP.$00", "the user's own");
	// The second deletion runs with a file in place that bears the name of arj's temporary file,
	// so a run that used this folder would overwrite or remove it.
	BMessage again = PathsMessage({"r"});
	ASSERT_EQ(RESULT_DONE, fAddon->Delete(report, &again, nullptr, nullptr));
	EXPECT_EQ("the user's own", ReadFile(fDir / "ARJTEMP.$00"));
}

TEST_F(ArjRealToolTest, AddsExactlyTheFilesAndFoldersNamed)
{
	Put("tree/top/t1", "t1");
	Put("tree/top/deeper/t2", "t2");
	Put("tree/lone.txt", "lone");
	Put("tree/top2/lone.txt", "same name below");
	// Besides the wanted files the tree holds two that must stay out: "star1.txt", which
	// "star*.txt" would match as a pattern, and "top2/lone.txt", which shares its last part with
	// "lone.txt".
	Put("tree/second/s1", "s1");
	Put("tree/star1.txt", "wildcard decoy");
	Put("tree/star*.txt", "star");
	// Without recursion a named folder still gives the files directly in it, so "top/t1" stays and
	// only "top/deeper/t2" drops out.
	struct Case {
		const char* what;
		bool recurse;
		std::set<std::string> expected;
	} cases[] = {
		{"recursing", true, {"top/t1", "top/deeper/t2", "lone.txt", "second/s1", "star*.txt"}},
		{"not recursing", false, {"top/t1", "lone.txt", "second/s1", "star*.txt"}},
	};
	int n = 0;
	for (const Case& c : cases) {
		// The mark stays in the add-on's menu after a pass, so each case sets it.
		fAddon->fSettingsMenu->FindItem("Recurse into folders")->SetMarked(c.recurse);
		std::string archive = fDir / ("added" + std::to_string(n++) + ".arj");
		BMessage added;
		ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "tree",
			{"top", "lone.txt", "second/", "star*.txt"}, &added))
			<< c.what << ": " << fAddon->ErrorText();
		EXPECT_EQ(c.expected, NameSet(Listed(archive))) << c.what;
		EXPECT_EQ(c.expected, NameSet(StringsOf(added))) << c.what;
	}

	// Adding to an existing archive replaces a member of the same name.
	Put("tree/lone.txt", "lone, changed");
	// This is the archive of the first case, made while recursing, which already holds a
	// "lone.txt" with the old content.
	std::string archive = fDir / "added0.arj";
	Listed(archive);
	BMessage files = PathsMessage({"lone.txt"});
	BMessage added;
	ProgressRecorder progress;
	ASSERT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "tree").c_str(), &files, &added,
		progress.Messenger(), nullptr)) << fAddon->ErrorText();
	EXPECT_EQ((Names{"lone.txt"}), progress.Texts());
	BMessage request = PathsMessage({"lone.txt"});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "check", &request));
	EXPECT_EQ("lone, changed", ReadFile(fDir / "check/lone.txt"));
}

TEST_F(ArjRealToolTest, AddingAMissingFileFailsAndKeepsTheArchive)
{
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	Listed(archive);
	// "b" exists and could be added, but one missing name makes the whole change fail, so the
	// archive must come out byte for byte as it was.
	BMessage files = PathsMessage({"b", "not there"});
	BMessage added;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("not there"));
	EXPECT_EQ(data, ReadFile(archive));
}

TEST_F(ArjRealToolTest, CreateEndsWithTheArchiveAtTheGivenPath)
{
	// The name has no extension, and the result must not gain one: the archive lies at exactly the
	// path the host gave.
	std::string archive = MakeArchive("no extension");
	EXPECT_TRUE(Exists(archive));
	EXPECT_FALSE(Exists(archive + ".arj"));
	EXPECT_EQ(AllMembers(), NameSet(Listed(archive)));
}

TEST_F(ArjRealToolTest, TestPassesAndNamesEachMember)
{
	std::string archive = MakeArchive();
	Listed(archive);
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(std::string::npos, std::string(report).find("Testing "));
	delete[] report;
	std::multiset<std::string> leaves;
	for (const std::string& member : AllMembers())
		leaves.insert(Leaf(member));
	// A test line's blanks before a top-level name are arj's own: the one name it cannot tell
	// apart.
	leaves.erase(leaves.find(" lead.txt"));
	// One entry is swapped and not both: the name at the top loses its blank in a test line, while
	// the " lead.txt" from dir/inner/ keeps it, since its blank follows a slash.
	leaves.insert("lead.txt");
	Names texts = progress.Texts();
	EXPECT_EQ(leaves, std::multiset<std::string>(texts.begin(), texts.end()));
}

TEST_F(ArjRealToolTest, ArchivesWithoutAccessDatesListEveryMember)
{
	// The single quotes keep the shell from reading the "$" in the switch and from splitting "a
	// b.txt" in two.
	ASSERT_EQ(0, ShellIn(fDir / "src", "arj a -i -y '-j$' ../short.arj b r stXr 'a b.txt'"
		" >/dev/null"));
	EXPECT_EQ(NameSet({"b", "r", "stXr", "a b.txt"}), NameSet(Listed(fDir / "short.arj")));
}

TEST_F(ArjRealToolTest, MultipleVolumesExtractWhole)
{
	MakeVolumeSet();
	// Without a second volume the rest would pass on an ordinary archive and say nothing about
	// sets.
	ASSERT_TRUE(Exists(fDir / "set.a01"));
	Listed(fDir / "set.arj");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "whole", nullptr, &progress))
		<< fAddon->ErrorText();
	EXPECT_EQ(FilesBelow(fDir / "vol"), FilesBelow(fDir / "whole"));

	// Extraction begins at set.arj, which is still there, and has to report the failure once the
	// set can't be followed to its end.
	unlink((fDir / "set.a02").c_str());
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "broken", nullptr, &progress))
		<< "a missing next volume";
}

TEST_F(ArjRealToolTest, DamagedArchivesFail)
{
	std::string archive = MakeArchive();
	std::string data = ReadFile(archive);
	std::string crc = data;
	// The file's text can be found in the archive only because it is stored without compression.
	size_t content = crc.find("content of a b.txt");
	ASSERT_NE(std::string::npos, content) << "stored, as arj keeps so short a file";
	// This flips one bit, which turns the "c" of "content" into "C". The length and the headers
	// stay as they were, so the archive still lists without error and the damage shows only when
	// the data is checked.
	crc[content] ^= 0x20;
	WriteFile(fDir / "crc.arj", crc);
	Listed(fDir / "crc.arj");
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(std::string::npos, std::string(report).find("CRC error"));
	delete[] report;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "crc out", nullptr, &progress));

	std::string header = data;
	// This byte lies in the header at the start of the archive, so here opening it already fails,
	// with a CRC error in the text.
	header[60] ^= 0x5a;
	WriteFile(fDir / "header.arj", header);
	Listed(fDir / "header.arj", RESULT_ERRORS_FOUND);
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("CRC error"));

	WriteFile(fDir / "junk.arj", "not an archive at all");
	Listed(fDir / "junk.arj", RESULT_ERRORS_FOUND);
	Listed(fDir / "absent.arj", RESULT_ERRORS_FOUND);
}

// arj keeps and prints local times; the add-on reads them in its own zone: both agree whether
// the host names a zone (TZ, kept for arj) or not.
TEST_F(ArjRealToolTest, ListedTimesAreTheFilesTimesInTheHostsZone)
{
	const char* kept = getenv("TZ");
	// The value is copied because the pointer from getenv may no longer be valid once setenv has
	// changed the variable. Afterwards kept only tells whether TZ was set at all.
	std::string before = kept != nullptr ? kept : "";
	// 2024-03-05 06:07:00 UTC, a whole minute as the listing shows it.
	const time_t modified = 1709618820;
	// A POSIX zone counts westward, so JST-9 is nine hours ahead of UTC and EST5EDT is five behind
	// on this March date. The time 06:07 UTC is then 15:07 and 01:07 on the local clock, and both
	// must be read back as the same time_t.
	for (const char* zone : {(const char*)nullptr, "JST-9", "EST5EDT"}) {
		if (zone != nullptr)
			setenv("TZ", zone, 1);
		else
			unsetenv("TZ");
		// The C library keeps the zone it last read, and tzset makes it take up the changed
		// variable in this process.
		tzset();
		std::string file = fDir / "zone/at.txt";
		Put("zone/at.txt", "a time");
		struct timespec times[2] = {{modified, 0}, {modified, 0}};
		ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
		std::string archive = CreatedArchive(fAddon.Get(),
			fDir / (std::string(zone != nullptr ? zone : "none") + ".arj"), fDir / "zone",
			{"at.txt"});
		EXPECT_EQ((Names{"at.txt"}), Listed(archive));
		ASSERT_EQ(1, fAddon->fEntriesList.CountItems());
		EXPECT_EQ(modified, static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(0))->fDateTime)
			<< (zone != nullptr ? zone : "no TZ");
	}
	// The environment belongs to the whole process, so TZ is put back for the tests that follow,
	// and an unset variable is unset again instead of being left empty.
	if (kept != nullptr)
		setenv("TZ", before.c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
}

// arj's complaint names the file it ran on, the work copy: the user reads the archive's name.
TEST_F(ArjRealToolTest, AFailedChangeNamesTheArchiveAndKeepsIt)
{
	std::string junk = fDir / "junk.arj";
	WriteFile(junk, "not an archive at all");
	// Opening fails, but the add-on keeps this path as its archive, and it is the one that Add and
	// Delete below then work on.
	Listed(junk, RESULT_ERRORS_FOUND);
	BMessage files = PathsMessage({"b"});
	BMessage request = PathsMessage({"b"});
	struct Case {
		const char* what;
		// Wrapping both changes in functions of the same type lets one loop make the same checks
		// on each.
		std::function<status_t()> change;
	} cases[] = {
		{"add", [&]() {
			BMessage added;
			return fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
				nullptr);
		}},
		{"delete", [&]() {
			char* report = nullptr;
			return fAddon->Delete(report, &request, nullptr, nullptr);
		}},
	};
	for (const Case& c : cases) {
		// The failed listing, or the case before, has left its own message, so the text is cleared
		// to make sure that what is read below comes from this change.
		fAddon->ClearErrorText();
		EXPECT_EQ(RESULT_ERRORS_FOUND, c.change()) << c.what;
		std::string text = fAddon->ErrorText();
		EXPECT_NE(std::string::npos, text.find(junk + " is not an ARJ archive")) << text;
		EXPECT_EQ(std::string::npos, text.find("work.arj")) << text;
		EXPECT_EQ("not an archive at all", ReadFile(junk)) << c.what;
	}
}

TEST_F(ArjRealToolTest, MembersLeadingOutsideTheDestinationAreRefused)
{
	// ok.txt, z/../../../UP.txt (a stored name of equal length edited in, its header CRC
	// mended) and inner/ok2.txt.
	std::string archive = fDir / "hostile.arj";
	WriteFile(archive, ReadFile(std::string(FIXTURE_DIR) + "/arj/traversal.arj"));
	// Listing shows the names as they are stored, the one that leads outside included. It is
	// extraction that refuses it.
	EXPECT_EQ(NameSet({"ok.txt", "z/../../../UP.txt", "inner/ok2.txt"}), NameSet(Listed(archive)));
	// The destination lies deep on purpose: from a/b/c/dest the name z/../../../UP.txt leads to
	// a/b/UP.txt, which is still inside the test's folder, where the search below would find it.
	std::string destination = fDir / "a/b/c/dest";
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(destination, nullptr, &progress));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("z/../../../UP.txt"));
	std::map<std::string, std::string> files;
	// The whole test folder is searched, not just the destination. Only the archive and the source
	// tree are left out, the latter by the four characters of "src/".
	for (const auto& [path, content] : FilesBelow(fDir.Path()))
		if (path != "hostile.arj" && path.compare(0, 4, "src/") != 0)
			files[path] = content;
	// Refusing one member doesn't stop the others: the one before it and the one after it are both
	// written, though the result is an error.
	EXPECT_EQ((std::map<std::string, std::string>{{"a/b/c/dest/ok.txt", "safe\n"},
		{"a/b/c/dest/inner/ok2.txt", "in\n"}}), files);

	// Naming the member outright still ends in an error, and "ok.txt" in the same request is
	// written all the same.
	BMessage request = PathsMessage({"z/../../../UP.txt", "ok.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "x/y/z/named", &request));
	EXPECT_FALSE(Exists(fDir / "x/UP.txt"));
	EXPECT_EQ("safe\n", ReadFile(fDir / "x/y/z/named/ok.txt"));
}
