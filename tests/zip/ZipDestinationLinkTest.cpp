// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): unzip -o and 7za -aoa would write through it.
// Such members are refused and named, the others extracted, with or without overwriting.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

#include <string.h>

#include <unistd.h>

namespace {

class ZipDestinationLinkTest : public ::testing::Test {
protected:
	ZipDestinationLinkTest() : fAddon("fmt_zip")
	{
		MakeDirs(fDir / "src/sub/deeper");
		MakeDirs(fDir / "elsewhere");
		WriteFile(fDir / "src/sub/b.bin", "b\n");
		WriteFile(fDir / "src/sub/deeper/c.bin", "c\n");
		WriteFile(fDir / "src/top.txt", "top\n");
		Shell("cd " + Quote(fDir / "src") + " && zip -q -r ../plain.zip sub top.txt"
			+ " && zip -q -r -P pass ../encrypted.zip sub top.txt");
	}

	void SetUp() override { ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error(); }

	TempDir fDir;
	LoadedAddon fAddon;
};

}	// namespace

TEST_F(ZipDestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (const char* leaf : {"plain.zip", "encrypted.zip"}) {
		for (bool overwrite : {true, false}) {
			for (bool named : {false, true}) {
				std::string what = std::string(leaf) + (overwrite ? " overwriting" : " keeping")
					+ (named ? ", named" : ", whole");
				std::string dest = fDir / "d";
				Shell("rm -rf " + Quote(dest) + " " + Quote(fDir / "elsewhere") + "/*");
				MakeDirs(dest);
				ASSERT_EQ(0, symlink((fDir / "elsewhere").c_str(), (dest + "/sub").c_str()));
				fAddon->ClearEntries();
				fAddon->SetPassword("pass");
				entry_ref ref = RefFor(fDir / leaf);
				ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << what;
				BMenuItem* never = fAddon->fSettingsMenu->FindItem(
					"Never overwrite existing files");
				never->SetMarked(!overwrite);
				BMessage request = PathsMessage({"sub/b.bin", "top.txt"});
				ProgressRecorder progress;
				entry_ref destination = RefFor(dest);
				fAddon->ClearErrorText();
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
}

TEST_F(ZipDestinationLinkTest, ALinkLeadingInsideTheDestinationIsFollowed)
{
	std::string dest = fDir / "d";
	MakeDirs(dest + "/real");
	ASSERT_EQ(0, symlink("real", (dest + "/sub").c_str()));
	entry_ref ref = RefFor(fDir / "plain.zip");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	ProgressRecorder progress;
	entry_ref destination = RefFor(dest);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("c\n", ReadFile(dest + "/real/deeper/c.bin"));
}
