// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): lhasa and jlha write through it. Such members
// are left out and named, the others extracted, for a whole extraction and for named members.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

namespace {

class LhaDestinationLinkTest : public ::testing::Test {
protected:
	LhaDestinationLinkTest() : fAddon("fmt_lha")
	{
		MakeDirs(fDir / "src/sub/deeper");
		MakeDirs(fDir / "elsewhere");
		WriteFile(fDir / "src/sub/b.bin", "b\n");
		WriteFile(fDir / "src/sub/deeper/c.bin", "c\n");
		WriteFile(fDir / "src/top.txt", "top\n");
		Shell("cd " + Quote(fDir / "src") + " && lha aq ../plain.lzh sub top.txt");
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_TRUE(Exists(fDir / "plain.lzh")) << "lha made no archive";
	}

	TempDir fDir;
	LoadedAddon fAddon;
};

}	// namespace

TEST_F(LhaDestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (bool named : {false, true}) {
		std::string what = named ? "named" : "whole";
		std::string dest = fDir / "d";
		Shell("rm -rf " + Quote(dest) + " " + Quote(fDir / "elsewhere") + "/*");
		MakeDirs(dest);
		ASSERT_EQ(0, symlink((fDir / "elsewhere").c_str(), (dest + "/sub").c_str()));
		fAddon->ClearEntries();
		entry_ref ref = RefFor(fDir / "plain.lzh");
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << what << fAddon->ErrorText();
		BMessage request = PathsMessage({"sub/b.bin", "top.txt"});
		ProgressRecorder progress;
		entry_ref destination = RefFor(dest);
		fAddon->ClearErrorText();
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destination, named ? &request : nullptr,
			progress.Messenger(), nullptr)) << what;
		EXPECT_TRUE(ListTree(fDir / "elsewhere").empty()) << what;
		EXPECT_EQ("top\n", ReadFile(dest + "/top.txt")) << what;
		EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "sub/b.bin")) << what
			<< fAddon->ErrorText();
	}
}

TEST_F(LhaDestinationLinkTest, ALinkLeadingInsideTheDestinationIsFollowed)
{
	std::string dest = fDir / "d";
	MakeDirs(dest + "/real");
	ASSERT_EQ(0, symlink("real", (dest + "/sub").c_str()));
	entry_ref ref = RefFor(fDir / "plain.lzh");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	ProgressRecorder progress;
	entry_ref destination = RefFor(dest);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("c\n", ReadFile(dest + "/real/deeper/c.bin"));
}
