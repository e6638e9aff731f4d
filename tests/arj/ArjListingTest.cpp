// The class as a whole and the listing, against the stand-in.
#include "ArjTestSupport.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

namespace {

// Tests rely on the positions: 0 is the banner, 2 names the archive, 3 holds its dates, and the
// last line is the rule after which the members begin.
const std::vector<std::string> kHeader = {
	"ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.",
	"",
	"Processing archive: /x/my archive.arj",
	"Archive created: 2026-12-22 03:57:09, modified: 2026-12-22 03:57:09",
	"Sequence/Pathname/Comment/Chapters",
	"Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS",
	"------------ ---------- ---------- ----- ----------------- -------------- -----",
};
// The rule that closes the members. It has fewer columns than the one in kHeader.
const char* const kFooter = "------------ ---------- ---------- -----";

// Puts the given member lines between header and footer. The closing count says 2 files whatever
// was passed, so a test with seven members also shows that the add-on does not rely on that
// number.
std::vector<std::string> Listing(const std::vector<std::string>& members)
{
	std::vector<std::string> lines = kHeader;
	lines.insert(lines.end(), members.begin(), members.end());
	lines.push_back(kFooter);
	lines.push_back("     2 files         12         12 1.000 ");
	return lines;
}

// A copy of the fields a test compares, which stays valid after the add-on's entries are cleared.
struct Listed {
	std::string path;
	bool folder;
	std::string size;
	std::string packed;
	time_t time;
};

std::vector<Listed> Entries(Archiver* archiver)
{
	std::vector<Listed> listed;
	for (int32 i = 0; i < archiver->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(i));
		listed.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr, entry->fPackedStr,
			entry->fDateTime});
		// The listing gives neither a method nor a checksum, so a dash is expected for both in
		// whatever entry a test reads.
		EXPECT_STREQ("-", entry->fMethodStr);
		EXPECT_STREQ("-", entry->fCRCStr);
	}
	return listed;
}

// The two extra date lines that the longer listing form prints below a member. They must be
// skipped without starting a member or adding to a name.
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
	// arj reads a password it prompts for ("-g?") from standard input.
	EXPECT_TRUE(Arj()->SupportsPassword());

	// Nothing but the addresses matters: a BList holds pointers, so nine ints can pose as columns
	// and show which of them were picked.
	int columns[9];
	BList all;
	for (int& column : columns)
		all.AddItem(&column);
	// The result is a list of its own with three of the nine pointers, the first being the one at
	// index 6.
	BList hidden = Arj()->HiddenColumns(&all);
	ASSERT_EQ(3, hidden.CountItems());
	EXPECT_EQ(&columns[6], hidden.ItemAt(0));
	EXPECT_EQ(9, all.CountItems()) << "the given list stays as it was";
}

TEST_F(ArjContractTest, MissingToolIsReported)
{
	// The tool is looked for when an add-on is loaded, so PATH has to change before the second
	// instance is made. The fixture's own add-on is already loaded and keeps its tool.
	setenv("PATH", (fDir / "nothing").c_str(), 1);
	LoadedAddon without("fmt_arj");
	EXPECT_EQ(RESULT_BINARY_MISSING, without->fError);
	// PATH belongs to the whole process. The scripted tool's folder goes first again, so that it
	// is found before an installed arj.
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
	// The order is part of the check: after 0, the levels run from fastest to best, so their
	// numbers fall from 4 to 1.
	EXPECT_EQ((Args{"0 (None)", "4 (Fastest)", "3", "2", "1 (Best, Default)"}), labels);
	EXPECT_TRUE(menu->FindItem("1 (Best, Default)")->IsMarked());
	EXPECT_TRUE(menu->FindItem("Recurse into folders")->IsMarked());
	EXPECT_FALSE(menu->FindItem("Update files (new and newer)")->IsMarked());
	EXPECT_FALSE(menu->FindItem("Freshen existing files")->IsMarked());
	EXPECT_TRUE(menu->FindItem("Enable multiple volumes")->IsMarked());
	// The items carry the message that tells a receiver that a menu setting was chosen.
	EXPECT_EQ(MSG_MENU_ITEM, menu->FindItem("Freshen existing files")->Message()->what);
}

TEST_F(ArjContractTest, OpenRunsTheVerboseListing)
{
	fStandIn.Script(PrintLines(Listing({})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	// Volumes are marked by default, yet no "-v" appears, since there is no other volume beside
	// this archive.
	EXPECT_EQ((Args{"v", Archive()}), LastArgs());
	// The first recorded argument is the tool's own path, which LastArgs leaves out.
	EXPECT_EQ(fStandIn.ToolPath("arj"), fStandIn.LastCall().args[0]);
	EXPECT_EQ(0, Arj()->fEntriesList.CountItems());

	// arj would add ".arj" to a name without an extension, and drop a final ".".
	for (std::string leaf : {"notes", "odd."}) {
		WriteFile(fDir / leaf, "`\xea");
		ref = RefFor(fDir / leaf);
		EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
		// One dot is added in both cases: "notes" is passed as "notes." and "odd." as "odd..", so
		// that arj ends up with the real file name once it has dropped the last dot.
		EXPECT_EQ((Args{"v", fDir / (leaf + std::string("."))}), LastArgs());
	}
}

// Names are passed to arj to spare it the full listing, but its matching is too wide, so the
// result is filtered again by exact name. Requests that cannot be put to arj as plain names fall
// back to the whole listing, and then nothing is filtered out.
TEST_F(ArjContractTest, ARequestListsItsMembersAlone)
{
	const char* data = " 11 UNIX              6          4 0.667 26-12-22 03:57:09 -rw-r--r-- ---   0  ";
	// What arj's matching may list beside the names: a pattern's other matches, another case.
	fStandIn.Script(PrintLines(Listing({"001) b.txt", data, "002) B.TXT", data,
		"003) dir/st*r", data, "004) dir/stXr", data, "005) -x", data})));
	std::vector<std::string> every = {"b.txt", "B.TXT", "dir/st*r", "dir/stXr", "-x"};
	// arj matches each member against each name: many names cost it more than the whole.
	Args many(200, "b.txt");
	// This makes 201 names. Just two of them differ, so the limit is applied before duplicates are
	// dropped; 200 copies of "b.txt" still go through and shrink to a single argument.
	many.push_back("-x");
	struct Case {
		const char* what;
		Args request;
		Args args;
		// In the archive's order, not the request's: "dir/st*r" is asked for first but listed
		// after "b.txt". "B.TXT" and "dir/stXr" are left out as inexact matches.
		std::vector<std::string> listed;
	} cases[] = {
		{"names", {"dir/st*r", "-x", "b.txt", "-x"},
			{"v", "-p", Archive(), "--", "dir/st\\*r", "-x", "b.txt"},
			{"b.txt", "dir/st*r", "-x"}},
		{"a folder beginning with !", {"b.txt", "!top/in"}, {"v", Archive()}, every},
		{"a name ending in /", {"dir/"}, {"v", Archive()}, every},
		{"an empty name", {""}, {"v", Archive()}, every},
		{"no names", {}, {"v", Archive()}, every},
		{"200 names", Args(200, "b.txt"), {"v", "-p", Archive(), "--", "b.txt"}, {"b.txt"}},
		{"more than 200 names", many, {"v", Archive()}, every},
	};
	for (const Case& c : cases) {
		// The rows share one add-on, and entries from the row before would be counted with the new
		// ones.
		Arj()->ClearEntries();
		BMessage request = PathsMessage(c.request);
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, &request)) << c.what;
		EXPECT_EQ(c.args, LastArgs()) << c.what;
		std::vector<std::string> listed;
		for (const Listed& entry : Entries(Arj()))
			listed.push_back(entry.path);
		EXPECT_EQ(c.listed, listed) << c.what;
	}
}

// A member takes two or four lines depending on the form, and one listing may mix them. The parser
// therefore cannot step by a fixed number of lines and has to recognise what a line is.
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
		// 03:57:09 is expected as 03:57, so two entries differing only in seconds get the same
		// time.
		EXPECT_EQ(LocalTime(2026, 12, 22, 3, 57), listed[1].time) << "seconds are not used";
	}
}

TEST_F(ArjContractTest, NamesDatesHostsAndFolders)
{
	// "ATARI ST" is one host name of two words, so the sizes stand one field further on; "ATARIX"
	// begins alike but must not cause that shift. Dashes inside a name do not end the table, and a
	// label may have more than three digits.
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
	// The line that is neither label nor data adds no entry, leaving the seven members.
	ASSERT_EQ(7u, listed.size());
	EXPECT_EQ(" lead.txt", listed[0].path);
	// Dates are read as year, month, day with a two-digit year: 08-01-02 is 2 January 2008.
	EXPECT_EQ(LocalTime(2008, 1, 2, 10, 20), listed[0].time);
	EXPECT_EQ("name -------- with dashes", listed[1].path);
	EXPECT_EQ("8", listed[2].size) << "a two-word host shifts the fields";
	EXPECT_EQ("5", listed[2].packed);
	EXPECT_EQ("9", listed[3].size) << "ATARIX is a one-word host";
	// A folder shows by the D in the DOS attributes or the leading d in the Unix ones. Its path
	// then gets a slash at the end, as the next checks expect.
	EXPECT_EQ((std::vector<bool>{false, false, false, false, true, true, false}),
		(std::vector<bool>{listed[0].folder, listed[1].folder, listed[2].folder,
			listed[3].folder, listed[4].folder, listed[5].folder, listed[6].folder}));
	EXPECT_EQ("dosdir/", listed[4].path);
	EXPECT_EQ("unixdir/", listed[5].path);
	EXPECT_EQ("beyond a thousand", listed[6].path);
}

// Complaints arrive among ordinary output, so the add-on has to tell them from member names and
// combine them with the exit status. An archive without members ends with status 1 and an error
// count, but is sound as long as nothing else is reported.
TEST_F(ArjContractTest, OpenFailuresComeFromStandardOutputAndTheExitStatus)
{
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
		// Text from the row before could otherwise satisfy the search below.
		Arj()->ClearErrorText();
		fStandIn.Script(c.script);
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(c.expected, Arj()->Open(&ref, nullptr)) << c.what;
		// An empty expected text is found at position 0 of whatever there is, so the rows that
		// succeed check the status alone.
		EXPECT_NE(std::string::npos, std::string(Arj()->ErrorText()).find(c.text))
			<< c.what << ": " << Arj()->ErrorText();
	}
}

TEST_F(ArjContractTest, LongNamesAreReadWhole)
{
	// The name has 3004 characters. If it were read in pieces, its tail would look like a line of
	// its own, and either this path or the member after it would come out wrong.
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

// "arj v" of tests/fixtures/arj/arj32-folders.arj, as arj 3.10 prints it: members stored on
// Windows have a blank attribute field, folders and the empty file alike.
TEST_F(ArjContractTest, FoldersStoredOnWindowsAreFolders)
{
	// "Empty" and "zero.txt" have identical data lines: no size, the same date, a blank attribute
	// field. Nothing in this listing tells the folder from the file, which is why a second one is
	// needed.
	const std::vector<std::string> listing = {
		"ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.", "",
		"Processing archive: arj32-folders.arj",
		"Archive created: 2004-05-06 07:08:10, modified: 2004-05-06 07:08:10",
		"Sequence/Pathname/Comment/Chapters",
		"Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS",
		"------------ ---------- ---------- ----- ----------------- -------------- -----",
		"001) Docs/readme.txt",
		" 11 WIN32             8          8 1.000 04-05-06 07:08:10                 +0  ",
		"                                   DTA   04-05-06 07:08:10",
		"                                   DTC   04-05-06 07:08:10",
		"002) Docs/Sub",
		" 11 WIN32             0          0 0.000 04-05-06 07:08:10                 +0  ",
		"                                   DTA   04-05-06 07:08:10",
		"                                   DTC   04-05-06 07:08:10",
		"003) Docs",
		" 11 WIN32             0          0 0.000 04-05-06 07:08:10                  0  ",
		"                                   DTA   04-05-06 07:08:10",
		"                                   DTC   04-05-06 07:08:10",
		"004) Empty",
		" 11 WIN32             0          0 0.000 04-05-06 07:08:10                  0  ",
		"                                   DTA   04-05-06 07:08:10",
		"                                   DTC   04-05-06 07:08:10",
		"005) zero.txt",
		" 11 WIN32             0          0 0.000 04-05-06 07:08:10                  0  ",
		"                                   DTA   04-05-06 07:08:10",
		"                                   DTC   04-05-06 07:08:10",
		"------------ ---------- ---------- -----",
		"     5 files          8          8 1.000  with      5 longnames",
	};
	// "arj v -hbdu" lists the folders alone.
	std::vector<std::string> kept;
	for (size_t i = 0; i < listing.size(); i++) {
		// Skips a file's four lines: from label 001) at index 7, adding 3 gives 10, and the loop's
		// own step goes on to 002) at 11.
		if (listing[i] == "001) Docs/readme.txt" || listing[i] == "005) zero.txt")
			i += 3;
		else
			kept.push_back(listing[i]);
	}
	// The first run prints the whole listing and empties its file, so that the second prints
	// the folders alone.
	auto joined = [](const std::vector<std::string>& lines) {
		std::string text;
		for (const std::string& line : lines)
			text += line + "\n";
		return text;
	};
	WriteFile(fDir / "full.txt", joined(listing));
	WriteFile(fDir / "folders.txt", joined(kept));
	// A run with "-hbdu" prints the folders. One without it prints the full listing and then
	// empties that file, so repeating the plain listing would yield nothing.
	std::string scripted = "ifarg -hbdu outfile " + (fDir / "folders.txt") + "\noutfile "
		+ (fDir / "full.txt") + "\nwrite " + (fDir / "full.txt") + "\n";
	fStandIn.Script(scripted);
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr)) << Arj()->ErrorText();
	std::vector<Listed> listed = Entries(Arj());
	ASSERT_EQ(5u, listed.size());
	std::vector<std::pair<std::string, bool>> got;
	for (const Listed& entry : listed)
		got.push_back({entry.path, entry.folder});
	// The order is that of the full listing; the second one merely decides which entries become
	// folders and get a slash.
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"Docs/readme.txt", false},
		{"Docs/Sub/", true}, {"Docs/", true}, {"Empty/", true}, {"zero.txt", false}}), got);
	EXPECT_EQ("8", listed[0].size);
	EXPECT_EQ(LocalTime(2004, 5, 6, 7, 8), listed[0].time);
	EXPECT_EQ((Args{"v", "-hbdu", Archive()}), LastArgs());
	// The last column reads 0 or +0 here, and neither may be taken for a sign of encryption.
	EXPECT_FALSE(Arj()->PasswordRequired());
}

TEST_F(ArjContractTest, EncryptedMembersAskForAPassword)
{
	// The secret member's row ends in 11 where the plain one's ends in 0.
	fStandIn.Script(PrintLines(Listing({"001) secret.txt",
		" 11 UNIX              3         11 3.667 27-01-04 15:29:16 -rw-r--r-- ---   11 ",
		"002) plain.txt",
		" 11 UNIX              3          3 1.000 27-01-04 15:29:16 -rw-r--r-- ---   0  "})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	EXPECT_EQ(2, Arj()->fEntriesList.CountItems());
	// One encrypted member is enough, even with a plain one listed after it.
	EXPECT_TRUE(Arj()->PasswordRequired());
	EXPECT_EQ((Args{"v", Archive()}), LastArgs()) << "no second listing for Unix members";
}

TEST_F(ArjContractTest, MembersSplitAcrossVolumesAreListedOnce)
{
	// The mark at the end of the row tells the part: ">" goes on in the next volume, "*" is a
	// middle part and "<" the last one.
	std::vector<std::string> lines = Listing({"001) small",
		" 11 UNIX              6          6 1.000 27-01-04 15:36:59 -rw-r--r-- ---   0  ",
		"002) huge",
		" 11 UNIX          49212      49212 1.000 27-01-04 15:36:59 -rw-r--r-- ---   0 >"});
	for (const char* part : {"49281      49281 1.000 27-01-04 15:36:59 -rw-r--r-- ---   0 *",
			" 2226       2226 1.000 27-01-04 15:36:59 -rw-r--r-- ---   0 <"}) {
		// Each volume prints its own header and starts again at 001), so the sequence number
		// cannot identify a member.
		std::vector<std::string> next = kHeader;
		next[2] = "Processing archive: /x/set.a0N";
		next.push_back("001) huge");
		next.push_back(std::string(" 11 UNIX          ") + part);
		next.push_back(kFooter);
		// Leaves out the banner and the blank line, which are printed once for the run and not
		// again for a volume.
		lines.insert(lines.end(), next.begin() + 2, next.end());
	}
	fStandIn.Script(PrintLines(lines));
	WriteFile(fDir / "set.arj", "`\xea");
	WriteFile(fDir / "set.a01", "`\xea");
	entry_ref ref = RefFor(fDir / "set.a01");
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr)) << Arj()->ErrorText();
	EXPECT_EQ((Args{"v", "-v", "-y", fDir / "set.arj"}), LastArgs())
		<< "the set is read from its first volume";
	std::vector<Listed> listed = Entries(Arj());
	ASSERT_EQ(2u, listed.size());
	EXPECT_EQ("small", listed[0].path);
	EXPECT_EQ("huge", listed[1].path);
	// The parts are added up: 49212 + 49281 + 2226 = 100719. The packed size is summed in the same
	// way.
	EXPECT_EQ("100719", listed[1].size);
	EXPECT_EQ("100719", listed[1].packed);
}

TEST_F(ArjContractTest, NamesHoldingLineEnds)
{
	// "b.txt" is neither a label nor a data line, so it continues the name above it. The date
	// lines after the data must not be joined on like that.
	fStandIn.Script(PrintLines(Listing({"001) a", "b.txt",
		" 11 UNIX              2          2 1.000 27-01-04 15:38:48 -rw-r--r-- ---   0  ",
		kDta, kDtc, "002) ok.txt",
		" 11 UNIX              2          2 1.000 27-01-04 15:38:48 -rw-r--r-- ---   0  "})));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Arj()->Open(&ref, nullptr));
	std::vector<Listed> listed = Entries(Arj());
	ASSERT_EQ(2u, listed.size());
	// The line end is put back between the two pieces, giving the name as it is stored.
	EXPECT_EQ("a\nb.txt", listed[0].path);
	EXPECT_EQ("2", listed[0].size);
	EXPECT_EQ("ok.txt", listed[1].path);
}

TEST_F(ArjContractTest, APasswordGoesOnStandardInputNeverOnTheCommandLine)
{
	// The blank is part of the password, which has to arrive whole on one line.
	Arj()->SetPassword("s3cret pw");
	fStandIn.Script(PrintLines({"Testing a.txt                               0% 100%OK        ",
		"     1 file(s)"}));
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, Arj()->Test(report, nullptr, nullptr));
	delete[] report;
	EXPECT_EQ((Args{"t", "-i", "-g?", Archive()}), LastArgs());
	// Position 0 means that the input starts with the password; what follows it is left open, as
	// extraction sends the line twice.
	EXPECT_EQ(0u, fStandIn.LastCall().input.find("s3cret pw\n"));
	// Searches for the part before the blank, so a password split over two arguments would be
	// noticed as well. Command lines can be seen by other processes, which is why it must not
	// appear there.
	for (const std::string& argument : LastArgs())
		EXPECT_EQ(std::string::npos, argument.find("s3cret"));
}
