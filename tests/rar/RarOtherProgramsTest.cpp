// Archives other programs made (tests/fixtures/rar, see its README), through the add-on loaded
// as the host loads it with the real unrar and rar: WinRAR's DOS attributes, members without a
// time, volume sets in both namings opened from any volume, a self-extractor; and what the
// add-on makes of them that the bare tools read.
#include "PrivateMounts.h"
#include "RealToolSupport.h"
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

namespace {

// Drives one loaded add-on per test through listing, extracting, testing and changing archives,
// and holds the results against literal expectations or against what the bare unrar extracts.
// Extract, Test, Add and SetComment are given no archive path: they work on the archive that the
// ListedNames or Create call before them left in the add-on, so that call has to come first.
// Googletest builds a fresh fixture object for each test, but entries and error text live on
// inside a test, which is why loops clear them between steps. The VolumeSets table feeds the tests
// on foreign volume sets, which rely on its volumes being in order.
typedef std::vector<std::string> Names;

std::string Fixture(const std::string& leaf)
{
	return std::string(FIXTURE_DIR) + "/rar/" + leaf;
}

class RarOtherProgramsTest : public ::testing::Test {
protected:
	RarOtherProgramsTest() : fAddon("fmt_rar") {}

	// A failed ASSERT here keeps the test body from running, so the bodies may use fAddon without
	// checking it for null.
	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "rar and unrar are installed";
	}

	// Copies of fixtures under the leaves given (fixture -> leaf), in a folder of their own.
	std::string Copies(const std::string& stem, const std::map<std::string, std::string>& leaves)
	{
		// The counter is shared by all stems and goes up with each folder, so a stem asked for
		// twice still gives two folders, such as set0 and set4, and no output mixes with an
		// earlier one.
		std::string folder = fDir / (stem + std::to_string(fFolders++));
		MakeDirs(folder);
		for (const auto& [fixture, leaf] : leaves)
			WriteFile(folder + "/" + leaf, ReadFile(Fixture(fixture)));
		return folder;
	}

	// The path comes back without a trailing slash; callers add one before a leaf.
	std::string NewFolder(const std::string& stem)
	{
		std::string folder = fDir / (stem + std::to_string(fFolders++));
		MakeDirs(folder);
		return folder;
	}

	// What the bare unrar extracts from an archive, for comparison.
	std::map<std::string, std::string> ByUnrar(const std::string& archive)
	{
		// The switch -p- keeps unrar from asking for a password, which would hang the test, and
		// the slash after the folder marks it as the destination. The check is an EXPECT because
		// an ASSERT cannot be used in a function that returns a value; after a failure the caller
		// compares whatever was extracted.
		std::string out = NewFolder("unrar");
		EXPECT_EQ(0, Shell("unrar x -idq -p- " + Quote(archive) + " " + Quote(out + "/")));
		return ListTree(out);
	}

	// Maps each listed path to its entry. The pointers are the ones held in fEntriesList, so the
	// map belongs to one listing and has to be built again after the next.
	std::map<std::string, const ArchiveEntry*> Entries()
	{
		std::map<std::string, const ArchiveEntry*> entries;
		for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
			auto* entry = static_cast<const ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
			// Checked before the assignment below, which would otherwise replace the first of two
			// equal paths without a trace.
			EXPECT_EQ(0u, entries.count(entry->fPathStr)) << "listed once: " << entry->fPathStr;
			entries[entry->fPathStr] = entry;
		}
		return entries;
	}

	// Declared before fAddon and so destroyed after it: the add-on is gone before its working
	// folder is.
	TempDir fDir;
	LoadedAddon fAddon;
	int fFolders = 0;
};

// A volume set of other programs, in the naming it came in or renamed to the other one.
struct VolumeSet {
	const char* what;
	// The order matters: the tests take index 0 as the first volume and the last index as the end
	// of the set.
	std::vector<std::pair<std::string, std::string>> volumes;	// fixture, leaf, in order
	// Sizes are text because they are compared with fSizeStr. A member split over volumes has to
	// show its full size, not that of the piece in the volume opened.
	std::map<std::string, std::string> sizes;					// member -> whole size
};

const std::vector<VolumeSet>& VolumeSets()
{
	// Built at the first call and kept until the program ends, so the reference returned stays
	// valid. The last two sets use the same four fixtures under different leaves, hence the equal
	// sizes.
	static const std::vector<VolumeSet> sets = {
		{"RAR 4, NAME.partN.rar (libarchive)", {
			{"test_rar_multivolume_single_file.part1.rar", "single.part1.rar"},
			{"test_rar_multivolume_single_file.part2.rar", "single.part2.rar"},
			{"test_rar_multivolume_single_file.part3.rar", "single.part3.rar"}},
			{{"LibarchiveAddingTest.html", "20111"}}},
		{"RAR 4, NAME.rar and NAME.r00 (rarfile)", {
			{"rar3-old.rar", "rar3-old.rar"}, {"rar3-old.r00", "rar3-old.r00"},
			{"rar3-old.r01", "rar3-old.r01"}},
			{{"vols/bigfile.txt", "205000"}, {"vols/smallfile.txt", "2050"}}},
		{"RAR 5, NAME.partNN.rar (libarchive)", {
			{"test_read_format_rar5_multiarchive_solid.part01.rar", "solid.part01.rar"},
			{"test_read_format_rar5_multiarchive_solid.part02.rar", "solid.part02.rar"},
			{"test_read_format_rar5_multiarchive_solid.part03.rar", "solid.part03.rar"},
			{"test_read_format_rar5_multiarchive_solid.part04.rar", "solid.part04.rar"}},
			{{"elf-Linux-ARMv7-ls", "90808"}, {"cebula.txt", "814"}}},
		{"RAR 5, renamed to NAME.rar and NAME.r00", {
			{"test_read_format_rar5_multiarchive_solid.part01.rar", "solid.rar"},
			{"test_read_format_rar5_multiarchive_solid.part02.rar", "solid.r00"},
			{"test_read_format_rar5_multiarchive_solid.part03.rar", "solid.r01"},
			{"test_read_format_rar5_multiarchive_solid.part04.rar", "solid.r02"}},
			{{"elf-Linux-ARMv7-ls", "90808"}, {"cebula.txt", "814"}}},
	};
	return sets;
}

}	// namespace

TEST_F(RarOtherProgramsTest, WinRarArchiveWithDosAttributes)
{
	std::string folder = Copies("win", {{"test_read_format_rar_windows.rar", "windows.rar"}});
	std::string archive = folder + "/windows.rar";
	// Compares the order as well as the names; folders end in a slash.
	EXPECT_EQ((Names{"testdir/test.txt", "test.txt", "testshortcut.lnk", "testdir/",
		"testemptydir/"}), ListedNames(fAddon.Get(), archive)) << fAddon->ErrorText();
	std::map<std::string, const ArchiveEntry*> entries = Entries();
	EXPECT_TRUE(entries["testemptydir/"]->fIsDir);
	EXPECT_FALSE(entries["test.txt"]->fIsDir);
	EXPECT_STREQ("441", entries["testshortcut.lnk"]->fSizeStr);
	EXPECT_STREQ("2011-08-18 12:14", entries["testshortcut.lnk"]->fDateStr);
	// The expected stamp is built from the same local date and minute as the text above, so the
	// check does not depend on the time zone of the machine.
	EXPECT_EQ(LocalTime(2011, 8, 18, 12, 14), entries["testshortcut.lnk"]->fDateTime);

	std::string out = NewFolder("win-out");
	entry_ref ref = RefFor(out);
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, progress.Messenger(), nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ(ByUnrar(archive), ListTree(out));
	// One text per file: test.txt, testdir/test.txt and testshortcut.lnk make three, and the two
	// folders add none.
	EXPECT_EQ(3u, progress.Texts().size());
	// Starts as null because delete[] on null does nothing, so the clean-up holds even if Test
	// sets no report.
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr));
	delete[] report;
}

TEST_F(RarOtherProgramsTest, MembersWithoutATimeAreListedUndated)
{
	std::string folder = Copies("solid", {{"rar5-solid.rar", "rar5-solid.rar"}});
	EXPECT_EQ((Names{"stest1.txt", "stest2.txt"}),
		ListedNames(fAddon.Get(), folder + "/rar5-solid.rar")) << fAddon->ErrorText();
	// No time has to show as an empty text and a zero stamp, not as a date made up from zero.
	for (const auto& [path, entry] : Entries()) {
		EXPECT_STREQ("", entry->fDateStr) << path;
		EXPECT_EQ(0, entry->fDateTime) << path;
		EXPECT_STREQ("2048", entry->fSizeStr) << path;
	}
	std::string out = NewFolder("solid-out");
	entry_ref ref = RefFor(out);
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, nullptr, nullptr));
	EXPECT_EQ(ByUnrar(folder + "/rar5-solid.rar"), ListTree(out));
}

// Lists each set once from each of its volumes, 3 + 3 + 4 + 4 = 14 listings, but extracts and
// tests once per set.
TEST_F(RarOtherProgramsTest, VolumeSetsOpenFromAnyVolume)
{
	for (const VolumeSet& set : VolumeSets()) {
		SCOPED_TRACE(set.what);
		std::string folder = NewFolder("set");
		for (const auto& [fixture, leaf] : set.volumes)
			WriteFile(folder + "/" + leaf, ReadFile(Fixture(fixture)));
		std::string first = folder + "/" + set.volumes[0].second;
		// The reference is taken once, from the first volume, and serves whichever volume the
		// add-on opens.
		std::map<std::string, std::string> whole = ByUnrar(first);
		for (size_t named = 0; named < set.volumes.size(); named++) {
			std::string archive = folder + "/" + set.volumes[named].second;
			fAddon->ClearEntries();
			std::vector<std::string> listed = ListedNames(fAddon.Get(), archive);
			std::map<std::string, const ArchiveEntry*> entries = Entries();
			for (const auto& [member, size] : set.sizes) {
				// Has to be an ASSERT: for a missing member, entries[member] below would insert a
				// null pointer and then read through it.
				ASSERT_EQ(1u, entries.count(member)) << archive << ": " << member;
				EXPECT_STREQ(size.c_str(), entries[member]->fSizeStr) << member;
			}
			// The add-on keeps the volume it was given as its path: opened through
			// single.part2.rar, it does not switch to single.part1.rar.
			EXPECT_STREQ(archive.c_str(), fAddon->fArchivePath.Path());
			if (named != 1)
				continue;	// extract and test from the second volume
			std::string out = NewFolder("set-out");
			entry_ref ref = RefFor(out);
			ProgressRecorder progress;
			EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, progress.Messenger(), nullptr))
				<< fAddon->ErrorText();
			EXPECT_EQ(whole, ListTree(out));
			// A file that runs over several volumes still counts once, so the progress texts must
			// equal the files listed, not the pieces.
			size_t files = 0;
			for (const auto& [path, entry] : entries)
				files += entry->fIsDir ? 0 : 1;
			EXPECT_EQ(files, progress.Texts().size());
			// A second recorder, so that the texts of the extraction are not counted again.
			ProgressRecorder tested;
			char* report = nullptr;
			EXPECT_EQ(RESULT_DONE, fAddon->Test(report, tested.Messenger(), nullptr))
				<< (report != nullptr ? report : "");
			delete[] report;
			EXPECT_EQ(files, tested.Texts().size());
			// One named member, carried across the volumes.
			const std::string& member = set.sizes.begin()->first;
			// The sizes map is sorted by name, so the member asked for is
			// LibarchiveAddingTest.html, vols/bigfile.txt or cebula.txt, depending on the set.
			std::string one = NewFolder("set-one");
			entry_ref oneRef = RefFor(one);
			BMessage request = PathsMessage({member});
			EXPECT_EQ(RESULT_DONE, fAddon->Extract(&oneRef, &request, nullptr, nullptr))
				<< fAddon->ErrorText();
			// The member keeps its folder: vols/bigfile.txt is looked for in vols below the
			// destination.
			EXPECT_EQ(whole[member], ReadFile(one + "/" + member));
		}
	}
}

TEST_F(RarOtherProgramsTest, AMissingVolumeIsNamed)
{
	for (const VolumeSet& set : VolumeSets()) {
		SCOPED_TRACE(set.what);
		// The cast gives both list elements the type size_t; a plain 0 would be an int and the
		// braced list would not compile.
		for (size_t gone : {(size_t)0, set.volumes.size() - 1}) {
			std::string folder = NewFolder("gap");
			for (size_t i = 0; i < set.volumes.size(); i++)
				if (i != gone)
					WriteFile(folder + "/" + set.volumes[i].second,
						ReadFile(Fixture(set.volumes[i].first)));
			std::string missing = folder + "/" + set.volumes[gone].second;
			// Opens a volume that is present: the second if the first is gone, else the first.
			// With single.part1.rar left out, single.part2.rar is opened and the error has to hold
			// the full path of single.part1.rar.
			std::string archive = folder + "/" + set.volumes[gone == 0 ? 1 : 0].second;
			fAddon->ClearEntries();
			fAddon->ClearErrorText();
			ListedNames(fAddon.Get(), archive, RESULT_ERRORS_FOUND);
			EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find(missing))
				<< fAddon->ErrorText();
			if (gone == 0)
				continue;	// unrar reads no set without its first volume
			std::string out = NewFolder("gap-out");
			entry_ref ref = RefFor(out);
			// Without this the path found below could come from the listing's error and not from
			// Extract.
			fAddon->ClearErrorText();
			ProgressRecorder progress;
			EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&ref, nullptr, progress.Messenger(),
				nullptr));
			EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find(missing))
				<< fAddon->ErrorText();
			char* report = nullptr;
			EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, nullptr, nullptr));
			delete[] report;
		}
	}
}

TEST_F(RarOtherProgramsTest, AVolumeSetIsRefusedChangesAndLeftAsItWas)
{
	const VolumeSet& set = VolumeSets()[0];
	std::string folder = NewFolder("keep");
	for (const auto& [fixture, leaf] : set.volumes)
		WriteFile(folder + "/" + leaf, ReadFile(Fixture(fixture)));
	std::map<std::string, std::string> before = ListTree(folder);
	// Lies outside the folder of the set, so it cannot show up in the comparison at the end.
	WriteFile(fDir / "new.txt", "new\n");
	TempDir temp;
	// Both changes are tried through each of the three volumes, since a later volume must be
	// refused just as the first is.
	for (const auto& [fixture, leaf] : set.volumes) {
		ListedNames(fAddon.Get(), folder + "/" + leaf);
		BMessage files = PathsMessage({"new.txt"});
		EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr,
			nullptr, nullptr)) << leaf;
		// SetComment is given a pointer to writable characters, so the text is a local string made
		// anew in each round.
		std::string text = "a comment";
		EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->SetComment(&text[0], temp.Path().c_str()));
	}
	// ListTree maps paths to contents, so this catches altered bytes as well as files added or
	// removed.
	EXPECT_EQ(before, ListTree(folder));
}

TEST_F(RarOtherProgramsTest, SelfExtractorIsReadAsTheArchiveItCarries)
{
	std::string folder = Copies("sfx", {{"test_read_format_rar_sfx.exe", "setup.exe"}});
	std::string archive = folder + "/setup.exe";
	// Compared as a set, so the order of the listing is left open here.
	EXPECT_EQ((std::set<std::string>{"test.txt", "testshortcut.lnk", "testdir/test.txt",
		"testdir/", "testemptydir/"}), NameSet(ListedNames(fAddon.Get(), archive)))
		<< fAddon->ErrorText();
	std::string out = NewFolder("sfx-out");
	entry_ref ref = RefFor(out);
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&ref, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(ByUnrar(archive), ListTree(out));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr));
	delete[] report;
}

TEST_F(RarOtherProgramsTest, AVolumeSetMadeThroughTheAddonIsReadByBareUnrar)
{
	MakeDirs(fDir / "src/sub");
	std::string data;
	// The product wraps as unsigned arithmetic before the remainder is taken: 0 gives 0, and 1
	// gives 2654435761 % 1000003 = 427799. The numbers vary enough for the packed data to need
	// more than one volume of 40000 bytes.
	for (int i = 0; data.size() < 200000; i++)
		data += std::to_string(i * 2654435761u % 1000003) + "\n";
	WriteFile(fDir / "src/sub/big.txt", data);
	WriteFile(fDir / "src/small.txt", "small\n");
	// An empty list of volumes stands for a set that has to split into made.partN.rar; a filled
	// one for data that fits in a single file under the name asked for.
	struct Case {
		const char* leaf;
		int64 size;
		Names volumes;		// the files the set is made of, beside the name asked for
	} cases[] = {
		{"made.rar", 40000, {}},
		{"fits.rar", 10000000, {"fits.rar"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.leaf);
		std::string folder = NewFolder("made");
		std::string wanted = folder + "/" + c.leaf;
		BPath path(wanted.c_str());
		BMessage files = PathsMessage({"sub", "small.txt"});
		files.AddInt64("volume size", c.size);
		BMessage added;
		ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
			nullptr, nullptr)) << fAddon->ErrorText();
		// Create reports the folder as "sub", while the listing further down shows it as "sub/".
		EXPECT_EQ((std::set<std::string>{"sub", "sub/big.txt", "small.txt"}),
			NameSet(StringsOf(added)));
		std::map<std::string, std::string> made = ListTree(folder);
		// After a split, the path is that of the first volume written, made.part1.rar, and not the
		// made.rar asked for; the archive ref has to agree with it.
		std::string first = fAddon->fArchivePath.Path();
		EXPECT_STREQ(first.c_str(), fAddon->fArchiveRef.Path());
		if (c.volumes.empty()) {
			EXPECT_LE(2u, made.size()) << "several volumes";
			EXPECT_EQ(folder + "/made.part1.rar", first);
			for (const auto& [leaf, content] : made) {
				EXPECT_EQ(0u, leaf.find("made.part")) << leaf;
				// The volume size is an upper limit in bytes; the last volume may be smaller.
				EXPECT_GE(40000u, content.size()) << leaf;
			}
		} else {
			EXPECT_EQ(c.volumes.size(), made.size());
			EXPECT_EQ(wanted, first);
		}
		// The bare unrar reads the set from its first volume.
		EXPECT_EQ(0, Shell("unrar t -idq " + Quote(first)));
		std::map<std::string, std::string> out = ByUnrar(first);
		EXPECT_EQ(data, out["sub/big.txt"]);
		EXPECT_EQ("small\n", out["small.txt"]);
		// And the add-on opens it from its last.
		std::string last = folder + "/" + made.rbegin()->first;
		// The map sorts by name, so its last key is the last volume as long as part numbers have
		// one digit, which holds for some 200000 bytes in volumes of 40000. For fits.rar it is the
		// archive itself.
		EXPECT_EQ((std::set<std::string>{"sub/", "sub/big.txt", "small.txt"}),
			NameSet(ListedNames(fAddon.Get(), last)));
	}
	// A volume's name already taken: no volume is put beside it, and the file stays.
	std::string folder = NewFolder("taken");
	WriteFile(folder + "/taken.part2.rar", "mine\n");
	BPath taken((folder + "/taken.rar").c_str());
	BMessage files = PathsMessage({"sub", "small.txt"});
	files.AddInt64("volume size", 40000);
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Create(&taken, (fDir / "src").c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "is there already")) << fAddon->ErrorText();
	EXPECT_EQ((std::map<std::string, std::string>{{"taken.part2.rar", "mine\n"}}),
		ListTree(folder));
	// Searches the whole temporary folder, so it covers the two successful runs as well as the
	// refused one.
	for (const auto& [path, content] : ListTree(fDir.Path()))
		EXPECT_EQ(std::string::npos, path.find(".rar-work-")) << path;
}

TEST_F(RarOtherProgramsTest, AFullDiskOnAddIsNoPasswordError)
{
	// The mount point has to exist before the small file system is mounted on it.
	MakeDirs(fDir / "disk");
	// Bytes that do not compress, more than the disk holds.
	std::string data(3000000, '\0');
	// A xorshift generator with a fixed start gives the same bytes in each run. The start must not
	// be zero, since shifts and exclusive ors would then yield nothing but zeros.
	uint32 state = 2463534242u;
	for (char& byte : data) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		byte = (char)state;
	}
	// Both sources stay outside the small disk, so that just the archive and what is written
	// beside it compete for its space.
	WriteFile(fDir / "large.txt", data);
	WriteFile(fDir / "small.txt", "small\n");
	// The steps return what went wrong as text, empty for success, and it is checked after the
	// call as outcome.failure.
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		std::string failed = MountTmpfs(fDir / "disk", "1m");
		if (!failed.empty())
			return failed;
		std::string archive = fDir / "disk/full.rar";
		// The small member fits, so there is a good archive to lose when the large one is added.
		if (CreateArchive(fAddon.Get(), archive, fDir.Path(), {"small.txt"}) != RESULT_DONE)
			return std::string("create failed: ") + fAddon->ErrorText();
		std::string before = ReadFile(archive);
		BMessage files = PathsMessage({"large.txt"});
		fAddon->ClearErrorText();
		status_t result = fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
			nullptr);
		if (result != RESULT_ERRORS_FOUND)
			return std::string("Add gave ") + ResultText(result) + ": " + fAddon->ErrorText();
		if (strstr(fAddon->ErrorText(), "is the disk full?") == nullptr)
			return std::string("no cause named: ") + fAddon->ErrorText();
		// A failed Add has to leave the archive byte for byte as it was.
		if (ReadFile(archive) != before)
			return "the archive changed";
		return "";
	});
	// Where the private mount cannot be had, the test is skipped with the reason instead of
	// failing.
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
}

TEST_F(RarOtherProgramsTest, TheFirstPieceOfACutFileListsItsMemberAndSaysItIsDamaged)
{
	// A RAR 4 archive cut into pieces of 100 bytes (split, not a volume set): the first piece
	// holds one member whole, then bytes unrar shows as a header without a name.
	std::string folder = Copies("cut", {{"test_read_splitted_rar_aa", "piece_aa"}});
	std::string archive = folder + "/piece_aa";
	fAddon->ClearErrorText();
	// The error does not empty the listing: the member read before the damage is still there, with
	// its size.
	EXPECT_EQ((Names{"test.txt"}), ListedNames(fAddon.Get(), archive, RESULT_ERRORS_FOUND));
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "names no file")) << fAddon->ErrorText();
	EXPECT_STREQ("20", Entries()["test.txt"]->fSizeStr);

	char* report = nullptr;
	ProgressRecorder progress;
	// Cleared so that the text found below comes from Test and not from the listing; its wording
	// is left open.
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, progress.Messenger(), nullptr));
	EXPECT_STRNE("", fAddon->ErrorText());
	delete[] report;
}
