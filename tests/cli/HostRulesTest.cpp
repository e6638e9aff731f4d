// The rules both hosts follow, from the catalog: the folder of its own for an archive of loose
// members, what is in the way of an extraction, requests cut to fit a command line, the scratch
// name of a new archive, and a status in words.
#include "Batches.h"
#include "InTheWay.h"
#include "OwnFolder.h"
#include "ScratchName.h"
#include "StatusText.h"
#include "TestSupport.h"

#include <Archiver.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Calls the shared rule functions directly, without starting the archive command or a tool. Most
// tests are tables or small literal lists, so a new case is usually one more row. Only the rules
// that look at the disk, for members in the way and for scratch names, get a temporary folder. The
// expected values fix exact names and orders, so a change to a rule shows up here first.
TEST(HostRules, TheOwnFolderIsNamedAfterTheArchiveWithoutExtensionOrVolume)
{
	const struct {
		const char* leaf;
		const char* extension;
		const char* folder;
	} cases[] = {
		{"photos.tar.gz", ".tar.gz", "photos"},
		{"photos.tgz", ".tar.gz", "photos"},
		{"photos.part1.rar", ".rar", "photos"},
		{"photos.7z.001", ".7z", "photos"},
		{"photos.r00", ".rar", "photos"},
		{"photos.z01", ".zip", "photos"},
		{"photos", ".zip", "photos"},
		{".hidden.zip", ".zip", "archive.hidden"},
		{"a.b.zip", ".zip", "a.b"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.folder, FolderNameFor(c.leaf, c.extension)) << c.leaf;
	// The last argument is a counter: 0 gives the plain name, 2 appends "-2". The archive's own
	// folder /y plays no part in the result.
	EXPECT_EQ("/x/photos", OwnFolderName("/x", "/y/photos.zip", ".zip", 0));
	EXPECT_EQ("/x/photos-2", OwnFolderName("/x", "/y/photos.zip", ".zip", 2));
}

TEST(HostRules, OnlyMoreThanOneThingAtTheTopOrDamageGetsAFolder)
{
	// The expected count is of distinct first parts after "./", "/" and "../" are passed over.
	// "dir/", "./dir/b" and "/dir/c" all count as dir, and "../up" and "up/x" both as up.
	const struct {
		std::vector<const char*> paths;
		size_t top;
	} cases[] = {
		{{}, 0},
		{{"one.txt"}, 1},
		{{"dir/", "dir/a", "./dir/b", "/dir/c"}, 1},
		{{"dir/a", "other"}, 2},
		{{"../up", "up/x"}, 1},
	};
	for (const auto& c : cases) {
		BList entries;
		// BList holds bare pointers and does not free them, so this vector owns the entries and
		// keeps them alive until the case ends.
		std::vector<std::unique_ptr<ArchiveEntry>> owned;
		for (const char* path : c.paths) {
			owned.emplace_back(new ArchiveEntry(false, path, "0", "0", "", 0, "", ""));
			entries.AddItem(owned.back().get());
		}
		EXPECT_EQ(c.top, TopLevelCount(entries)) << c.paths.size();
		// Two is the threshold for a sound archive; with the damage flag set, even a count of 0
		// asks for a folder.
		EXPECT_EQ(c.top >= 2, NeedsOwnFolder(c.top, false));
		EXPECT_TRUE(NeedsOwnFolder(c.top, true));
	}
}

TEST(HostRules, MembersInTheWayAreThoseWhosePlaceIsTaken)
{
	TempDir dir;
	MakeDirs(dir / "folder");
	WriteFile(dir / "file.txt", "mine");
	// unzip lists a control character in caret form and writes the name without it.
	WriteFile(dir / "newline", "mine");
	// A folder member over an existing folder is not in the way, but "file.txt/" is, since a plain
	// file holds that place. "new^Jline" is matched to newline on disk and reported under its
	// listed name.
	std::vector<MemberToWrite> members = {{"file.txt", false}, {"./folder", true},
		{"folder/inside.txt", false}, {"file.txt/", true}, {"new^Jline", false},
		{"free.txt", false}};
	EXPECT_EQ((std::vector<std::string>{"file.txt", "file.txt/", "new^Jline"}),
		MembersInTheWay(dir.Path(), members));
	// A tool that makes no folders writes each file by its last part.
	EXPECT_EQ((std::vector<std::string>{"deep/down/file.txt"}),
		MembersInTheWay(dir.Path(), {{"deep/down/file.txt", false}, {"folder", true}}, true));
}

TEST(HostRules, RequestsAreCutToTheBudgetAndGoMembersFirst)
{
	std::vector<std::string> members = {"a", "a/b", "a/c", "d", "a/b"};
	MembersBeforeFolders(members);
	// The result runs in reverse order, so a/c and a/b come before the folder a, and the repeated
	// a/b is kept once.
	EXPECT_EQ((std::vector<std::string>{"d", "a/c", "a/b", "a"}), members);

	// 1000 names of 99 characters make 99,000, well above the budget of 40,000, so a single batch
	// cannot hold them.
	std::vector<std::string> many(1000, std::string(99, 'n'));
	size_t budget = 40000;
	std::vector<std::vector<std::string>> batches = SplitIntoBatches(many, budget);
	size_t total = 0;
	for (const std::vector<std::string>& batch : batches) {
		EXPECT_FALSE(batch.empty());
		total += batch.size();
	}
	EXPECT_EQ(many.size(), total);
	EXPECT_GT(batches.size(), 1u);
	EXPECT_TRUE(SplitIntoBatches({}, budget).empty());
	// One name longer than the budget still gets a batch of its own instead of being dropped.
	EXPECT_EQ(1u, SplitIntoBatches({std::string(100000, 'x')}, budget).size());
	EXPECT_GE(MemberBudget(), 4096u);
}

TEST(HostRules, TheScratchNameIsFreeBesideTheArchiveAndEndsWithItsName)
{
	TempDir dir;
	std::string archive = dir / "new.tar.gz";
	std::string first = ScratchNameFor(archive);
	std::string prefix = dir / (".archive-" + std::to_string(getpid()) + "-0-");
	EXPECT_EQ(prefix + "new.tar.gz", first);
	// Creating the file takes the first name, so the next call must move its counter from 0 to 1.
	WriteFile(first, "");
	EXPECT_EQ(dir / (".archive-" + std::to_string(getpid()) + "-1-new.tar.gz"),
		ScratchNameFor(archive));
}

TEST(HostRules, AStatusReadsAsWordsAndCode)
{
	EXPECT_EQ("errf", StatusCode(RESULT_ERRORS_FOUND));
	EXPECT_EQ(std::string(ResultText(RESULT_ERRORS_FOUND)) + " (errf)",
		StatusInWords(RESULT_ERRORS_FOUND));
	EXPECT_EQ("the tool could not be started", StatusInWords(-1));
	// A status that does not spell a four-letter code is given as its decimal number.
	EXPECT_EQ("5", StatusCode(5));
}

}	// namespace
