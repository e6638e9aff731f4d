// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): unzip -o and 7za -aoa would write through it.
// Such members are refused and named, the others extracted, with or without overwriting.
#include "DestinationLinks.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>



namespace {

class ZipDestinationLinkTest : public DestinationLinkTest {
protected:
	ZipDestinationLinkTest()
		: DestinationLinkTest("fmt_zip", "plain.zip", "zip -q -r ../plain.zip sub top.txt && zip -q -r -P pass ../encrypted.zip sub top.txt")
	{
	}
};

}	// namespace

TEST_F(ZipDestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (const char* leaf : {"plain.zip", "encrypted.zip"}) {
		for (bool overwrite : {true, false}) {
			for (bool named : {false, true}) {
				std::string what = std::string(leaf) + (overwrite ? " overwriting" : " keeping")
					+ (named ? ", named" : ", whole");
				std::string dest = LinkedDestination();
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
				ExpectNothingThroughTheLink(dest, what);
				never->SetMarked(false);
			}
		}
	}
}

TEST_F(ZipDestinationLinkTest, ALinkLeadingInsideTheDestinationIsFollowed)
{
	std::string dest = InsideLinkedDestination();
	entry_ref ref = RefFor(fDir / "plain.zip");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	ProgressRecorder progress;
	entry_ref destination = RefFor(dest);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("c\n", ReadFile(dest + "/real/deeper/c.bin"));
}
