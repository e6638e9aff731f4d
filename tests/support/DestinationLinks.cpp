/*
 * Builds a small source tree, has the given shell command archive it, and prepares destinations in
 * which "sub" is already a link, so that a test can extract there and see where the files land.
 * The constructor makes the archive; SetUp then stops the test if it or the add-on is missing.
 */
#include "DestinationLinks.h"

#include <string.h>
#include <unistd.h>

DestinationLinkTest::DestinationLinkTest(const char* addon, const std::string& archive,
	const std::string& make)
	: fArchive(fDir / archive), fAddon(addon)
{
	MakeDirs(fDir / "src/sub/deeper");
	MakeDirs(fDir / "elsewhere");
	WriteFile(fDir / "src/sub/b.bin", "b\n");
	WriteFile(fDir / "src/sub/deeper/c.bin", "c\n");
	WriteFile(fDir / "src/top.txt", "top\n");
	Shell("cd " + Quote(fDir / "src") + " && " + make + " >/dev/null");
}

void DestinationLinkTest::SetUp()
{
	ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
	ASSERT_TRUE(Exists(fArchive)) << "the tool made no archive";
}

std::string DestinationLinkTest::LinkedDestination()
{
	std::string dest = fDir / "d";
	Shell("rm -rf " + Quote(dest) + " " + Quote(fDir / "elsewhere") + "/*");
	MakeDirs(dest);
	EXPECT_EQ(0, symlink((fDir / "elsewhere").c_str(), (dest + "/sub").c_str()));
	return dest;
}

std::string DestinationLinkTest::InsideLinkedDestination()
{
	std::string dest = fDir / "d";
	MakeDirs(dest + "/real");
	EXPECT_EQ(0, symlink("real", (dest + "/sub").c_str()));
	return dest;
}

void DestinationLinkTest::ExpectNothingThroughTheLink(const std::string& dest,
	const std::string& what)
{
	EXPECT_TRUE(ListTree(fDir / "elsewhere").empty()) << what;
	EXPECT_EQ("top\n", ReadFile(dest + "/top.txt")) << what;
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "sub/b.bin")) << what << fAddon->ErrorText();
}
