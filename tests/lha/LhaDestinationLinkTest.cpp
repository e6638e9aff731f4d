// A symbolic link that already stands in the destination where a member's folder goes
// ("d/sub -> /elsewhere", member "sub/b.bin"): lhasa and jlha write through it. Such members
// are left out and named, the others extracted, for a whole extraction and for named members.
#include "DestinationLinks.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

namespace {

class LhaDestinationLinkTest : public DestinationLinkTest {
protected:
	LhaDestinationLinkTest()
		: DestinationLinkTest("fmt_lha", "plain.lzh", "lha aq ../plain.lzh sub top.txt")
	{
	}
};

}	// namespace

TEST_F(LhaDestinationLinkTest, NothingIsWrittenThroughALinkLeadingOut)
{
	for (bool named : {false, true}) {
		std::string what = named ? "named" : "whole";
		std::string dest = LinkedDestination();
		fAddon->ClearEntries();
		entry_ref ref = RefFor(fDir / "plain.lzh");
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << what << fAddon->ErrorText();
		BMessage request = PathsMessage({"sub/b.bin", "top.txt"});
		ProgressRecorder progress;
		entry_ref destination = RefFor(dest);
		fAddon->ClearErrorText();
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destination, named ? &request : nullptr,
			progress.Messenger(), nullptr)) << what;
		ExpectNothingThroughTheLink(dest, what);
	}
}

TEST_F(LhaDestinationLinkTest, ALinkLeadingInsideTheDestinationIsFollowed)
{
	std::string dest = InsideLinkedDestination();
	entry_ref ref = RefFor(fDir / "plain.lzh");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	ProgressRecorder progress;
	entry_ref destination = RefFor(dest);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("c\n", ReadFile(dest + "/real/deeper/c.bin"));
}
