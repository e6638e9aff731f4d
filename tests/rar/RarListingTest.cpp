// Listing against the stand-in: both forms of "unrar v -c-", the argument list, the statuses.
#include "RarTestSupport.h"

#include "ArchiverAddon.h"

#include <string.h>

namespace {

struct Expected {
	std::string path;
	bool folder;
	std::string size, packed, crc, method, date;
};

// Keeps the list's order. ItemAt returns an untyped pointer, so the cast relies on the list
// holding nothing but ArchiveEntry objects.
std::vector<Expected> Entries(Archiver* archiver)
{
	std::vector<Expected> entries;
	for (int32 i = 0; i < archiver->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(i));
		// The values must follow the member order of Expected. Size, packed size, checksum, method
		// and date are all strings, so a swapped pair would still compile.
		entries.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr, entry->fPackedStr,
			entry->fCRCStr, entry->fMethodStr, entry->fDateStr});
	}
	return entries;
}

// Order counts: entry i of the listing must equal row i of the table.
void ExpectEntries(const std::vector<Expected>& expected, Archiver* archiver)
{
	std::vector<Expected> got = Entries(archiver);
	// The loop indexes both vectors by the same i, so unequal sizes must stop here. ASSERT leaves
	// only this helper; the calling test goes on.
	ASSERT_EQ(expected.size(), got.size());
	for (size_t i = 0; i < got.size(); i++) {
		// Labelled with the index, because the path itself is in doubt here; the comparisons below
		// can use the path as their label.
		EXPECT_EQ(expected[i].path, got[i].path) << i;
		EXPECT_EQ(expected[i].folder, got[i].folder) << got[i].path;
		EXPECT_EQ(expected[i].size, got[i].size) << got[i].path;
		EXPECT_EQ(expected[i].packed, got[i].packed) << got[i].path;
		EXPECT_EQ(expected[i].crc, got[i].crc) << got[i].path;
		EXPECT_EQ(expected[i].method, got[i].method) << got[i].path;
		EXPECT_EQ(expected[i].date, got[i].date) << got[i].path;
	}
}

}	// namespace

// In this form a member takes two lines, the name first and its figures below. The rows cover a
// folder shown with a closing slash, a name that only sounds like a folder, and a name with a run
// of dashes, which must not be taken for the rule that closes the table.
TEST_F(RarContractTest, TwoLineListingAsTheOlderUnrarPrintedIt)
{
	fStandIn.Script("unrar", "outfile " + Fixture("listing-two-line.txt"));
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	EXPECT_EQ(fStandIn.ToolPath("unrar"), LastTool());
	// No password is set and the archive's name belongs to no set, so neither "-p" nor "-v" may
	// appear.
	EXPECT_EQ((Args{"v", "-c-", Archive()}), LastArgs());
	ExpectEntries({
		{"docs/readme.txt", false, "1200", "600", "781E9FD8", "m3b", "2024-03-05 14:07"},
		{"secret.txt", false, "20", "48", "12345678", "m3b", "2024-03-05 14:08"},
		{"docs/", true, "0", "0", "00000000", "m0", "2024-03-05 14:07"},
		{"winfolder/", true, "0", "0", "00000000", "m0", "2024-03-05 14:07"},
		{"notafolder", false, "5", "5", "11111111", "m0", "2024-03-05 14:07"},
		{"dashes--------inside", false, "7", "7", "22222222", "m0", "2024-03-05 14:07"},
	}, Rar());
	// An encrypted member raises the flag without spoiling the status: Open has already returned
	// RESULT_DONE above.
	EXPECT_TRUE(Rar()->fPasswordRequired) << "secret.txt is encrypted";
	// The date is kept twice, as text and as a time value; both must mean the same local minute.
	EXPECT_EQ(LocalTime(2024, 3, 5, 14, 7),
		static_cast<ArchiveEntry*>(Rar()->fEntriesList.ItemAt(0))->fDateTime);
}

TEST_F(RarContractTest, OneLineListingOfTodaysUnrar)
{
	fStandIn.Script("unrar", "outfile " + Fixture("listing-one-line.txt"));
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	ExpectEntries({
		{"plain.txt", false, "600", "30", "781E9FD8", "", "2024-03-05 14:07"},
		{"secret.txt", false, "6", "32", "3958674D", "", "2024-03-05 14:08"},
		{"dir/", true, "0", "0", "????????", "", "2024-03-05 14:07"},
		{"windir/", true, "0", "0", "????????", "", "2024-03-05 14:07"},
		{"win file.txt", false, "11", "11", "0745EB83", "", "2024-03-05 14:07"},
		{"dashes--------inside", false, "7", "7", "22222222", "", "2024-03-05 14:07"},
		{" leading blank", false, "3", "3", "33333333", "", "2024-03-05 14:07"},
		{"dir/na\xc3\xafve *?[x].txt", false, "4", "4", "44444444", "", "2024-03-05 14:07"},
	}, Rar());
	EXPECT_TRUE(Rar()->fPasswordRequired);
}

// Listings that are empty, cut off or odd. Only the paths are compared for each case; the status
// of Open is left to other tests.
TEST_F(RarContractTest, ListingEdges)
{
	// The older table is opened and closed by an unbroken line of 79 dashes, the newer one by a
	// line with gaps between its columns. The reader has to know both to find where the members
	// begin and end.
	const std::string kRule2 = std::string(79, '-');
	const std::string kRule1 = "----------- ---------  -------- ----- ---------- -----  --------  ----";
	const std::string kHeader1 = " Attributes      Size    Packed Ratio    Date    Time   Checksum  Name";
	struct Case {
		const char* what;
		std::string listing;
		// A member counts once its figures have been read. In the case that ends after a name
		// line, a.txt has both its lines and is listed, while b.txt has only its name and is
		// dropped. The 3000-character name must come out whole even though it arrives in several
		// reads.
		std::vector<std::string> paths;
		bool encrypted;
	} cases[] = {
		{"no members, older form", kRule2 + "\n" + kRule2 + "\n", {}, false},
		{"no members, today's form", kHeader1 + "\n" + kRule1 + "\n" + kRule1 + "\n", {}, false},
		{"stream ends after a name line", kRule2 + "\n a.txt\n                     1        1 100% "
			"05-03-24 14:07 -rw-r--r-- 1 m0 2.0\n b.txt\n", {"a.txt"}, false},
		{"stream ends without the closing rule", kHeader1 + "\n" + kRule1 + "\n"
			" -rw-r--r--    1    1 100%  2024-03-05 14:07  11111111  a\n", {"a"}, false},
		{"nothing after the closing rule counts", kHeader1 + "\n" + kRule1 + "\n" + kRule1 + "\n"
			" -rw-r--r--    1    1 100%  2024-03-05 14:07  11111111  a\n", {}, false},
		{"a one-character name stays whole", kRule2 + "\n*\n                     1        1 100% "
			"05-03-24 14:07 -rw-r--r-- 1 m0 2.0\n" + kRule2 + "\n", {"*"}, false},
		{"no table at all", "\nsomething else\n", {}, false},
		{"a name longer than a read", kHeader1 + "\n" + kRule1 + "\n"
			" -rw-r--r--    1    1 100%  2024-03-05 14:07  11111111  " + std::string(3000, 'n')
			+ "\n" + kRule1 + "\n", {std::string(3000, 'n')}, false},
	};
	for (const Case& c : cases) {
		// One add-on serves all the cases, so the entries of the case before have to go first.
		Rar()->ClearEntries();
		// The listing goes through a file because it holds line ends, and a line end in a script
		// starts the next command.
		WriteFile(fDir / "listing", c.listing);
		// The slash binds tighter than the plus, so the path is built first and then put after
		// "outfile ".
		fStandIn.Script("unrar", "outfile " + fDir / "listing");
		Rar()->Open(&Rar()->fArchiveRef, nullptr);
		std::vector<std::string> paths;
		for (const auto& entry : EntryNames(Rar()))
			paths.push_back(entry.first);
		EXPECT_EQ(c.paths, paths) << c.what;
	}
	// One check covers all the cases, since a raised flag outlasts later listings. It also shows
	// that the member named "*" was not read as the mark of an encrypted one.
	EXPECT_FALSE(Rar()->fPasswordRequired);
}

// The status comes from the text as well as from the exit status. A header complaint with exit 0
// is still RESULT_DONE, "is not RAR archive" with exit 0 is an error, and exit 255 means a
// password error only if a password prompt came with it.
TEST_F(RarContractTest, OpenStatuses)
{
	struct Case {
		const char* what;
		// A real line end separates two commands. The doubled backslash before an n reaches the
		// script as those two characters, so it stays inside one command.
		std::string script;
		status_t expected;
		bool passwordRequired;
	} cases[] = {
		{"sound", "outfile " + Fixture("listing-one-line.txt"), RESULT_DONE, true},
		{"the older header complaint alone", "err - the file header is corrupt", RESULT_DONE,
			false},
		{"encrypted headers, no password: unrar gives up at its prompt",
			"errraw \\nEnter password (will not be echoed) for x.rar: \nout Program aborted\n"
			"exit 255", RESULT_PASSWORD_ERROR, true},
		{"another question it could not ask is no password",
			"out Program aborted\nexit 255", RESULT_ERRORS_FOUND, false},
		{"encrypted headers, wrong password", "errraw \\nIncorrect password for x.rar\nexit 11",
			RESULT_PASSWORD_ERROR, true},
		{"not an archive", "out /x/my archive.rar is not RAR archive", RESULT_ERRORS_FOUND,
			false},
		{"cut short", "errraw \\nUnexpected end of archive\nexit 1", RESULT_ERRORS_FOUND, false},
		{"an exit status alone", "exit 2", RESULT_ERRORS_FOUND, false},
	};
	for (const Case& c : cases) {
		// A new add-on for each case, because the first case raises fPasswordRequired and a shared
		// one would carry it into the next.
		LoadedAddon fresh("fmt_rar");
		get_ref_for_path(Archive().c_str(), &fresh->fArchiveRef);
		fStandIn.Script("unrar", c.script);
		// Status and flag are separate answers: the first case expects RESULT_DONE together with a
		// required password, as only a member is encrypted and the listing could be read.
		EXPECT_EQ(c.expected, fresh->Open(&fresh->fArchiveRef, nullptr)) << c.what;
		EXPECT_EQ(c.passwordRequired, fresh->fPasswordRequired) << c.what;
	}
}

TEST_F(RarContractTest, PasswordGoesOnStandardInputNeverInTheArguments)
{
	Rar()->SetPassword("Open $esame");
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	// The switch stands alone, without the password, since a process's arguments can be read by
	// other processes.
	EXPECT_EQ((Args{"v", "-c-", "-p", Archive()}), LastArgs());
	// Two copies, each with its own line end, because a prompt reads up to a line end. The blank
	// and the dollar sign must arrive as they were set, with no shell in between to change them.
	EXPECT_EQ("Open $esame\nOpen $esame\n", fStandIn.LastCall().input);
	// unrar's prompt on standard error is no complaint.
	fStandIn.Script("unrar", "errraw \\nEnter password (will not be echoed): \\n");
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
}

// Checks the fixed answers of the add-on, which the host reads to decide what it may offer, and
// then what loading does when a tool cannot be found.
TEST_F(RarContractTest, CapabilitiesAndTools)
{
	EXPECT_EQ(RESULT_DONE, Rar()->fError);
	EXPECT_TRUE(Rar()->SupportsComment());
	EXPECT_FALSE(Rar()->CanPartiallyOpen());
	EXPECT_FALSE(Rar()->CanDeleteFiles());
	EXPECT_TRUE(Rar()->SupportsPassword());
	EXPECT_TRUE(Rar()->NeedsTempDirectory());
	EXPECT_STREQ("rar", Rar()->ArchiveType());
	EXPECT_STREQ(".rar", Rar()->ArchiveExtension());
	// The count is asserted so that ItemAt(0) below has an item to return.
	ASSERT_EQ(3, Rar()->fMimeTypeList.CountItems());
	EXPECT_STREQ("application/x-rar", static_cast<const char*>(Rar()->fMimeTypeList.ItemAt(0)));
	char* report = nullptr;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Rar()->Delete(report, nullptr, nullptr, nullptr));

	// Both tools are needed.
	StandIn onlyRar({"rar"});
	// PATH is replaced, not extended, so that only the folder with rar is searched. This has to
	// happen before the next add-on is loaded.
	setenv("PATH", onlyRar.BinDir().c_str(), 1);
	LoadedAddon without("fmt_rar");
	// The error is there without any call, so the search for the tools is part of loading.
	EXPECT_EQ(RESULT_BINARY_MISSING, without->fError);
}

TEST_F(RarContractTest, ListingsOfArchivesMadeByOtherPrograms)
{
	// What unrar prints for them: DOS attributes right-aligned in their column (WinRAR), and a
	// set's volumes, a table each, with members split across them.
	fStandIn.Script("unrar", "outfile " + Fixture("listing-windows.txt"));
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr)) << Rar()->ErrorText();
	ExpectEntries({
		{"testdir/test.txt", false, "16", "16", "97D612F1", "", "2011-08-18 12:11"},
		{"test.txt", false, "16", "16", "97D612F1", "", "2011-08-18 12:11"},
		{"testshortcut.lnk", false, "441", "441", "5B5CD737", "", "2011-08-18 12:14"},
		{"testdir/", true, "0", "0", "00000000", "", "2011-08-18 12:11"},
		{"testemptydir/", true, "0", "0", "00000000", "", "2011-08-18 12:11"},
	}, Rar());
	// Both sets must first open without an error; their members are compared in the runs below,
	// each after a ClearEntries.
	for (const char* fixture : {"listing-volumes.txt", "listing-volumes-rar5.txt"}) {
		Rar()->ClearEntries();
		fStandIn.Script("unrar", "outfile " + Fixture(fixture));
		EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr)) << fixture;
	}
	// Each member once, with its whole size, the packed sizes of its pieces added up and the
	// checksum of its last piece.
	Rar()->ClearEntries();
	fStandIn.Script("unrar", "outfile " + Fixture("listing-volumes.txt"));
	Rar()->Open(&Rar()->fArchiveRef, nullptr);
	// Two members although the pieces stand in several tables: the pieces of one member are joined
	// into one entry. Size and packed size are equal here, so the RAR 5 set below is what tells
	// the two apart.
	ExpectEntries({
		{"vols/bigfile.txt", false, "205000", "205000", "509AD74C", "", "2016-05-24 11:42"},
		{"vols/smallfile.txt", false, "2050", "2050", "D08A1F86", "", "2016-05-24 11:42"},
	}, Rar());
	// A member running through four volumes of a solid RAR 5 set.
	Rar()->ClearEntries();
	fStandIn.Script("unrar", "outfile " + Fixture("listing-volumes-rar5.txt"));
	Rar()->Open(&Rar()->fArchiveRef, nullptr);
	std::vector<Expected> got = Entries(Rar());
	// Has to hold before got.back() is used, which is undefined on an empty vector.
	ASSERT_EQ(9u, got.size());
	EXPECT_EQ("elf-Linux-ARMv7-ls", got.back().path);
	EXPECT_EQ("90808", got.back().size);
	EXPECT_EQ("40916", got.back().packed);
	EXPECT_EQ("886F91EB", got.back().crc);
}

// Each case gives only the member rows; OneLineListing puts the table around them.
TEST_F(RarContractTest, OneLineRowsOfEveryForm)
{
	struct Case {
		const char* what;
		std::string rows;
		// A line that is no row belongs to the name before it. After "new" come "line" and an
		// empty line, which gives "new\nline\n"; the next row then starts the member "plain". A
		// ratio of "-->" marks a member that goes on in another volume, and what is there of it is
		// still listed.
		std::vector<Expected> entries;
	} cases[] = {
		{"DOS letters, hidden and read-only", "    ..A..HR        11        11 100%  2019-05-09 "
			"21:22  1D109F2E  ro_hidden.txt\n    ...D.H.         0         0   0%  2019-05-09 "
			"20:23  00000000  dir_hidden\n", {
			{"ro_hidden.txt", false, "11", "11", "1D109F2E", "", "2019-05-09 21:22"},
			{"dir_hidden/", true, "0", "0", "00000000", "", "2019-05-09 20:23"}}},
		{"no attributes at all", "                  5         5 100%  2024-03-05 14:07  "
			"11111111  plain\n", {
			{"plain", false, "5", "5", "11111111", "", "2024-03-05 14:07"}}},
		{"an encrypted DOS member", "*   ..A....         7        16 228%  2024-03-05 14:07  "
			"22222222  locked\n", {
			{"locked", false, "7", "16", "22222222", "", "2024-03-05 14:07"}}},
		{"no time", " -rw-rw-rw-      2048        58   2%  ?\?\?\?-?\?-?\? ?\?:?\?  C5B7E6A2  "
			"stest1.txt\n", {
			{"stest1.txt", false, "2048", "58", "C5B7E6A2", "", ""}}},
		{"a size wider than its column", " -rw-r--r-- 5000000000   4000000  0%  2024-03-05 14:07"
			"  33333333  huge\n", {
			{"huge", false, "5000000000", "4000000", "33333333", "", "2024-03-05 14:07"}}},
		{"a name with line ends", " -rw-r--r--         2         2 100%  2024-03-05 14:07  "
			"46EA081F  new\nline\n\n -rw-r--r--         2         2 100%  2024-03-05 14:07  "
			"5FF1395E  plain\n", {
			{"new\nline\n", false, "2", "2", "46EA081F", "", "2024-03-05 14:07"},
			{"plain", false, "2", "2", "5FF1395E", "", "2024-03-05 14:07"}}},
		{"the rest of a split member missing", " -rw-r--r--       100        40  -->  2024-03-05 "
			"14:07  44444444  cut\n", {
			{"cut", false, "100", "40", "44444444", "", "2024-03-05 14:07"}}},
	};
	for (const Case& c : cases) {
		Rar()->ClearEntries();
		WriteFile(fDir / "listing", OneLineListing(c.rows));
		fStandIn.Script("unrar", "outfile " + fDir / "listing");
		EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr)) << c.what;
		// ExpectEntries reports lines of its own, so the trace adds which case was running.
		SCOPED_TRACE(c.what);
		ExpectEntries(c.entries, Rar());
		// Picks out the case without a time: an unreadable date must leave the time value at 0
		// instead of some made-up moment.
		if (c.entries.size() == 1 && c.entries[0].date.empty()) {
			EXPECT_EQ(0, static_cast<ArchiveEntry*>(Rar()->fEntriesList.ItemAt(0))->fDateTime);
		}
	}
	// The encrypted member is in the third of seven cases, so the flag must have outlasted four
	// more listings and their ClearEntries calls.
	EXPECT_TRUE(Rar()->fPasswordRequired);
}

// The same add-on is asked about the same columns after two listings and answers differently, so
// the answer follows from what was listed, not from the tool's name.
TEST_F(RarContractTest, TheMethodColumnIsHiddenWhereUnrarLeavesItEmpty)
{
	// The list holds bare pointers to string literals. The cast only satisfies AddItem; nothing
	// may write through them or free them.
	BList columns;
	const char* names[] = {"Name", "Size", "Packed", "Ratio", "Path", "Date", "Method", "CRC"};
	for (const char* name : names)
		columns.AddItem(const_cast<char*>(name));
	fStandIn.Script("unrar", "outfile " + Fixture("listing-one-line.txt"));
	Rar()->Open(&Rar()->fArchiveRef, nullptr);
	BList hidden = Rar()->HiddenColumns(&columns);
	ASSERT_EQ(1, hidden.CountItems());
	EXPECT_STREQ("Method", static_cast<const char*>(hidden.ItemAt(0)));
	// The older listing fills it.
	Rar()->ClearEntries();
	fStandIn.Script("unrar", "outfile " + Fixture("listing-two-line.txt"));
	Rar()->Open(&Rar()->fArchiveRef, nullptr);
	EXPECT_EQ(0, Rar()->HiddenColumns(&columns).CountItems());
}

// Follows which file is handed to unrar when a volume is named, and when "-v" is added so that it
// goes through the whole set.
TEST_F(RarContractTest, AnyVolumeOpensTheSetFromItsFirst)
{
	// The files have to exist, since the first volume is used only if it is there, as the missing
	// gone.part1.rar below shows. In the older naming old.rar comes first, followed by old.r00 and
	// old.r01.
	for (const char* leaf : {"set.part01.rar", "set.part02.rar", "set.part03.rar", "old.rar",
			"old.r00", "old.r01", "plain.rar"})
		WriteFile(fDir / leaf, "Rar!\x1a\x07\x01");
	struct Case {
		const char* named;
		const char* listed;
		// True adds "-v" to the arguments. It is expected for the first volume too, but not for
		// plain.rar, which has no companions.
		bool allVolumes;
	} cases[] = {
		{"set.part02.rar", "set.part01.rar", true},
		{"set.part03.rar", "set.part01.rar", true},
		{"set.part01.rar", "set.part01.rar", true},
		{"old.r01", "old.rar", true},
		{"old.rar", "old.rar", true},
		{"plain.rar", "plain.rar", false},
	};
	for (const Case& c : cases) {
		PointAt(fDir / c.named);
		fStandIn.Script("unrar", "");
		EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr)) << c.named;
		Args expected = {"v", "-c-"};
		if (c.allVolumes)
			expected.push_back("-v");
		expected.push_back(fDir / c.listed);
		EXPECT_EQ(expected, LastArgs()) << c.named;
		// Only the listing is sent to the first volume: for old.r01 unrar gets old.rar, while
		// fArchivePath stays at old.r01.
		EXPECT_STREQ((fDir / c.named).c_str(), Rar()->fArchivePath.Path()) << "as named";
	}
	// A volume its name does not tell is listed again, every volume.
	PointAt(fDir / "plain.rar");
	fStandIn.Script("unrar", "outfile " + Fixture("listing-volumes.txt"));
	size_t before = fStandIn.Calls().size();
	Rar()->ClearEntries();
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	// Two runs for one Open: the first listing reveals that the file is a volume, the second asks
	// again with "-v".
	ASSERT_EQ(before + 2, fStandIn.Calls().size());
	EXPECT_EQ((Args{"v", "-c-", "-v", fDir / "plain.rar"}), LastArgs());
	EXPECT_EQ(2, Rar()->fEntriesList.CountItems()) << "the first run's entries are gone";

	// The first volume missing: the named one is listed, and the missing one named.
	WriteFile(fDir / "gone.part2.rar", "Rar!\x1a\x07\x01");
	PointAt(fDir / "gone.part2.rar");
	// The "<--" in the ratio column marks a piece whose beginning lies in an earlier volume.
	WriteFile(fDir / "listing", OneLineListing(" -rw-r--r--       100        60  <--  "
		"2024-03-05 14:07  44444444  split\n", "RAR 5, volume 2"));
	fStandIn.Script("unrar", "outfile " + fDir / "listing");
	Rar()->ClearEntries();
	// Error text from the earlier runs would otherwise be searched as well.
	Rar()->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	EXPECT_EQ((Args{"v", "-c-", "-v", fDir / "gone.part2.rar"}), LastArgs());
	EXPECT_NE(std::string::npos, std::string(Rar()->ErrorText()).find(fDir / "gone.part1.rar"))
		<< Rar()->ErrorText();
	// The status is an error, yet the piece that could be read stays in the list.
	EXPECT_EQ(1, Rar()->fEntriesList.CountItems());
}

TEST_F(RarContractTest, ARowWithoutANameIsNoPartOfTheNameBefore)
{
	// unrar 6.21 on the first piece of a file cut in two (no volume of a set): the bytes after
	// the member make a header it cannot read, shown as a row without a name.
	const std::string kTest = " -rw-r--r--        20        20 100%  2011-06-26 14:53  BEC8A242  "
		"test.txt\n";
	// The row ends right after the two blanks that come before a name. What follows decides its
	// meaning: before another row or the table's end it has no name, before a line like "rest" the
	// name is "\nrest".
	const std::string kNameless = "          ?         0         0   0%  1979-11-30 00:00  "
		"00000000  \n";
	const std::string kAfter = " -rw-r--r--         2         2 100%  2024-03-05 14:07  "
		"5FF1395E  after\n";
	struct Case {
		const char* what;
		std::string rows;
		std::vector<std::string> paths;
		// Whether the error text must count a header without a name. In the third case the same
		// row does get a name, so nothing was left out.
		bool nameLeftOut;
	} cases[] = {
		{"a nameless row last", kTest + kNameless, {"test.txt"}, true},
		{"a nameless row between", kTest + kNameless + kAfter, {"test.txt", "after"}, true},
		// A name that begins with a line end goes on over the next line.
		{"a name beginning with a line end", kTest + kNameless + "rest\n",
			{"test.txt", "\nrest"}, false},
	};
	for (const Case& c : cases) {
		Rar()->ClearEntries();
		Rar()->ClearErrorText();
		WriteFile(fDir / "listing", OneLineListing(c.rows, "RAR 4"));
		// The script prints the listing, then two complaints on standard error, then leaves with
		// 3. The entries have to survive that failure.
		fStandIn.Script("unrar", "outfile " + fDir / "listing" + "\n"
			+ "errraw \\n - the file header is corrupt\\nUnexpected end of archive\\n\nexit 3");
		EXPECT_EQ(RESULT_ERRORS_FOUND, Rar()->Open(&Rar()->fArchiveRef, nullptr)) << c.what;
		std::vector<std::string> paths;
		for (const auto& entry : EntryNames(Rar()))
			paths.push_back(entry.first);
		EXPECT_EQ(c.paths, paths) << c.what;
		EXPECT_NE(nullptr, strstr(Rar()->ErrorText(), "Unexpected end of archive")) << c.what;
		EXPECT_EQ(c.nameLeftOut, strstr(Rar()->ErrorText(), "1 member header names no file")
			!= nullptr) << c.what << ": " << Rar()->ErrorText();
	}
}
