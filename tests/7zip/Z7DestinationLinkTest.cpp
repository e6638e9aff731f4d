// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): 7za would write through it. Such members are
// refused and named, the others extracted, with or without overwriting.
#include "DestinationLinks.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

#include <gtest/gtest.h>

namespace {

class Z7DestinationLinkTest : public DestinationLinkTest {
protected:
	Z7DestinationLinkTest()
		: DestinationLinkTest("fmt_7zip", "a.7z", "7za a -bd ../a.7z sub top.txt")
	{
	}
};

}	// namespace

TEST_F(Z7DestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (bool overwrite : {true, false}) {
		for (bool named : {false, true}) {
			std::string what = std::string(overwrite ? "overwriting" : "keeping")
				+ (named ? ", named" : ", whole");
			std::string dest = LinkedDestination();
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
			ExpectNothingThroughTheLink(dest, what);
			never->SetMarked(false);
		}
	}
}
