// Split archives (NAME.z01 ... NAME.zip) with the real zip and unzip: read from any volume
// through a joined copy in the host's private folder (through 7za where zip -s 0 joins the set
// short: volumes of a multiple of 32 KiB), a missing volume named, changes refused, and sets
// made through the add-on read back by the bare tools.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// The constructor builds the set and SetUp checks it, as gtest's fatal assertions cannot be used
// in a constructor. fDir is declared before fAddon, so the add-on is destroyed while the folder
// still exists.
class ZipVolumeRealToolTest : public ::testing::Test {
protected:
	ZipVolumeRealToolTest() : fAddon("fmt_zip")
	{
		MakeDirs(fDir / "src/sub");
		// Data that does not compress: the set has several volumes.
		Shell("head -c 300000 /dev/urandom > " + Quote(fDir / "src/sub/r.bin"));
		WriteFile(fDir / "src/x.txt", "first\n");
		MakeSet("first");
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		// At 65 KiB (66560 bytes) a volume, the 300000 random bytes fill four volumes and part of
		// a fifth: set.z01 to set.z04, then set.zip.
		ASSERT_TRUE(Exists(fDir / "set.z04")) << "zip -s made its volumes";
	}

	// set.z01 ... set.zip, x.txt holding content.
	void MakeSet(const std::string& content, const char* split = "65k")
	{
		// zip would try to update a set.zip it found, so the old set goes first. The wildcard
		// stands outside the quotes for the shell to expand.
		Shell("rm -f " + Quote(fDir.Path()) + "/set.z*");
		WriteFile(fDir / "src/x.txt", content + "\n");
		Shell("cd " + Quote(fDir / "src") + " && zip -q -r -s " + split
			+ " ../set.zip sub x.txt");
	}

	std::vector<std::string> JoinFolders()
	{
		std::vector<std::string> found;
		// Names with a slash lie inside a join folder; leaving them out gives one name for each
		// joined copy.
		for (const auto& entry : ListTree(fAddon->TempDirectoryPath()))
			if (entry.first.compare(0, 9, "zip-join-") == 0
				&& entry.first.find('/') == std::string::npos)
				found.push_back(entry.first);
		return found;
	}

	TempDir fDir;
	LoadedAddon fAddon;
};

std::vector<std::string> Sorted(std::vector<std::string> names)
{
	std::sort(names.begin(), names.end());
	return names;
}

}	// namespace

TEST_F(ZipVolumeRealToolTest, ReadFromAnyVolume)
{
	// zip -s 0 joins a set of 64 KiB volumes short: that one is read through 7za.
	for (const char* split : {"65k", "64k"}) {
	MakeSet("first", split);
	for (const char* leaf : {"set.zip", "set.z01", "set.z03"}) {
		// One add-on object opens every volume in turn, so its list is emptied first and the names
		// below come from this volume's listing.
		fAddon->ClearEntries();
		entry_ref ref = RefFor(fDir / leaf);
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << leaf << fAddon->ErrorText();
		std::vector<std::string> names;
		for (const auto& entry : EntryNames(fAddon.Get()))
			names.push_back(entry.first);
		EXPECT_EQ((std::vector<std::string>{"sub/", "sub/r.bin", "x.txt"}), Sorted(names))
			<< leaf << ": each member once";
		EXPECT_FALSE(fAddon->CanAddFiles()) << leaf;
		EXPECT_FALSE(fAddon->CanDeleteFiles()) << leaf;

		ProgressRecorder progress;
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr))
			<< leaf << fAddon->ErrorText();
		// Fatal, because building a std::string from a null report is undefined.
		ASSERT_NE(nullptr, report);
		EXPECT_EQ(std::string::npos, std::string(report).find("zip-join-"))
			<< "the report names the archive: " << report;
		delete[] report;
		std::string out = fDir / (std::string("out-") + leaf);
		EXPECT_EQ(RESULT_DONE, ExtractWhole(fAddon.Get(), out)) << leaf << fAddon->ErrorText();
		// Compared with == inside EXPECT_TRUE, so a failure does not print 300000 random bytes
		// twice.
		EXPECT_TRUE(ReadFile(fDir / "src/sub/r.bin") == ReadFile(out + "/sub/r.bin"))
			<< split << " " << leaf;
		BMessage request = PathsMessage({"x.txt"});
		MakeDirs(out + "-one");
		entry_ref one = RefFor(out + "-one");
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&one, &request, progress.Messenger(), nullptr));
		EXPECT_EQ((std::map<std::string, std::string>{{"x.txt", "first\n"}}),
			ListTree(out + "-one")) << leaf;
		// The folder names hold the leaf but not the split size, so the 64k pass would otherwise
		// find the files of the 65k pass.
		Shell("rm -rf " + Quote(out) + " " + Quote(out + "-one"));
	}
	// After the 65k pass, listing, testing and extracting through three volumes have left a single
	// folder, so they shared one copy. After the 64k pass the count is 0, which also shows that
	// the copy of the earlier 65k set is gone.
	EXPECT_EQ(std::string(split) == "65k" ? 1u : 0u, JoinFolders().size())
		<< split << ": one joined copy, made once; none kept when it came out short";
	}
}

TEST_F(ZipVolumeRealToolTest, AChangedSetIsJoinedAnewAndTheCopyGoesWithTheArchiver)
{
	// Counted through the fixture's add-on while another one does the joining, so both must use
	// the same temporary folder.
	std::vector<std::string> before = JoinFolders();
	{
		// The inner scope ends this add-on's life before the last check, which looks for what its
		// destructor left behind.
		LoadedAddon addon("fmt_zip");
		entry_ref ref = RefFor(fDir / "set.z01");
		ASSERT_EQ(RESULT_DONE, addon->Open(&ref, nullptr));
		ProgressRecorder progress;
		MakeDirs(fDir / "out");
		entry_ref dest = RefFor(fDir / "out");
		BMessage request = PathsMessage({"x.txt"});
		ASSERT_EQ(RESULT_DONE, addon->Extract(&dest, &request, progress.Messenger(), nullptr));
		EXPECT_EQ("first\n", ReadFile(fDir / "out/x.txt"));
		// The volumes keep their names and the archive is not opened again, so Extract itself has
		// to notice that the joined copy is out of date.
		MakeSet("second");
		ASSERT_EQ(RESULT_DONE, addon->Extract(&dest, &request, progress.Messenger(), nullptr))
			<< addon->ErrorText();
		EXPECT_EQ("second\n", ReadFile(fDir / "out/x.txt"));
		// Two joins have run by now, yet there is one folder more than before: the new copy took
		// the old one's place.
		EXPECT_EQ(before.size() + 1, JoinFolders().size());
	}
	EXPECT_EQ(before, JoinFolders()) << "the joined copy is removed with the archiver";
}

TEST_F(ZipVolumeRealToolTest, AMissingVolumeIsNamed)
{
	// One volume from the middle of the set, the first, and the last numbered one.
	for (const char* gone : {"set.z02", "set.z01", "set.z04"}) {
		MakeSet("first");
		std::string kept = fDir / "kept";
		rename((fDir / gone).c_str(), kept.c_str());
		for (const char* leaf : {"set.zip", "set.z03"}) {
			if (std::string(leaf) == gone)
				continue;
			fAddon->ClearEntries();
			fAddon->ClearErrorText();
			entry_ref ref = RefFor(fDir / leaf);
			EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Open(&ref, nullptr)) << gone << leaf;
			EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), gone)) << fAddon->ErrorText();
			ProgressRecorder progress;
			MakeDirs(fDir / "out");
			entry_ref dest = RefFor(fDir / "out");
			// The failed Open does not stop later calls: Extract and Test are made on the same ref
			// and must find the gap themselves.
			EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Extract(&dest, nullptr,
				progress.Messenger(), nullptr)) << gone << leaf;
			EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), gone)) << fAddon->ErrorText();
			char* report = nullptr;
			EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Test(report, progress.Messenger(),
				nullptr)) << gone << leaf;
			delete[] report;
		}
		rename(kept.c_str(), (fDir / gone).c_str());
	}
}

TEST_F(ZipVolumeRealToolTest, ALastVolumeAloneIsReadAsUnzipReadsIt)
{
	// With no other volume beside it, NAME.zip is no set the add-on can tell from an archive
	// that merely names a disk: it is listed as unzip lists it, saying so, and the members
	// whose data lie in the volumes that are not there fail the test.
	MakeDirs(fDir / "kept");
	// The pattern wants a digit after "set.z", so set.z01 to set.z04 move away and set.zip stays.
	ASSERT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && mv set.z[0-9]* kept/"));
	fAddon->ClearErrorText();
	entry_ref ref = RefFor(fDir / "set.zip");
	EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	// sub/, sub/r.bin and x.txt are all listed, because a zip set keeps its central directory at
	// the end, in set.zip.
	EXPECT_EQ(3, fAddon->fEntriesList.CountItems());
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "claims to be last disk"))
		<< fAddon->ErrorText();
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "no other volume (set.z01 ...) is beside it"))
		<< fAddon->ErrorText();
	char* report = nullptr;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, progress.Messenger(), nullptr));
	delete[] report;
}

TEST_F(ZipVolumeRealToolTest, ChangesToASetAreRefused)
{
	std::string before = ReadFile(fDir / "set.zip");
	// Opened through a numbered volume, so the refusals below do not depend on set.zip being the
	// file that was named.
	entry_ref ref = RefFor(fDir / "set.z01");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	WriteFile(fDir / "new.txt", "new\n");
	BMessage files = PathsMessage({"new.txt"});
	BMessage added;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, fDir.Path().c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "split archive")) << fAddon->ErrorText();
	char* report = nullptr;
	BMessage request = PathsMessage({"x.txt"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Delete(report, &request, progress.Messenger(),
		nullptr));
	std::string comment = "c";
	TempDir temp;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->SetComment(&comment[0], temp.Path().c_str()));
	// One comparison at the end covers all three refused calls: a write by Add, Delete or
	// SetComment would show here.
	EXPECT_EQ(before, ReadFile(fDir / "set.zip"));
}

TEST_F(ZipVolumeRealToolTest, ASetMadeThroughTheAddonIsReadByTheBareTools)
{
	// 131072 bytes: 127 KiB volumes, which zip -s 0 joins whole (128 KiB it joins short).
	for (int64 size : {100000, 131072}) {
		// The size is part of the name, so the second round makes a new archive and does not meet
		// the first one's files.
		std::string name = "made" + std::to_string(size);
		BPath path((fDir / (name + ".zip")).c_str());
		BMessage files = PathsMessage({"sub", "x.txt"});
		files.AddInt64("volume size", size);
		BMessage added;
		ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
			nullptr, nullptr)) << size << fAddon->ErrorText();
		EXPECT_EQ((std::vector<std::string>{"sub/", "sub/r.bin", "x.txt"}), StringsOf(added));
		ASSERT_TRUE(Exists(fDir / (name + ".z01"))) << size;
		// 100000 bytes become 97 KiB volumes (99328 bytes) and 131072 become 127 KiB ones (130048
		// bytes). The 300000 bytes of r.bin then need four and three volumes, so .z01, .z02 and
		// .zip exist in both rounds.
		for (const std::string& leaf : {name + ".z01", name + ".z02", name + ".zip"}) {
			struct stat info;
			ASSERT_EQ(0, stat((fDir / leaf).c_str(), &info)) << leaf;
			EXPECT_LE(info.st_size, size) << leaf;
		}
		// The steps are chained with &&, so a failed join or a failed CRC test gives a nonzero
		// status. The next command unpacks this joined file and needs it to exist.
		EXPECT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && zip -q -s 0 " + name + ".zip"
			" --out " + name + "-joined.zip && unzip -tq " + name + "-joined.zip >/dev/null"))
			<< size;
		EXPECT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && unzip -q " + name + "-joined.zip"
			" -d " + name + "-back && cmp " + name + "-back/sub/r.bin src/sub/r.bin")) << size;
		// What the host learns of it is the set's last volume, named as asked.
		EXPECT_STREQ((name + ".zip").c_str(), BPath(&fAddon->fArchiveRef).Leaf());
	}
}

TEST_F(ZipVolumeRealToolTest, VolumeSizesZipCannotMakeAreRefused)
{
	// Each case has one reason to fail. 65535 is a byte short of 64 KiB, and -5 is no size at all.
	// The last two ask for a valid 65536, so only the name can be at fault: existing.zip is
	// already there, and zip would write noext as noext.zip.
	struct Case {
		const char* what;
		const char* leaf;
		int64 size;
		status_t expected;
	} cases[] = {
		{"below zip's smallest", "small.zip", 65535, RESULT_ERRORS_FOUND},
		{"not a size", "none.zip", -5, RESULT_UNKNOWN_ERROR},
		{"an existing archive", "existing.zip", 65536, RESULT_NOT_SUPPORTED},
		{"a name zip would extend", "noext", 65536, RESULT_ERRORS_FOUND},
	};
	WriteFile(fDir / "existing.zip", ReadFile(fDir / "set.zip"));
	for (const Case& c : cases) {
		// Taken anew for each case, after existing.zip is written. The map holds contents as well
		// as names, so a changed existing.zip would show as surely as a new file.
		std::map<std::string, std::string> before = ListTree(fDir.Path());
		BPath path((fDir / c.leaf).c_str());
		BMessage files = PathsMessage({"x.txt"});
		files.AddInt64("volume size", c.size);
		BMessage added;
		// Emptied here so that the text found after Create comes from this case and not from the
		// one before.
		fAddon->ClearErrorText();
		EXPECT_EQ(c.expected, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
			nullptr, nullptr)) << c.what;
		EXPECT_STRNE("", fAddon->ErrorText()) << c.what;
		EXPECT_EQ(before, ListTree(fDir.Path())) << c.what << ": nothing written";
	}
}
