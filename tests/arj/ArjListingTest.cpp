// The class as a whole and the listing, against the stand-in.
#include "ArjTestSupport.h"

#include "ArchiverCodes.h"

#include <Menu.h>
#include <MenuItem.h>

namespace {

// arj's output before the first member, up to its dashed rule. The positions matter: the cases of
// failing opens pick kHeader[0], kHeader[2] and kHeader[3] by index to build shorter outputs, so a
// line inserted here changes those too.
const std::vector<std::string> kHeader = {
	"ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.",
	"",
	"Processing archive: /x/my archive.arj",
	"Archive created: 2026-12-22 03:57:09, modified: 2026-12-22 03:57:09",
	"Sequence/Pathname/Comment/Chapters",
	"Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS",
	"------------ ---------- ---------- ----- ----------------- -------------- -----",
};
const char* const kFooter = "------------ ---------- ---------- -----";

// Wraps member lines into a complete listing. The totals line says 2 files however many members
// are given, and the tests pass none, one, two or seven, so an entry count taken from the totals
// would fail.
std::vector<std::string> Listing(const std::vector<std::string>& members)
{
	std::vector<std::string> lines = kHeader;
	lines.insert(lines.end(), members.begin(), members.end());
	lines.push_back(kFooter);
	lines.push_back("     2 files         12         12 1.000 ");
	return lines;
}

struct Listed {
	std::string path;
	bool folder;
	std::string size;
	std::string packed;
	time_t time;
};

// Copies the archiver's untyped entry list, in order, into values that compare easily. Along the
// way it checks that method and CRC show a dash; these are EXPECT checks, so a wrong one does not
// cut the list short.
std::vector<Listed> Entries(Archiver* archiver)
{
	std::vector<Listed> listed;
	for (int32 i = 0; i < archiver->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(i));
		listed.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr, entry->fPackedStr,
			entry->fDateTime});
		EXPECT_STREQ("-", entry->fMethodStr);
		EXPECT_STREQ("-", entry->fCRCStr);
	}
	return listed;
}

const char* const kDta = "                                   DTA   26-12-22 03:57:09";
const char* const kDtc = "                                   DTC   26-12-22 03:57:09";

}	// namespace

TEST_F(ArjContractTest, ConstructionAndCapabilities)
{
	EXPECT_EQ(RESULT_DONE, Arj()->fError);
	EXPECT_STREQ("arj", Arj()->ArchiveType());
	EXPECT_STREQ(".arj", Arj()->ArchiveExtension());
	ASSERT_EQ(3, Arj()->fMimeTypeList.CountItems());
	EXPECT_STREQ("application/x-arj-compressed", (char*)Arj()->fMimeTypeList.ItemAt(0));
	EXPECT_FALSE(Arj()->SupportsFolderEntity());
	EXPECT_FALSE(Arj()->CanPartiallyOpen());
	EXPECT_FALSE(Arj()->CanAddEmptyFolders());
	EXPECT_FALSE(Arj()->SupportsComment());
	EXPECT_FALSE(Arj()->SupportsPassword());

	// Just the addresses count: nine distinct pointers stand for the host's columns, so
	// HiddenColumns can be checked by identity without building real ones.
	int columns[9];
	BList all;
	for (int& column : columns)
		all.AddItem(&column);
	BList hidden = Arj()->HiddenColumns(&all);
	ASSERT_EQ(3, hidden.CountItems());
	EXPECT_EQ(&columns[6], hidden.ItemAt(0));
	EXPECT_EQ(9, all.CountItems()) << "the given list stays as it was";
}

TEST_F(ArjContractTest, MissingToolIsReported)
{
	// The tool is looked up while the add-on is constructed, so PATH has to change before the
	// second add-on is loaded. The check is an EXPECT, not an ASSERT, so the test always goes on
	// to the line that sets PATH again.
	setenv("PATH", (fDir / "nothing").c_str(), 1);
	LoadedAddon without("fmt_arj");
	EXPECT_EQ(RESULT_BINARY_MISSING, without->fError);
	setenv("PATH", (fStandIn.BinDir() + ":/usr/bin:/bin").c_str(), 1);
}

TEST_F(ArjContractTest, MenuDefaultsAndLabels)
{
	BMenu* menu = Arj()->fSettingsMenu;
	ASSERT_NE(nullptr, menu);
	ASSERT_EQ(3, menu->CountItems());
	EXPECT_STREQ("Compression Level", menu->ItemAt(0)->Label());
	EXPECT_STREQ("While Adding", menu->ItemAt(1)->Label());
	EXPECT_STREQ("While Extracting", menu->ItemAt(2)->Label());
	BMenu* levels = menu->ItemAt(0)->Submenu();
	ASSERT_NE(nullptr, levels);
	Args labels;
	for (int32 i = 0; i < levels->CountItems(); i++)
		labels.push_back(levels->ItemAt(i)->Label());
	// Menu order goes from no compression to the best, while arj's digits run downwards from 4 to
	// 1; hence 0, 4, 3, 2, 1.
	EXPECT_EQ((Args{"0 (None)", "4 (Fastest)", "3", "2", "1 (Best, Default)"}), labels);
	// FindItem searches submenus too and gives null for an unknown label, so the labels here must
	// match the menu's exactly.
	EXPECT_TRUE(menu->FindItem("1 (Best, Default)")->IsMarked());
	EXPECT_TRUE(menu->FindItem("Recurse into folders")->IsMarked());
	EXPECT_FALSE(menu->FindItem("Update files (new and newer)")->IsMarked());
	EXPECT_FALSE(menu->FindItem("Freshen existing files")->IsMarked());
	EXPECT_TRUE(menu->FindItem("Enable multiple volumes")->IsMarked());
	EXPECT_EQ(MSG_MENU_ITEM, menu->FindItem("Freshen existing files")->Message()->what);
}

TEST_F(ArjContractTest, OpenRunsTheVerboseListing)
{
	fStandIn.Script(PrintLines(Listing({})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	EXPECT_EQ((Args{"v", Archive()}), LastArgs());
	EXPECT_EQ(fStandIn.ToolPath("arj"), fStandIn.LastCall().args[0]);
	EXPECT_EQ(0, Arj()->fEntriesList.CountItems());

	// arj would add ".arj" to a name without an extension, and drop a final ".".
	for (std::string leaf : {"notes", "odd."}) {
		WriteFile(fDir / leaf, "`\xea");
		ref = RefFor(fDir / leaf);
		EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
		// One dot is appended in both cases: notes goes out as "notes." and odd. as "odd..", so
		// the dot arj drops is the added one and the name on disk is still the one meant.
		EXPECT_EQ((Args{"v", fDir / (leaf + std::string("."))}), LastArgs());
	}
}

TEST_F(ArjContractTest, BothListingFormsGiveEveryMember)
{
	const char* data = " 11 UNIX              6          4 0.667 26-12-22 03:57:09 -rw-r--r-- ---   0  ";
	struct Case {
		const char* what;
		std::vector<std::string> members;
	} cases[] = {
		{"four lines a member", {"001) plain.txt", data, kDta, kDtc, "002) dir/a b.txt", data,
			kDta, kDtc}},
		{"two lines a member", {"001) plain.txt", data, "002) dir/a b.txt", data}},
		{"mixed", {"001) plain.txt", data, "002) dir/a b.txt", data, kDta, kDtc}},
	};
	// All cases describe the same two members and must give equal entries. The mixed one shows
	// that the form can change within a listing: a reader that settles on a line count at the
	// first member would go wrong at the second.
	for (const Case& c : cases) {
		Arj()->ClearEntries();
		fStandIn.Script(PrintLines(Listing(c.members)));
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr)) << c.what;
		std::vector<Listed> listed = Entries(Arj());
		ASSERT_EQ(2u, listed.size()) << c.what;
		EXPECT_EQ("plain.txt", listed[0].path);
		EXPECT_EQ("dir/a b.txt", listed[1].path);
		EXPECT_EQ("6", listed[1].size);
		EXPECT_EQ("4", listed[1].packed);
		EXPECT_EQ(LocalTime(2026, 12, 22, 3, 57), listed[1].time) << "seconds are not used";
	}
}

TEST_F(ArjContractTest, NamesDatesHostsAndFolders)
{
	fStandIn.Script(PrintLines(Listing({
		// One blank after the label is arj's; a second one begins the name.
		"001)  lead.txt",
		" 11 UNIX              6          6 1.000 08-01-02 10:20:30 -rw-r--r-- ---   0  ",
		"002) name -------- with dashes",
		" 11 UNIX              7          7 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"003) atari file",
		" 6 ATARI ST          8          5 0.625 26-12-22 03:57:09 ---W--- ---   0  ",
		"004) atarix file",
		" 6 ATARIX            9          5 0.555 26-12-22 03:57:09 ---W--- ---   0  ",
		"005) dosdir",
		" 6 MS-DOS            0          0 0.000 26-12-22 03:57:09 ---D-- ---   0  ",
		"006) unixdir",
		" 11 UNIX              0          0 0.000 26-12-22 03:57:09 drwxr-xr-x ---   0  ",
		"1000) beyond a thousand",
		" 11 UNIX              1          1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"   a line that is neither",
	})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	std::vector<Listed> listed = Entries(Arj());
	ASSERT_EQ(7u, listed.size());
	EXPECT_EQ(" lead.txt", listed[0].path);
	// Dates are year, month and day with two digits each: 08-01-02 is 2 January 2008.
	EXPECT_EQ(LocalTime(2008, 1, 2, 10, 20), listed[0].time);
	EXPECT_EQ("name -------- with dashes", listed[1].path);
	// Split at blanks, a UNIX line reads 11, UNIX, size, packed, but this one reads 6, ATARI, ST,
	// 8, 5, so the size moves to the fourth field. The next member guards against matching just
	// the beginning ATARI: shifted likewise, its size would come out as 5 instead of 9.
	EXPECT_EQ("8", listed[2].size) << "a two-word host shifts the fields";
	EXPECT_EQ("5", listed[2].packed);
	EXPECT_EQ("9", listed[3].size) << "ATARIX is a one-word host";
	// The folder mark depends on the form of the attributes: the D inside ---D-- for the MS-DOS
	// member, the leading d of drwxr-xr-x for the UNIX one.
	EXPECT_EQ((std::vector<bool>{false, false, false, false, true, true, false}),
		(std::vector<bool>{listed[0].folder, listed[1].folder, listed[2].folder,
			listed[3].folder, listed[4].folder, listed[5].folder, listed[6].folder}));
	EXPECT_EQ("dosdir/", listed[4].path);
	EXPECT_EQ("unixdir/", listed[5].path);
	// Sequence numbers can outgrow three digits, so the name starts after the bracket and one
	// blank, not at a fixed column.
	EXPECT_EQ("beyond a thousand", listed[6].path);
}

TEST_F(ArjContractTest, OpenFailuresComeFromStandardOutputAndTheExitStatus)
{
	// PrintLines takes the exit status second. A complaint in the output, a failing status or text
	// on the error stream each make Open fail. The exception is narrow: status 1 with 0 file(s)
	// and the error count is an empty archive and succeeds, but a further complaint such as Can't
	// read file makes it fail again. In the last row the words stand in a label line and are a
	// name.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		const char* text;	// expected in ErrorText
	} cases[] = {
		{"not found", PrintLines({kHeader[0], "", "Can't find /x/my archive.arj", "",
			"Found     1 error(s)!"}, 6), RESULT_ERRORS_FOUND, "Can't find"},
		{"not an archive", PrintLines({kHeader[0], "", "Processing archive: j.arj",
			"j.arj is not an ARJ archive", "", "Found     1 error(s)!"}, 9),
			RESULT_ERRORS_FOUND, "is not an ARJ archive"},
		{"header damage", PrintLines({kHeader[0], "", "Processing archive: j.arj", "",
			"Header CRC error!"}, 3), RESULT_ERRORS_FOUND, "Header CRC error!"},
		{"exit status alone", PrintLines(Listing({}), 2), RESULT_ERRORS_FOUND,
			"exit status 2"},
		{"error stream", "err something\n", RESULT_ERRORS_FOUND, "something"},
		// What arj says of an archive without members.
		{"empty archive", PrintLines({kHeader[0], "", kHeader[2], kHeader[3], "     0 file(s)",
			"", "Found     1 error(s)!"}, 1), RESULT_DONE, ""},
		{"empty, with another complaint", PrintLines({"     0 file(s)", "Can't read file",
			"Found     1 error(s)!"}, 1), RESULT_ERRORS_FOUND, "Can't read"},
		{"member named like a complaint", PrintLines(Listing({"001) Can't find me",
			" 11 UNIX              1          1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  "})),
			RESULT_DONE, ""},
	};
	for (const Case& c : cases) {
		Arj()->ClearErrorText();
		fStandIn.Script(c.script);
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(c.expected, Arj()->Open(&ref, nullptr)) << c.what;
		// An empty text is found at position 0 of any string, so the rows that expect RESULT_DONE
		// check the status alone.
		EXPECT_NE(std::string::npos, std::string(Arj()->ErrorText()).find(c.text))
			<< c.what << ": " << Arj()->ErrorText();
	}
}

TEST_F(ArjContractTest, LongNamesAreReadWhole)
{
	std::string longName = std::string(3000, 'n') + ".txt";
	fStandIn.Script(PrintLines(Listing({"001) " + longName,
		" 11 UNIX              1          1 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  ",
		"002) after", " 11 UNIX              2          2 1.000 26-12-22 03:57:09 -rw-r--r-- ---   0  "})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	std::vector<Listed> listed = Entries(Arj());
	ASSERT_EQ(2u, listed.size());
	EXPECT_EQ(longName, listed[0].path);
	EXPECT_EQ("2", listed[1].size);
}
