// Encrypted members against the stand-in tools: Open learns them from unzip -Z, and extraction
// and test go to 7za with the password on its standard input, never in an argument list.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <stdlib.h>

namespace {

const char* const kSecret = "s3cret $x -p";

// unzip -Z shows an encrypted member's type letter in upper case; unzip -v lists as usual.
const char* const kUnzipScript =
	"ifarg -Z out Archive:  my archive.zip\n"
	"ifarg -Z out Zip file size: 300414 bytes, number of entries: 2\n"
	"ifarg -Z out -rw-r--r--  3.0 unx        6 tx stor 27-Jan-04 16:06 plain.txt\n"
	"ifarg -Z out -rw-r--r--  3.0 unx   300000 BX defN 27-Jan-04 16:06 sub/big.bin\n"
	"ifarg -v out  Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
	"ifarg -v out --------  ------  ------- ---- ---------- ----- --------  ----\n"
	"ifarg -v out        6  Stored        6   0% 2027-01-04 16:06 363a3020  plain.txt\n"
	"ifarg -v out   300000  Defl:N   300050   0% 2027-01-04 16:06 e67916fc  sub/big.bin\n"
	"ifarg -v out --------          -------  ---                            -------\n"
	"ifarg -v out   300006           300056   0%                            2 files\n";

class ZipEncryptedTest : public ::testing::Test {
protected:
	ZipEncryptedTest() : fStandIn({"unzip", "zip", "zipnote", "7za"})
	{
		// Two bytes are enough, since the member lists come from the scripts and not from the
		// archive.
		WriteFile(Archive(), "PK");
		MakeDirs(fDir / "out");
		fOut = RefFor(fDir / "out");
		fStandIn.Script("unzip", kUnzipScript);
		fAddon.reset(new LoadedAddon("fmt_zip"));
	}

	std::string Archive() const { return fDir / "my archive.zip"; }
	Archiver* Zip() const { return fAddon->Get(); }
	status_t Open()
	{
		entry_ref ref = RefFor(Archive());
		return Zip()->Open(&ref, nullptr);
	}
	// Every argument of every run: none may hold the password.
	void ExpectNoPasswordInArguments() const
	{
		// Looks for the first word only, so a password split at its spaces or quoted in some way
		// would be caught too.
		for (const StandInCall& call : fStandIn.Calls())
			for (const std::string& arg : call.args)
				EXPECT_EQ(std::string::npos, arg.find("s3cret")) << arg;
	}

	TempDir fDir;
	StandIn fStandIn;
	std::unique_ptr<LoadedAddon> fAddon;
	entry_ref fOut;
};

}	// namespace

TEST_F(ZipEncryptedTest, OpenTellsThatAPasswordIsRequired)
{
	EXPECT_TRUE(Zip()->SupportsPassword()) << "7za is there";
	ASSERT_EQ(RESULT_DONE, Open()) << Zip()->ErrorText();
	EXPECT_EQ(2, Zip()->fEntriesList.CountItems());
	// One encrypted member is enough: plain.txt has "tx", but sub/big.bin has "BX".
	EXPECT_TRUE(Zip()->PasswordRequired());
	// The listing itself is unzip's, as before.
	EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-v", "-q", Archive()}),
		fStandIn.LastCall().args);

	// Without ifarg this line answers both the -Z and the -v run. It is no -v listing, so the
	// result of Open is not checked, only that the flag from the first Open does not linger.
	fStandIn.Script("unzip", "out -rw-r--r--  3.0 unx        6 tx stor 27-Jan-04 16:06 a\n");
	Zip()->ClearEntries();
	Open();
	EXPECT_FALSE(Zip()->PasswordRequired()) << "no member is encrypted";
}

TEST_F(ZipEncryptedTest, OpenWithARequestAsksOnlyAboutTheNamedMembers)
{
	// The second name is full of unzip's wildcards. Each of *, [, ] and ? must get a backslash, or
	// unzip would match other members by pattern. The expected argument order also differs from
	// the request's: "st" comes before "sub".
	BMessage request = PathsMessage({"sub/big.bin", "st*r [1]?"});
	entry_ref ref = RefFor(Archive());
	ASSERT_EQ(RESULT_DONE, Zip()->Open(&ref, &request)) << Zip()->ErrorText();
	std::vector<StandInCall> calls = fStandIn.Calls();
	ASSERT_EQ(2u, calls.size());
	// unzip's patterns, as the listing gets them.
	EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-Z", Archive(), "st\\*r \\[1\\]\\?",
		"sub/big.bin"}), calls[0].args);
	EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-v", "-q", Archive(), "st\\*r \\[1\\]\\?",
		"sub/big.bin"}), calls[1].args);
	EXPECT_TRUE(Zip()->PasswordRequired());
}

TEST_F(ZipEncryptedTest, ExtractionAndTestGoTo7zaWithThePasswordOnStandardInput)
{
	ASSERT_EQ(RESULT_DONE, Open());
	Zip()->SetPassword(kSecret);
	fStandIn.Script("7za", "out Extracting archive: my archive.zip\nout --\n"
		"out - plain.txt\nout - sub/big.bin\nout Everything is Ok\n");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, Zip()->Extract(&fOut, nullptr, progress.Messenger(), nullptr))
		<< Zip()->ErrorText();
	StandInCall call = fStandIn.LastCall();
	// The "--" ends the switches, so a member name that begins with "-" stays a name, and -spd
	// turns off wildcard matching, so names need none of the escapes unzip gets.
	EXPECT_EQ((Args{fStandIn.ToolPath("7za"), "x", "-o" + fDir / "out", "-aoa", "-bb1", "-bse1",
		"-spd", "--", Archive()}), call.args);
	// The spaces, the $ and the "-p" in the password must arrive unchanged, followed by a single
	// line end.
	EXPECT_EQ(std::string(kSecret) + "\n", call.input);
	// Progress shows leaf names, so "sub/big.bin" is reported as "big.bin".
	EXPECT_EQ((std::vector<std::string>{"plain.txt", "big.bin"}), progress.Texts());

	// Named members, the folder one without its "/".
	BMessage request = PathsMessage({"sub/", "plain.txt"});
	// The script still prints the earlier member list, so only the arguments of this run are
	// checked.
	Zip()->Extract(&fOut, &request, progress.Messenger(), nullptr);
	EXPECT_EQ((Args{fStandIn.ToolPath("7za"), "x", "-o" + fDir / "out", "-aoa", "-bb1", "-bse1",
		"-spd", "--", Archive(), "sub", "plain.txt"}), fStandIn.LastCall().args);

	fStandIn.Script("7za", "out Testing archive: my archive.zip\nout --\nout T plain.txt\n"
		"out T sub/big.bin\nout Everything is Ok\n");
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Zip()->Test(report, progress.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{fStandIn.ToolPath("7za"), "t", "-bd", "-bb1", "--", Archive()}),
		fStandIn.LastCall().args);
	EXPECT_EQ(std::string(kSecret) + "\n", fStandIn.LastCall().input);
	// Comes last so that it covers every run so far, those of unzip during Open included.
	ExpectNoPasswordInArguments();
}

TEST_F(ZipEncryptedTest, WrongOrMissingPasswordsArePasswordErrors)
{
	ASSERT_EQ(RESULT_DONE, Open());
	// The two failures look different: a wrong password is named in an error line with exit status
	// 2, while a missing one shows only the prompt, a break and status 255. Both must map to the
	// same result.
	struct Case {
		const char* what;
		const char* password;
		std::string script;
	} cases[] = {
		{"wrong", kSecret, "out Extracting archive: x.zip\nout --\nout - plain.txt\n"
			"err ERROR: Wrong password : plain.txt\nout Sub items Errors: 1\nexit 2\n"},
		{"none: the prompt meets the end of its input", "", "out Testing archive: x.zip\n"
			"out --\nout T plain.txt\nerr Enter password (will not be echoed):\n"
			"err Break signaled\nexit 255\n"},
	};
	for (const Case& c : cases) {
		Zip()->SetPassword(c.password);
		// One script answers both Extract and Test, so the result cannot hang on whether the
		// heading says "Extracting" or "Testing".
		fStandIn.Script("7za", c.script);
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_PASSWORD_ERROR, Zip()->Extract(&fOut, nullptr, progress.Messenger(),
			nullptr)) << c.what;
		char* report = nullptr;
		EXPECT_EQ(RESULT_PASSWORD_ERROR, Zip()->Test(report, progress.Messenger(), nullptr))
			<< c.what;
		delete[] report;
	}
	ExpectNoPasswordInArguments();
}

TEST_F(ZipEncryptedTest, Without7zaEncryptedMembersAreAPasswordErrorThatSaysWhy)
{
	std::string path = getenv("PATH");
	setenv("PATH", fStandIn.BinDir().c_str(), 1);
	unlink(fStandIn.ToolPath("7za").c_str());
	LoadedAddon addon("fmt_zip");
	setenv("PATH", path.c_str(), 1);
	// A missing 7za is no load error; only SupportsPassword tells of it.
	ASSERT_EQ(RESULT_DONE, addon->fError);
	EXPECT_FALSE(addon->SupportsPassword());
	entry_ref ref = RefFor(Archive());
	ASSERT_EQ(RESULT_DONE, addon->Open(&ref, nullptr));
	EXPECT_TRUE(addon->PasswordRequired());
	// Set only after Open, which needs the listing script to learn of the encrypted member.
	fStandIn.Script("unzip", "err    skipping: sub/big.bin          unable to get password\n"
		"exit 5\n");
	ProgressRecorder progress;
	// Cleared so that the text checked below can only come from Extract.
	addon->ClearErrorText();
	EXPECT_EQ(RESULT_PASSWORD_ERROR, addon->Extract(&fOut, nullptr, progress.Messenger(),
		nullptr));
	EXPECT_NE(nullptr, strstr(addon->ErrorText(), "7za")) << addon->ErrorText();
	Args args = fStandIn.LastCall().args;
	EXPECT_EQ((Args{fStandIn.ToolPath("unzip"), "-o", Archive(), "-d", fDir / "out"}), args)
		<< "the members unzip can read are still extracted";
}

TEST_F(ZipEncryptedTest, NothingIsAddedUnencryptedWhenAPasswordIsGiven)
{
	ASSERT_EQ(RESULT_DONE, Open());
	Zip()->SetPassword(kSecret);
	// Counted after Open, so any further call would come from Add. It must refuse before zip
	// starts, or a plain member would end up in an archive for which a password was given.
	size_t before = fStandIn.Calls().size();
	WriteFile(fDir / "new.txt", "new\n");
	BMessage files = PathsMessage({"new.txt"});
	BMessage added;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Zip()->Add(false, fDir.Path().c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_STRNE("", Zip()->ErrorText());
	EXPECT_EQ(before, fStandIn.Calls().size()) << "zip is not run";
}
