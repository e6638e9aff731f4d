// An archive whose top holds more than one entry, extracted without -C, goes into a folder of
// its own named after it; one with a single entry at its top goes into the current folder.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class CliOwnFolder : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!AddonBuilt("tar"))
			GTEST_SKIP() << "fmt_tar is not built";
		MakeDirs(fDir / "src/top");
		WriteFile(fDir / "src/a.txt", "a\n");
		WriteFile(fDir / "src/top/b.txt", "b\n");
		MakeDirs(fDir / "here");
		ASSERT_EQ(0, Shell("tar -czf " + Quote(fDir / "bomb.tar.gz") + " -C "
			+ Quote(fDir / "src") + " a.txt top"));
		ASSERT_EQ(0, Shell("tar -cf " + Quote(fDir / "single.tar") + " -C "
			+ Quote(fDir / "src") + " top"));
	}

	CliResult ExtractHere(std::vector<std::string> args)
	{
		return RunArchive(args, {"", fDir / "here", {}});
	}

	TempDir fDir;
};

TEST_F(CliOwnFolder, ManyEntriesAtTheTopGoIntoANewFolderNamedAfterTheArchive)
{
	CliResult first = ExtractHere({"extract", fDir / "bomb.tar.gz", "--no-progress"});
	ASSERT_EQ(0, first.status) << first.err;
	EXPECT_NE(std::string::npos, first.out.find("into " + fDir / "here/bomb")) << first.out;
	EXPECT_EQ("a\n", ReadFile(fDir / "here/bomb/a.txt"));
	EXPECT_EQ("b\n", ReadFile(fDir / "here/bomb/top/b.txt"));
	// The name is made unique; nothing is written beside the folders.
	CliResult second = ExtractHere({"extract", fDir / "bomb.tar.gz", "--no-progress"});
	ASSERT_EQ(0, second.status) << second.err;
	EXPECT_EQ("a\n", ReadFile(fDir / "here/bomb-1/a.txt"));
	std::map<std::string, std::string> tree = ListTree(fDir / "here");
	for (const auto& [path, content] : tree)
		EXPECT_TRUE(path.compare(0, 4, "bomb") == 0) << path;

	// --here keeps the layout in the current folder.
	CliResult here = ExtractHere({"extract", fDir / "bomb.tar.gz", "--here", "--no-progress"});
	ASSERT_EQ(0, here.status) << here.err;
	EXPECT_EQ("a\n", ReadFile(fDir / "here/a.txt"));
	EXPECT_EQ("b\n", ReadFile(fDir / "here/top/b.txt"));
}

TEST_F(CliOwnFolder, OneEntryAtTheTopAndNamedMembersGoIntoTheCurrentFolder)
{
	CliResult single = ExtractHere({"extract", fDir / "single.tar"});
	ASSERT_EQ(0, single.status) << single.err;
	EXPECT_EQ("b\n", ReadFile(fDir / "here/top/b.txt"));
	EXPECT_EQ(1u, ListTree(fDir / "here").size() - 1);	// top and top/b.txt

	MakeDirs(fDir / "named");
	CliResult named = RunArchive({"extract", fDir / "bomb.tar.gz", "a.txt", "top"},
		{"", fDir / "named", {}});
	ASSERT_EQ(0, named.status) << named.err;
	EXPECT_EQ("a\n", ReadFile(fDir / "named/a.txt"));
	EXPECT_EQ("b\n", ReadFile(fDir / "named/top/b.txt"));
	EXPECT_FALSE(Exists(fDir / "named/bomb"));
}

TEST_F(CliOwnFolder, AFailedExtractionLeavesNoEmptyFolder)
{
	WriteFile(fDir / "broken.tar.gz", ReadFile(fDir / "bomb.tar.gz").substr(0, 30));
	CliResult failed = ExtractHere({"extract", fDir / "broken.tar.gz", "--no-progress"});
	EXPECT_EQ(1, failed.status);
	EXPECT_TRUE(ListTree(fDir / "here").empty() || !Exists(fDir / "here/broken"))
		<< failed.err;
	EXPECT_FALSE(Exists(fDir / "here/broken") && ListTree(fDir / "here/broken").empty());
}

}	// namespace
