// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): 7za would write through it. Such members are
// refused and named, the others extracted, with or without overwriting.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

namespace {

class Z7DestinationLinkTest : public ::testing::Test {
protected:
	Z7DestinationLinkTest() : fAddon("fmt_7zip")
	{
		MakeDirs(fDir / "src/sub");
		MakeDirs(fDir / "elsewhere");
		WriteFile(fDir / "src/sub/b.bin", "b\n");
		WriteFile(fDir / "src/top.txt", "top\n");
		Shell("cd " + Quote(fDir / "src") + " && 7za a -bd ../a.7z sub top.txt >/dev/null");
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_TRUE(Exists(fDir / "a.7z"));
	}

	TempDir fDir;
	LoadedAddon fAddon;
};

}	// namespace

TEST_F(Z7DestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (bool overwrite : {true, false}) {
		for (bool named : {false, true}) {
			std::string what = std::string(overwrite ? "overwriting" : "keeping")
				+ (named ? ", named" : ", whole");
			std::string dest = fDir / "d";
			Shell("rm -rf " + Quote(dest) + " " + Quote(fDir / "elsewhere") + "/*");
			MakeDirs(dest);
			ASSERT_EQ(0, symlink((fDir / "elsewhere").c_str(), (dest + "/sub").c_str()));
			fAddon->ClearEntries();
			entry_ref ref = RefFor(fDir / "a.7z");
			ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << what;
			BMenuItem* never = fAddon->fSettingsMenu->FindItem("Never overwrite existing files");
			ASSERT_NE(nullptr, never);
			never->SetMarked(!overwrite);
			BMessage request = PathsMessage({"sub/b.bin", "top.txt"});
			ProgressRecorder progress;
			entry_ref destination = RefFor(dest);
			EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destination,
				named ? &request : nullptr, progress.Messenger(), nullptr)) << what;
			EXPECT_TRUE(ListTree(fDir / "elsewhere").empty()) << what;
			EXPECT_EQ("top\n", ReadFile(dest + "/top.txt")) << what;
			EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "sub/b.bin"))
				<< what << fAddon->ErrorText();
			never->SetMarked(false);
		}
	}
}
