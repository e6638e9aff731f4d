// The archive command with the 7-Zip add-on and the real 7za: a password typed on a terminal or
// piped to standard input opens an archive whose names are encrypted.
#include "RealToolSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class Z7CommandTest : public SecretCommandTest {
protected:
	void SetUp() override
	{
		SecretCommandTest::SetUp();
		if (IsSkipped())
			return;
		fArchive = fDir / "names hidden.7z";
		ASSERT_EQ(0, ShellIn(fDir / "src", "7za a -mhe=on '-pOpen $esame' " + Quote(fArchive)
			+ " secret.txt >/dev/null"));
	}

	// The command line that extracts into the folder, asking for the password.
	std::string Extract(const std::string& into) const
	{
		return Quote(kCommand) + " extract " + Quote(fArchive) + " --password -C " + Quote(into)
			+ " --addons " + Quote(ADDON_DIR);
	}

	std::string fArchive;
};

TEST_F(Z7CommandTest, PasswordOnStandardInput)
{
	EXPECT_EQ(1, Shell("printf 'not it\\n' | " + Extract(fDir / "wrong") + " 2>/dev/null"));
	EXPECT_FALSE(Exists(fDir / "wrong/secret.txt"));
	EXPECT_EQ(1, Shell(Extract(fDir / "none") + " </dev/null 2>/dev/null"));
	EXPECT_EQ(0, Shell("printf 'Open $esame\\n' | " + Extract(fDir / "right")));
	EXPECT_EQ("the secret\n", ReadFile(fDir / "right/secret.txt"));
}

TEST_F(Z7CommandTest, PasswordTypedOnATerminal)
{
	if (Shell("command -v script >/dev/null") != 0)
		GTEST_SKIP() << "script (a pseudo-terminal) is not installed";
	// The typing waits until the command asks; script gives the command a terminal.
	std::string typed = "(sleep 1; printf 'Open $esame\\n'; sleep 2) | script -qec "
		+ Quote(Extract(fDir / "typed")) + " /dev/null > " + Quote(fDir / "screen") + " 2>&1";
	EXPECT_EQ(0, Shell(typed)) << ReadFile(fDir / "screen");
	EXPECT_EQ("the secret\n", ReadFile(fDir / "typed/secret.txt"));
	EXPECT_EQ(std::string::npos, ReadFile(fDir / "screen").find("Open $esame"))
		<< "the password is not echoed";
}

}	// namespace
