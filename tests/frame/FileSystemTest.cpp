// The file helpers the add-ons share for their private folders, copies and scratch files.
#include "TestSupport.h"

#include "FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks the shared file helpers, first with tables of path strings for which no files are made,
// then on real files and links in a temporary folder that each later test makes for itself. Where
// a helper deletes, makes or copies, what lies behind a planted link is looked at too, since a
// return value alone would not show that it was spared. Within a test the order counts: later
// calls work on what earlier ones left.
TEST(FileTreeTest, NamesThatClimbOutOfTheirFolder)
{
	// The two answers are not opposites: "/abs" and "" hold no parent step, yet do not stay
	// inside. A ".." counts only as a whole component, so "..a" passes, while "a/../b" is refused
	// although it would end up inside.
	struct Case {
		const char* name;
		bool parentStep;
		bool staysInside;
	} cases[] = {
		{"a", false, true}, {"a/b/c", false, true}, {"a//b", false, true},
		{"...", false, true}, {"a..b", false, true}, {"..a", false, true}, {"a/..b/c", false, true},
		{"..", true, false}, {"../x", true, false}, {"a/../b", true, false},
		{"a/..", true, false}, {"a/../../x", true, false},
		{"/abs", false, false}, {"", false, false}, {"/../x", true, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.parentStep, HoldsParentStep(c.name)) << "'" << c.name << "'";
		EXPECT_EQ(c.staysInside, StaysInside(c.name)) << "'" << c.name << "'";
	}
}

TEST(FileTreeTest, FolderAndLeafOfAPath)
{
	// The cut is at the last slash, so "/x/" gives "/x" and an empty leaf. Without a slash the
	// folder is ".", and for "/a.arj" it stays "/" instead of becoming empty.
	struct Case {
		const char* path;
		const char* folder;
		const char* leaf;
	} cases[] = {
		{"a.arj", ".", "a.arj"}, {"/a.arj", "/", "a.arj"}, {"x/y/a b.arj", "x/y", "a b.arj"},
		{"/x/", "/x", ""},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.folder, FolderOf(c.path)) << c.path;
		EXPECT_EQ(c.leaf, LeafOf(c.path)) << c.path;
	}
}

TEST(FileTreeTest, ResolvedPathFollowsLinksAndKeepsWhatItCannotResolve)
{
	TempDir dir;
	WriteFile(dir / "real", "x");
	ASSERT_EQ(0, symlink((dir / "real").c_str(), (dir / "link").c_str()));
	ASSERT_EQ(0, symlink((dir / "gone").c_str(), (dir / "dangling").c_str()));
	// Compared below with another resolved path, not with dir / "real", because the temporary
	// folder may itself lie behind a link.
	std::string real = ResolvedPath((dir / "real").c_str());
	EXPECT_EQ(real, ResolvedPath((dir / "link").c_str()));
	EXPECT_EQ(dir / "dangling", ResolvedPath((dir / "dangling").c_str()));
	EXPECT_EQ(dir / "missing", ResolvedPath((dir / "missing").c_str()));
}

TEST(FileTreeTest, RemoveTreeTakesAllBelowButNothingALinkNames)
{
	TempDir dir;
	MakeDirs(dir / "tree/a/b");
	WriteFile(dir / "tree/a/b/file", "x");
	WriteFile(dir / "tree/top", "y");
	MakeDirs(dir / "outside");
	WriteFile(dir / "outside/kept", "kept");
	// A removal that went into this link would delete outside/kept; only the link itself may go.
	ASSERT_EQ(0, symlink((dir / "outside").c_str(), (dir / "tree/a/to outside").c_str()));
	RemoveTree(dir / "tree");
	RemoveTree("");
	EXPECT_EQ((std::map<std::string, std::string>{{"outside", "<dir>"},
		{"outside/kept", "kept"}}), ListTree(dir.Path()));
}

TEST(FileTreeTest, PrivateFoldersAndTheirEntries)
{
	TempDir dir;
	std::string folder = MakePrivateFolder(dir.Path(), ".tool-");
	ASSERT_FALSE(folder.empty());
	EXPECT_EQ(dir / ".tool-", folder.substr(0, folder.size() - 6));
	struct stat info;
	ASSERT_EQ(0, stat(folder.c_str(), &info));
	EXPECT_EQ(0700u, info.st_mode & 07777);
	EXPECT_EQ("", MakePrivateFolder(dir / "missing", ".tool-"));

	for (const char* name : {"b", "a", ".hidden", "c d"})
		WriteFile(folder + "/" + name, name);
	// The flag tells an empty folder from one that could not be read. It is still true when the
	// missing folder is tried, so the false after that must come from the call.
	bool read = false;
	EXPECT_EQ((std::vector<std::string>{".hidden", "a", "b", "c d"}),
		FolderEntries(folder, &read));
	EXPECT_TRUE(read);
	EXPECT_TRUE(FolderEntries(dir / "missing", &read).empty());
	EXPECT_FALSE(read);

	EXPECT_TRUE(MakeParents(dir / "x/y/z/leaf", 0700));
	EXPECT_TRUE(Exists(dir / "x/y/z"));
	EXPECT_FALSE(Exists(dir / "x/y/z/leaf"));
	EXPECT_FALSE(MakeParents(folder + "/a/inside", 0700)) << "a file is in the way";
}

// A destination the user named may lie behind a link; a path taken from an archive may not
// pass through one, however deep the link sits.
TEST(FileTreeTest, FoldersAreMadeThroughALinkOnlyWhenLinksAreFollowed)
{
	TempDir dir;
	ASSERT_EQ(0, mkdir((dir / "elsewhere").c_str(), 0700));
	ASSERT_EQ(0, mkdir((dir / "elsewhere/sub").c_str(), 0700));
	ASSERT_EQ(0, symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()));
	WriteFile(dir / "file", "x");
	struct Case {
		std::string path;
		LinksOnTheWay links;
		bool made;
	};
	// With REFUSE_LINKS even link/sub fails, though it is already there and nothing needs making.
	// The trailing slash of plain/a/b/ still makes b, and a regular file at the end of the path
	// does not pass for a folder.
	const std::vector<Case> cases = {
		{dir / "link/new/deeper", FOLLOW_LINKS, true},
		{dir / "link/sub/other", REFUSE_LINKS, false},
		{dir / "link/sub", REFUSE_LINKS, false},
		{dir / "plain/a/b/", REFUSE_LINKS, true},
		{dir / "file/a", FOLLOW_LINKS, false},
		{dir / "file", FOLLOW_LINKS, false},
	};
	for (const Case& one : cases)
		EXPECT_EQ(one.made, MakeFolders(one.path, 0700, one.links)) << one.path;
	EXPECT_TRUE(Exists(dir / "elsewhere/new/deeper"));
	EXPECT_FALSE(Exists(dir / "elsewhere/sub/other"));
	EXPECT_TRUE(Exists(dir / "plain/a/b"));
	EXPECT_FALSE(MakeParents(dir / "link/sub/leaf", 0700)) << "a link on the way";
}

TEST(FileTreeTest, ANewCopyIsNeverWrittenThroughWhatIsInItsPlace)
{
	TempDir dir;
	std::string data(200000, 'd');
	WriteFile(dir / "from", data);
	WriteFile(dir / "victim", "mine");
	ASSERT_EQ(0, symlink((dir / "victim").c_str(), (dir / "planted").c_str()));
	// O_EXCL makes the open fail on the link itself; with O_CREAT alone the data would go through
	// it into victim.
	EXPECT_FALSE(CopyFileData(dir / "from", dir / "planted", O_CREAT | O_EXCL));
	EXPECT_EQ("mine", ReadFile(dir / "victim"));
	EXPECT_FALSE(CopyFileData(dir / "no such file", dir / "copy", O_CREAT | O_EXCL));
	EXPECT_FALSE(Exists(dir / "copy"));

	ASSERT_TRUE(CopyFileData(dir / "from", dir / "copy", O_CREAT | O_EXCL));
	EXPECT_EQ(data, ReadFile(dir / "copy"));
	struct stat before;
	ASSERT_EQ(0, stat((dir / "copy").c_str(), &before));
	EXPECT_EQ(0600u, before.st_mode & 07777);
	// Rewritten in place: the same file, shorter content.
	WriteFile(dir / "short", "short");
	// Without O_TRUNC the 5 new bytes would be followed by the rest of the old 200000.
	ASSERT_TRUE(CopyFileData(dir / "short", dir / "copy", O_TRUNC));
	struct stat after;
	ASSERT_EQ(0, stat((dir / "copy").c_str(), &after));
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ("short", ReadFile(dir / "copy"));
}
