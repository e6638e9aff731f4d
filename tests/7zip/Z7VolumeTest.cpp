// Volume sets against the stand-in: the first volume is what 7za reads whichever one the host
// names, a missing volume is named before any run, no set is changed, and a set is made with
// "-v".
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>

namespace {

class Z7VolumeTest : public Z7ContractTest {
protected:
	Z7VolumeTest()
	{
		// All three have the same length, six bytes. The test of a set that ends short relies on
		// this: a last volume as long as the first means that more should follow.
		for (const char* leaf : {"set.7z.001", "set.7z.002", "set.7z.003"})
			WriteFile(fDir / leaf, "volume");
	}

	// The script is set before the open because opening runs the tool. Old entries and error text
	// are cleared, so what a test reads afterwards comes from this open alone.
	status_t OpenVolume(const std::string& leaf, const std::string& script = "")
	{
		fStandIn.Script("7za", script);
		Z7()->ClearEntries();
		Z7()->ClearErrorText();
		entry_ref ref = RefFor(fDir / leaf);
		return Z7()->Open(&ref, nullptr);
	}

	std::string Errors() const { return Z7()->ErrorText(); }
};

// Lines that begin with "out" are what the tool prints; together they form a listing with one
// member.
const char* const kListed = "out Listing archive: set.7z.001\nout ----------\n"
	"out Path = big.bin\nout Size = 200000\nout Packed Size = 200000\n";

}	// namespace

TEST_F(Z7VolumeTest, EveryOperationReadsTheFirstVolume)
{
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, OpenVolume("set.7z.002", kListed));
	// The second volume was opened, yet the tool is given the first.
	EXPECT_EQ((Args{"l", "-slt", fDir / "set.7z.001"}), LastArgs());
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"big.bin", false}}),
		EntryNames(Z7()));

	MakeDirs(fDir / "out");
	entry_ref out = RefFor(fDir / "out");
	fStandIn.Script("7za", "out - big.bin\nout Everything is Ok");
	EXPECT_EQ(RESULT_DONE, Z7()->Extract(&out, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Args{"x", "-o" + (fDir / "out"), "-aoa", "-bb1", "-bse1", "-spd", "--",
		fDir / "set.7z.001"}), LastArgs());
	char* report = nullptr;
	fStandIn.Script("7za", "out T big.bin\nout Everything is Ok");
	EXPECT_EQ(RESULT_DONE, Z7()->Test(report, progress.Messenger(), nullptr));
	delete[] report;
	EXPECT_EQ((Args{"t", "-bd", "-bb1", "--", fDir / "set.7z.001"}), LastArgs());
	// One recorder serves both runs, so the name is there twice: once from Extract and once from
	// Test.
	EXPECT_EQ((Args{"big.bin", "big.bin"}), progress.Texts());
}

TEST_F(Z7VolumeTest, AMissingVolumeIsNamedBeforeAnyRun)
{
	struct Case {
		const char* what;
		const char* removed;
		const char* named;
		const char* missing;
	} cases[] = {
		{"a gap", "set.7z.002", "set.7z.003", "set.7z.002"},
		{"a gap seen from the first", "set.7z.002", "set.7z.001", "set.7z.002"},
		{"no first volume", "set.7z.001", "set.7z.002", "set.7z.001"},
	};
	for (const Case& c : cases) {
		std::string removed = fDir / c.removed;
		// Renamed and not deleted, so that the end of the round can put it back and the next case
		// starts from a whole set.
		rename(removed.c_str(), (removed + ".away").c_str());
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, OpenVolume(c.named)) << c.what;
		EXPECT_NE(std::string::npos, Errors().find(fDir / c.missing)) << c.what << Errors();
		MakeDirs(fDir / "out");
		entry_ref out = RefFor(fDir / "out");
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, Z7()->Extract(&out, nullptr, progress.Messenger(),
			nullptr)) << c.what;
		// Starts as an invalid address, so the null found afterwards proves that Test sets the
		// report even when it refuses. It must not be released or read before that.
		char* report = reinterpret_cast<char*>(1);
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, Z7()->Test(report, progress.Messenger(), nullptr))
			<< c.what;
		EXPECT_EQ(nullptr, report);
		rename((removed + ".away").c_str(), removed.c_str());
	}
	// Covers all the rounds: the gap is found from the files on disk, with no run of the tool.
	EXPECT_TRUE(fStandIn.Calls().empty());
}

TEST_F(Z7VolumeTest, ASetThatEndsShortNamesTheVolumeAfterItsLast)
{
	// All volumes but the last are as long as the first; 7za finds the archive cut short.
	const std::string cutShort = "err ERROR: set.7z.001 : set.7z\n"
		"err Open ERROR: Cannot open the file as [7z] archive\nerr ERRORS:\n"
		"err Unexpected end of archive\nexit 2";
	// The third volume has six bytes like the first, so it cannot be known as the last and
	// "set.7z.004" is named. With the three bytes of "end" below, the set is complete and the same
	// tool output means damage.
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, OpenVolume("set.7z.002", cutShort));
	EXPECT_NE(std::string::npos, Errors().find(fDir / "set.7z.004")) << Errors();
	// A last volume shorter than the first is the set's end: the set is damaged.
	WriteFile(fDir / "set.7z.003", "end");
	EXPECT_EQ(RESULT_ARCHIVE_ERROR, OpenVolume("set.7z.002", cutShort));
	EXPECT_EQ(std::string::npos, Errors().find("set.7z.004")) << Errors();
}

TEST_F(Z7VolumeTest, NoSetIsChanged)
{
	EXPECT_EQ(RESULT_DONE, OpenVolume("set.7z.002", kListed));
	EXPECT_FALSE(Z7()->CanAddFiles());
	EXPECT_FALSE(Z7()->CanDeleteFiles());
	// Counted after the open, which did run the tool. The same count further down shows that Add
	// and Delete refused without starting it.
	size_t runs = fStandIn.Calls().size();
	BMessage files = PathsMessage({"x"});
	BMessage added;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Z7()->Add(false, nullptr, &files, &added, nullptr,
		nullptr));
	EXPECT_NE(std::string::npos, Errors().find("volume")) << Errors();
	char* report = reinterpret_cast<char*>(1);
	BMessage request = PathsMessage({"big.bin"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Z7()->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_EQ(runs, fStandIn.Calls().size());
	for (const char* leaf : {"set.7z.001", "set.7z.002", "set.7z.003"})
		EXPECT_EQ("volume", ReadFile(fDir / leaf)) << leaf;
	// A name that only ends in digits is no volume.
	WriteFile(fDir / "logs.2024", "7z\xbc\xaf\x27\x1c");
	EXPECT_EQ(RESULT_DONE, OpenVolume("logs.2024", kListed));
	EXPECT_EQ((Args{"l", "-slt", fDir / "logs.2024"}), LastArgs());
	// Shows that the refusal above came from the volume name and not from the earlier state of the
	// add-on.
	EXPECT_TRUE(Z7()->CanAddFiles());
}

TEST_F(Z7VolumeTest, CreateWithAVolumeSizeAsksForVolumes)
{
	MakeDirs(fDir / "files");
	BMessage files = PathsMessage({"a"});
	// The size is in bytes and has to be an int64; 1000 becomes "-v1000b".
	files.AddInt64("volume size", 1000);
	BMessage added;
	BPath archive((fDir / "new.7z").c_str());
	fStandIn.Script("7za", "out + a\nout Everything is Ok");
	// The stand-in writes no volume: nothing is made, nothing is named as added.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Z7()->Create(&archive, (fDir / "files").c_str(), &files,
		&added, nullptr, nullptr));
	Args args = LastArgs();
	// Ten fixed arguments, then the archive path at 10 and the one file at 11. The assertion is
	// fatal because the lines below index the list.
	ASSERT_EQ(12u, args.size());
	EXPECT_EQ("a", args[11]);
	EXPECT_EQ((Args{"a", "-mx5", "-mmt", "-ms=off", "-bd", "-bb1", "-sae", "-v1000b", "-spd",
		"--"}), Args(args.begin(), args.begin() + 10));
	// 7za writes the set in a private folder beside the archive, named after its first volume.
	const std::string folder = fDir / ".new.7z.001.7za-";
	EXPECT_EQ(0, args[10].compare(0, folder.size(), folder)) << args[10];
	// Skips the six varying characters that end the private folder's name.
	EXPECT_EQ("/new.7z", args[10].substr(folder.size() + 6)) << args[10];
	EXPECT_EQ(Args{}, StringsOf(added));
	EXPECT_NE(std::string::npos, Errors().find("no volume")) << Errors();
	EXPECT_FALSE(Exists(fDir / "new.7z.001"));

	struct Case {
		const char* what;
		bool asInt64;
		int64 size;
	} refused[] = {{"zero", true, 0}, {"below zero", true, -5}, {"not an int64", false, 9}};
	// Taken once for the three bad sizes and for the create over an existing set: none of the four
	// may start the tool.
	size_t runs = fStandIn.Calls().size();
	for (const Case& c : refused) {
		BMessage asked = PathsMessage({"a"});
		if (c.asInt64)
			asked.AddInt64("volume size", c.size);
		else
			asked.AddInt32("volume size", (int32)c.size);
		EXPECT_EQ(RESULT_UNKNOWN_ERROR, Z7()->Create(&archive, (fDir / "files").c_str(), &asked,
			&added, nullptr, nullptr)) << c.what;
	}
	// A set is never made over one that is there.
	BPath existing((fDir / "set.7z").c_str());
	// The fixture wrote "set.7z.001", and this request still carries the volume size of 1000, so
	// the new set would begin with that very file.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Z7()->Create(&existing, (fDir / "files").c_str(), &files,
		&added, nullptr, nullptr));
	EXPECT_NE(std::string::npos, Errors().find("set.7z.001")) << Errors();
	EXPECT_EQ(runs, fStandIn.Calls().size());
	EXPECT_EQ("volume", ReadFile(fDir / "set.7z.001"));
}
