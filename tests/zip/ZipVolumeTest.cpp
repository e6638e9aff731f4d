// Split archives against the stand-in tools: the join's argument list and its end when zip asks
// for a volume, and the split size zip is given for a "volume size".
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>

TEST_F(ZipContractTest, AJoinThatAsksForAVolumeIsEnded)
{
	// "my archive.zip" with "my archive.z01" beside: the last volume of a set of two.
	WriteFile(fDir / "my archive.z01", "PK\x07\x08");
	fStandIn.Script("unzip", "out   This zipfile constitutes disk 2 of a multi-part archive.\n");
	// zip asks again and again, whatever its standard input says: only ending it stops it.
	fStandIn.Script("zip", "out  copying: a.txt\nout \nout Could not find:\nout   my archive.z01\n"
		"out \nout Hit c      (change path to where this split file is)\n"
		"out     q      (abort archive - quit)\nout  or ENTER  (try reading this split again): \n"
		"sleep 600000\n");
	ProgressRecorder progress;
	MakeDirs(fDir / "out");
	entry_ref out = RefFor(fDir / "out");
	Zip()->ClearErrorText();
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->Extract(&out, nullptr, progress.Messenger(),
		nullptr));
	EXPECT_NE(nullptr, strstr(Zip()->ErrorText(), "missing")) << Zip()->ErrorText();
	StandInCall join = fStandIn.LastCall();
	ASSERT_EQ(6u, join.args.size());
	EXPECT_EQ(fStandIn.ToolPath("zip"), join.args[0]);
	EXPECT_EQ((Args{"-s", "0", Archive(), "--out"}), Args(join.args.begin() + 1,
		join.args.begin() + 5));
	EXPECT_EQ(0u, join.args[5].find(Zip()->TempDirectoryPath())) << "joined in private";
	EXPECT_EQ("q\n", join.input);
	EXPECT_FALSE(ProcessAlive(join.pid));
	EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(ZipContractTest, AVolumeSizeBecomesZipsSplitSize)
{
	struct Case {
		int64 size;
		const char* split;
	} cases[] = {
		{65536, "64k"},			// zip's smallest
		{100000, "97k"},		// whole KiB, never more than asked
		{1048576, "1023k"},		// zip -s 0 joins 1m volumes short
	};
	for (const Case& c : cases) {
		std::string archive = fDir / ("new" + std::to_string(c.size) + ".zip");
		fStandIn.Script("zip", "writeto .zip PK\n");
		BPath path(archive.c_str());
		BMessage files = PathsMessage({"a.txt"});
		files.AddInt64("volume size", c.size);
		BMessage added;
		EXPECT_EQ(RESULT_DONE, Zip()->Create(&path, fDir.Path().c_str(), &files, &added,
			nullptr, nullptr)) << c.size << Zip()->ErrorText();
		EXPECT_EQ((Args{"-y", "-9", "-r", "-s", c.split, CopyOf(archive), "a.txt"}),
			WithCopiesNamed(LastArgs())) << c.size;
	}
}

TEST_F(ZipContractTest, ADiskNumberMakesASetOnlyWithAVolumeBeside)
{
	// unzip 6.0 on an archive whose end record says "disk 2" (or 3): the warning on its error
	// stream, exit 1, and zipinfo's line telling the disk.
	auto script = [](int disk) {
		return "ifarg -q out  Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
			"ifarg -q out --------  ------  ------- ---- ---------- ----- --------  ----\n"
			"ifarg -q out        0  Stored        0   0% 2005-07-15 16:37 00000000  "
			"testfile.txt\n"
			"ifarg -q out --------          -------  ---                            -------\n"
			"ifarg -q out        0                0   0%                            1 file\n"
			"ifarg -q err warning [my archive.zip]:  zipfile claims to be last disk of a "
			"multi-part archive;\n"
			"ifarg -q err   attempting to process anyway, assuming all parts have been "
			"concatenated\n"
			"ifarg -q err   together in order.  Expect \"errors\" and warnings...true multi-part "
			"support\n"
			"ifarg -q err   doesn't exist yet (coming soon).\n"
			"ifarg -Z out   This zipfile constitutes disk " + std::to_string(disk)
			+ " of a multi-part archive.  The central\n"
			"exit 1\n";
	};
	struct Case {
		const char* what;
		int disk;
		const char* beside;		// a volume beside the archive, or none
		status_t expected;
		const char* said;
	} cases[] = {
		{"no volume beside: one whole archive", 2, nullptr, RESULT_DONE,
			"no other volume (my archive.z01 ...) is beside it"},
		{"a later volume beside: the first is missing", 3, "my archive.z02",
			RESULT_ARCHIVE_MISSING, "my archive.z01 of the split archive is missing"},
	};
	for (const Case& c : cases) {
		if (c.beside != nullptr)
			WriteFile(fDir / c.beside, "PK\x07\x08");
		fStandIn.Script("unzip", script(c.disk));
		Zip()->ClearEntries();
		Zip()->ClearErrorText();
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(c.expected, Zip()->Open(&ref, nullptr)) << c.what << ": " << Zip()->ErrorText();
		EXPECT_NE(nullptr, strstr(Zip()->ErrorText(), c.said)) << c.what << ": "
			<< Zip()->ErrorText();
		if (c.expected == RESULT_DONE) {
			EXPECT_EQ(1, Zip()->fEntriesList.CountItems()) << c.what;
			EXPECT_TRUE(Zip()->CanAddFiles()) << c.what;
			EXPECT_NE(nullptr, strstr(Zip()->ErrorText(), "claims to be last disk")) << c.what;
		}
	}
}
