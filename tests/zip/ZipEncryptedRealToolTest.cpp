// Encrypted zip archives made on the spot, ZipCrypto by zip and AES-256 by 7za, read through the
// add-on with the real unzip and 7za: listed, tested and extracted with the right password,
// and a password error with a wrong one or none, the user's files left as they were.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <algorithm>

namespace {

const char* const kPassword = "right pass $x";

class ZipEncryptedRealToolTest : public ::testing::Test {
protected:
	ZipEncryptedRealToolTest() : fAddon("fmt_zip")
	{
		MakeDirs(fDir / "src/sub");
		WriteFile(fDir / "src/a.txt", "hello\n");
		std::string data;
		for (int i = 0; data.size() < 100000; i++)
			data += std::to_string(i * 7919 % 100003) + "\n";
		WriteFile(fDir / "src/sub/b.bin", data);
		// The password goes on the command line of the test's own zip only.
		Shell("cd " + Quote(fDir / "src") + " && zip -q -r -P " + Quote(kPassword) + " "
			+ Quote(fDir / "zipcrypto.zip") + " a.txt sub");
		Shell("cd " + Quote(fDir / "src") + " && printf '%s\\n' " + Quote(kPassword)
			+ " | 7za a -tzip -p -mem=AES256 -bd " + Quote(fDir / "aes.zip")
			+ " a.txt sub >/dev/null");
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_TRUE(Exists(fDir / "zipcrypto.zip"));
		ASSERT_TRUE(Exists(fDir / "aes.zip"));
		ASSERT_TRUE(fAddon->SupportsPassword()) << "7za is installed";
	}

	TempDir fDir;
	LoadedAddon fAddon;
};

}	// namespace

TEST_F(ZipEncryptedRealToolTest, ListedTestedAndExtractedWithThePassword)
{
	for (const char* leaf : {"zipcrypto.zip", "aes.zip"}) {
		fAddon->ClearEntries();
		fAddon->SetPassword("");
		entry_ref ref = RefFor(fDir / leaf);
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << leaf << fAddon->ErrorText();
		std::vector<std::pair<std::string, bool>> names = EntryNames(fAddon.Get());
		EXPECT_NE(names.end(), std::find(names.begin(), names.end(),
			std::make_pair(std::string("sub/b.bin"), false))) << leaf;
		EXPECT_TRUE(fAddon->PasswordRequired()) << leaf;

		fAddon->SetPassword(kPassword);
		ProgressRecorder progress;
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr))
			<< leaf << fAddon->ErrorText();
		delete[] report;
		std::string out = fDir / (std::string("out-") + leaf);
		EXPECT_EQ(RESULT_DONE, ExtractWhole(fAddon.Get(), out)) << leaf << fAddon->ErrorText();
		EXPECT_EQ(ReadFile(fDir / "src/a.txt"), ReadFile(out + "/a.txt")) << leaf;
		EXPECT_EQ(ReadFile(fDir / "src/sub/b.bin"), ReadFile(out + "/sub/b.bin")) << leaf;
	}
}

TEST_F(ZipEncryptedRealToolTest, AWrongPasswordOrNoneIsAPasswordErrorAndKeepsTheUsersFiles)
{
	for (const char* leaf : {"zipcrypto.zip", "aes.zip"}) {
		for (const char* password : {"wrong", ""}) {
			fAddon->ClearEntries();
			entry_ref ref = RefFor(fDir / leaf);
			ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
			fAddon->SetPassword(password);
			std::string out = fDir / "out";
			MakeDirs(out);
			WriteFile(out + "/a.txt", "the user's own\n");
			ProgressRecorder progress;
			entry_ref dest = RefFor(out);
			EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->Extract(&dest, nullptr,
				progress.Messenger(), nullptr)) << leaf << " '" << password << "'";
			EXPECT_EQ("the user's own\n", ReadFile(out + "/a.txt")) << leaf;
			char* report = nullptr;
			EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->Test(report, progress.Messenger(),
				nullptr)) << leaf << " '" << password << "'";
			delete[] report;
		}
	}
}

// Open with a request learns about the members it names, wherever they stand: an encrypted one
// behind more plain members than a whole listing looks at needs the password, a plain one does
// not.
TEST_F(ZipEncryptedRealToolTest, ARequestLearnsWhetherItsMembersNeedThePassword)
{
	std::string archive = fDir / "mixed.zip";
	MakeDirs(fDir / "late");
	WriteFile(fDir / "late/late secret.txt", "late\n");
	Shell("mkdir " + Quote(fDir / "plain") + " && cd " + Quote(fDir / "plain")
		+ " && touch $(seq -f %04g 0 4099) && cd .. && zip -q -r " + Quote(archive) + " plain"
		+ " && cd late && zip -q -P " + Quote(kPassword) + " " + Quote(archive)
		+ " 'late secret.txt'");
	struct Case {
		const char* member;
		bool passwordRequired;
	} cases[] = {
		{"plain/0001", false},
		{"late secret.txt", true},
	};
	for (const Case& c : cases) {
		fAddon->ClearEntries();
		fAddon->SetPassword("");
		BMessage request = PathsMessage({c.member});
		entry_ref ref = RefFor(archive);
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, &request)) << c.member << fAddon->ErrorText();
		EXPECT_EQ(1, fAddon->fEntriesList.CountItems()) << c.member;
		EXPECT_EQ(c.passwordRequired, fAddon->PasswordRequired()) << c.member;
	}

	// As a host goes on once it was told: the password given, the member comes out whole.
	fAddon->SetPassword(kPassword);
	std::string out = fDir / "out";
	MakeDirs(out);
	entry_ref destination = RefFor(out);
	BMessage request = PathsMessage({"late secret.txt"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, &request, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("late\n", ReadFile(out + "/late secret.txt"));
}
