// Listing and the settings menu against the stand-in lha.
#include "LhaTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <sys/stat.h>
#include <time.h>
#include <utime.h>

namespace {

const char* const kHeader =
	"out  PERMSSN    UID  GID    PACKED    SIZE  RATIO METHOD CRC     STAMP          NAME\n"
	"out ---------- ----------- ------- ------- ------ ---------- ------------ -------------\n";
// The dashes end the member list. The total below them says 1 file even where a test lists none or
// two, and the expected results hold all the same.
const char* const kFooter =
	"out ---------- ----------- ------- ------- ------ ---------- ------------ -------------\n"
	"out  Total         1 files      27     600   4.5%            Mar 05 10:20\n";

// Holds copies, so the values outlast the archiver's ClearEntries. Sizes stay text, as the listing
// printed them. Open and the case table fill it by position, so the order of the fields matters.
struct Listed {
	std::string path;
	bool folder;
	std::string size;
	std::string packed;
	std::string method;
	std::string crc;
	time_t time;
};

class LhaListingTest : public LhaContractTest {
protected:
	explicit LhaListingTest(const std::vector<std::string>& tools = {"lha"})
		: LhaContractTest(tools)
	{
	}

	// The archive file's own time: its time of day goes to every member.
	void SetArchiveTime(int year, int month, int day, int hour, int minute)
	{
		// Expected times come from the same LocalTime helper, so the comparisons do not depend on
		// the time zone of the machine.
		time_t stamp = LocalTime(year, month, day, hour, minute);
		// The first value is the access time, the second the modification time.
		struct utimbuf times = {stamp, stamp};
		utime(Archive().c_str(), &times);
	}

	std::vector<Listed> Open(const std::string& members, status_t expected = RESULT_DONE,
		const char* tool = "lha")
	{
		fStandIn.Script(tool, std::string(kHeader) + members + kFooter);
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(expected, Lha()->Open(&ref, nullptr));
		std::vector<Listed> listed;
		for (int32 i = 0; i < Lha()->fEntriesList.CountItems(); i++) {
			ArchiveEntry* entry = static_cast<ArchiveEntry*>(Lha()->fEntriesList.ItemAt(i));
			listed.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr, entry->fPackedStr,
				entry->fMethodStr, entry->fCRCStr, entry->fDateTime});
		}
		return listed;
	}
};

// lhasa installed beside lha: lhasa lists.
class LhaReaderListingTest : public LhaListingTest {
protected:
	LhaReaderListingTest() : LhaListingTest({"lha", "lhasa"}) {}
};

}	// namespace

TEST_F(LhaListingTest, OpenRunsTheVerboseListingOfTheArchive)
{
	Open("out [generic]     1       1 100.0% -lh0- 0001 Mar 05  2024 one\n");
	// One run in all: when jlha lists a member, Open neither asks lhasa nor first asks which lha
	// it has.
	ASSERT_EQ(1u, fStandIn.Calls().size());
	EXPECT_EQ((Args{"-v", Archive()}), LastArgs());
	// args[0] is the program itself, which LastArgs leaves out.
	EXPECT_EQ(fStandIn.ToolPath("lha"), fStandIn.LastCall().args[0]);
}

TEST_F(LhaListingTest, EveryFormOfMemberLineGivesTheSameFields)
{
	SetArchiveTime(2026, 11, 30, 14, 5);
	struct Case {
		const char* line;
		Listed expected;
	} cases[] = {
		// The Part's two forms, and what jlha and lhasa print today.
		{"out [generic]                   27     600   4.5% -lh5- 0699 Mar 05  2024 plain.txt",
			{"plain.txt", false, "600", "27", "-lh5-", "0699", LocalTime(2024, 3, 5, 14, 5)}},
		{"out -rw-r--r--  1000/1000       27     600   4.5% -lh5- 0699 Mar  5  2024 plain.txt",
			{"plain.txt", false, "600", "27", "-lh5-", "0699", LocalTime(2024, 3, 5, 14, 5)}},
		{"out [MS-DOS]                    12      12 100.0% -lh0- 444c Mar  5  2024 dos.txt",
			{"dos.txt", false, "12", "12", "-lh0-", "444c", LocalTime(2024, 3, 5, 14, 5)}},
		{"out [Mac OS]                    12      12 100.0% -lh0- 683f Mar  5  2024 mac os.txt",
			{"mac os.txt", false, "12", "12", "-lh0-", "683f", LocalTime(2024, 3, 5, 14, 5)}},
		// A time of day instead of a year: the archive's year.
		{"out [generic]                   27     600   4.5% -lh5- 0699 Nov 30 10:20 recent",
			{"recent", false, "600", "27", "-lh5-", "0699", LocalTime(2026, 11, 30, 14, 5)}},
		{"out [generic]                   27     600   4.5% -lh5- 0699 DEC 01  2025 capitals",
			{"capitals", false, "600", "27", "-lh5-", "0699", LocalTime(2025, 12, 1, 14, 5)}},
		{"out [generic]                   27     600   4.5% -lh5- 0699 Foo 07  2025 no month",
			{"no month", false, "600", "27", "-lh5-", "0699", LocalTime(2025, 1, 7, 14, 5)}},
		// Folders: by the "/" or by the permissions.
		{"out [generic]                    0       0 ****** -lhd- 0000 Mar 05  2024 unix dir/",
			{"unix dir/", true, "0", "0", "-lhd-", "0000", LocalTime(2024, 3, 5, 14, 5)}},
		{"out drwxr-xr-x  1000/1000        0       0 ****** -lhd- 0000 Mar  5  2024 d",
			{"d", true, "0", "0", "-lhd-", "0000", LocalTime(2024, 3, 5, 14, 5)}},
		// lhasa's columns hold what the header holds: OS-9 permissions (eight characters) and
		// Unix ones without an owner leave the owner's column blank, a system's name may have
		// an owner after it, and a member stored without a time has a blank date.
		{"out ---w--wr                  6829    6829 100.0% -lh0- b6d5 Sep 22  2012 gpl2.gz",
			{"gpl2.gz", false, "6829", "6829", "-lh0-", "b6d5", LocalTime(2012, 9, 22, 14, 5)}},
		{"out d-ewrewr                     0       0 ****** -lhd- 0000 Sep 22  2012 os9 dir",
			{"os9 dir", true, "0", "0", "-lhd-", "0000", LocalTime(2012, 9, 22, 14, 5)}},
		{"out -rw-r--r--                   41      41 100.0% -lh0- 0001 Mar  5  2024 41",
			{"41", false, "41", "41", "-lh0-", "0001", LocalTime(2024, 3, 5, 14, 5)}},
		{"out [Unix]      1000/1000        7       9  77.8% -lh5- 0002 Mar  5  2024 owned",
			{"owned", false, "9", "7", "-lh5-", "0002", LocalTime(2024, 3, 5, 14, 5)}},
		{"out [generic]                  640    4234  15.1% -lz5- 6005              initial.bin",
			{"initial.bin", false, "4234", "640", "-lz5-", "6005", 0}},
		{"out [generic]                  640    4234  15.1% -lz5- 6005                two  blanks",
			{"  two  blanks", false, "4234", "640", "-lz5-", "6005", 0}},
		// Only the one blank before the name is the listing's.
		{"out [generic]                    1       1 100.0% -lh0- 0001 Mar 05  2024   two  blanks ",
			{"  two  blanks ", false, "1", "1", "-lh0-", "0001", LocalTime(2024, 3, 5, 14, 5)}},
	};
	for (const Case& c : cases) {
		Lha()->ClearEntries();
		std::vector<Listed> listed = Open(std::string(c.line) + "\n");
		ASSERT_EQ(1u, listed.size()) << c.line;
		const Listed& got = listed[0];
		EXPECT_EQ(c.expected.path, got.path) << c.line;
		EXPECT_EQ(c.expected.folder, got.folder) << c.line;
		EXPECT_EQ(c.expected.size, got.size) << c.line;
		EXPECT_EQ(c.expected.packed, got.packed) << c.line;
		EXPECT_EQ(c.expected.method, got.method) << c.line;
		EXPECT_EQ(c.expected.crc, got.crc) << c.line;
		EXPECT_EQ(c.expected.time, got.time) << c.line;
	}
	// lhasa lists the archive's top folder "./" with an empty name: no member to show. A file
	// line without a name is no line of a listing.
	Lha()->ClearEntries();
	EXPECT_TRUE(Open("out [generic]                    0       0 ****** -lhd- 0000 Dec 22 04:09 \n")
		.empty());
	Lha()->ClearEntries();
	EXPECT_TRUE(Open("out [MS-DOS]   12   12 100.0% -lh0- 444c Mar  5  2024 \n",
		RESULT_ERRORS_FOUND).empty());
}

TEST_F(LhaListingTest, EmptyArchiveAndTextAroundTheListing)
{
	// With no member lines the closing dashes follow the opening ones at once, which is a valid
	// empty listing.
	EXPECT_TRUE(Open("").empty());
	// Lines before the header and after the closing dashes are not members.
	fStandIn.Script("lha", std::string("out stray text\n") + kHeader
		+ "out [generic]     1       1 100.0% -lh0- 0001 Mar 05  2024 one\n" + kFooter
		+ "out [generic]     1       1 100.0% -lh0- 0001 Mar 05  2024 after\n");
	Lha()->ClearEntries();
	entry_ref ref = RefFor(Archive());
	// RESULT_DONE shows that text outside the dashes is ignored and not counted as unreadable; the
	// same kind of text between them is an error, as in the "unreadable member line" case below.
	EXPECT_EQ(RESULT_DONE, Lha()->Open(&ref, nullptr));
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"one", false}}), EntryNames(Lha()));
}

TEST_F(LhaListingTest, FailuresOfTheListingAreReported)
{
	// Apart from the garbage line, each script holds a complete, empty listing, so the result must
	// come from the error stream or the exit status. The "zipfile is empty" note is the one error
	// text here that still gives RESULT_DONE.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
	} cases[] = {
		{"error stream", std::string(kHeader) + kFooter + "err LHa: Fatal error: Unkonwn header",
			RESULT_ERRORS_FOUND},
		{"empty archive note", std::string(kHeader) + kFooter + "err x.lzh:  zipfile is empty",
			RESULT_DONE},
		// lhasa's answer for an archive it cannot read.
		{"exit status", std::string(kHeader) + kFooter + "exit 255", RESULT_ERRORS_FOUND},
		{"unreadable member line", std::string(kHeader) + "out garbage\n" + kFooter,
			RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		fStandIn.Script("lha", c.script);
		Lha()->ClearEntries();
		Lha()->ClearErrorText();
		entry_ref ref = RefFor(Archive());
		EXPECT_EQ(c.expected, Lha()->Open(&ref, nullptr)) << c.what << Lha()->ErrorText();
	}
}

TEST_F(LhaReaderListingTest, WhereLhasaIsInstalledItListsAndJlhaIsNotAsked)
{
	// jlha lists an archive of level 3 headers as empty; lhasa reads them, and where it is
	// installed it lists alone.
	fStandIn.Script("lha", std::string(kHeader) + kFooter);
	std::vector<Listed> listed = Open("out [Unix]     1       1 100.0% -lh0- 0001 Mar  5  2024 one\n"
		"out [Unix]     1       1 100.0% -lh0- 0001 Mar  5  2024 two\n", RESULT_DONE, "lhasa");
	ASSERT_EQ(2u, listed.size());
	EXPECT_EQ("two", listed[1].path);
	ASSERT_EQ(1u, fStandIn.Calls().size());
	EXPECT_EQ((Args{fStandIn.ToolPath("lhasa"), "-v", Archive()}), fStandIn.LastCall().args);
}

TEST_F(LhaReaderListingTest, LinksListAsTheirNamesAndNamesLhasaCannotPrintComeFromJlha)
{
	// lhasa prints "?" for each byte beyond ASCII: jlha's listing gives the stored bytes
	// (as Latin-1 characters), read as Shift_JIS where that is sure.
	fStandIn.Script("lha", "out Usage: jLHA\n" + std::string(kHeader)
		+ "out [generic]     0       0 ****** -lhd- 0000 Jan  1  2010 symlink|target\n"
		"out [MS-DOS]      8       8 100.0% -lh0- 4819 Mar 18  2011 \xc2\x8a\xc2\xbf\xc2\x8e\xc2\x9a.txt\n"
		"out [MS-DOS]      4       4 100.0% -lh0- 5be8 Mar 18  2011 caf\xc3\xa9\n" + kFooter);
	std::vector<Listed> listed = Open(
		"out lrwxrwxrwx  1000/1000        0       0 ****** -lhd- 0000 Jan  1  2010 symlink -> target\n"
		"out [MS-DOS]      8       8 100.0% -lh0- 4819 Mar 18  2011 ????.txt\n"
		"out [MS-DOS]      4       4 100.0% -lh0- 5be8 Mar 18  2011 caf?\n", RESULT_DONE, "lhasa");
	ASSERT_EQ(3u, listed.size());
	EXPECT_EQ("symlink", listed[0].path);
	EXPECT_FALSE(listed[0].folder);
	EXPECT_EQ("\xe6\xbc\xa2\xe5\xad\x97.txt", listed[1].path);	// 漢字.txt
	EXPECT_EQ("caf\xc3\xa9", listed[2].path);
	EXPECT_EQ("-v", fStandIn.LastCall().args.at(1));
}

TEST_F(LhaListingTest, MenuGivesTheAddSwitch)
{
	// The switch is "-a", then "g" for the compatible format, then the digit that begins the
	// level's label: "0 (Fastest)" with the option on gives "-ag0".
	struct Case {
		const char* level;
		bool compatible;
		const char* expected;
	} cases[] = {
		{"2 (Best)", false, "-a2"},
		{"0 (Fastest)", false, "-a0"},
		{"1", false, "-a1"},
		{"2 (Best)", true, "-ag2"},
		{"0 (Fastest)", true, "-ag0"},
	};
	BMenu* menu = Lha()->fSettingsMenu;
	ASSERT_EQ(2, menu->CountItems());
	EXPECT_STREQ("Header Level", menu->SubmenuAt(0)->Name());
	EXPECT_STREQ("Other Options", menu->SubmenuAt(1)->Name());
	// The starting marks, level 2 and no compatible format, equal the first case's "-a2". FindItem
	// is called on the top menu but finds items inside its two submenus.
	EXPECT_TRUE(menu->FindItem("2 (Best)")->IsMarked());
	EXPECT_FALSE(menu->FindItem("LHarc compatible format")->IsMarked());
	BMessage files = PathsMessage({"x"});
	for (const Case& c : cases) {
		// Both marks are set for every case because the menu keeps them from one case to the next.
		SetMark(c.level, true);
		SetMark("LHarc compatible format", c.compatible);
		EXPECT_EQ(RESULT_DONE, Lha()->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
		EXPECT_EQ(c.expected, LastArgs().at(0)) << c.level << c.compatible;
	}
}

TEST_F(LhaReaderListingTest, JlhaListsWhereLhasaStopsShortOfTheArchive)
{
	// lhasa stops without a word at a header it cannot read. Where its listing is empty, or
	// accounts for less than the archive's size, jlha's is counted; where jlha lists more, jlha
	// reads that archive, and says nothing of it.
	const std::string jlha = "out Usage: jLHA\n" + std::string(kHeader)
		+ "out [generic]     1       1 100.0% -lh0- 0001 Mar  5  2024 one\n"
		"out [generic]  8000    8000 100.0% -lh0- 0002 Mar  5  2024 two\n" + kFooter;
	const std::string one =
		"out [Unix]     1       1 100.0% -lh0- 0001 Mar  5  2024 one\n";
	struct Case {
		const char* what;
		std::string lhasa;
		size_t archiveSize;
		std::vector<std::string> names;
		const char* reader;
	} cases[] = {
		{"lhasa lists nothing", "", 30, {"one", "two"}, "lha"},
		{"lhasa lists less than the archive holds", one, 8200, {"one", "two"}, "lha"},
		// A listing that accounts for the archive stands: jlha is not asked.
		{"lhasa lists what the archive holds", one, 30, {"one"}, "lhasa"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A header first: the file is no self-extractor.
		WriteFile(Archive(),
			std::string("\x20\x00-lh0-", 7) + std::string(c.archiveSize - 7, 'x'));
		size_t calls = fStandIn.Calls().size();
		fStandIn.Script("lha", jlha);
		Lha()->ClearEntries();
		Lha()->ClearErrorText();
		std::vector<Listed> listed = Open(c.lhasa, RESULT_DONE, "lhasa");
		std::vector<std::string> names;
		for (const Listed& member : listed)
			names.push_back(member.path);
		EXPECT_EQ(c.names, names);
		EXPECT_STREQ("", Lha()->ErrorText());
		EXPECT_EQ(std::string(c.reader) == "lhasa", fStandIn.Calls().size() == calls + 1);
		// The extraction goes to the same reader.
		entry_ref destination = RefFor(fDir.Path());
		BMessage request = PathsMessage({"one"});
		Lha()->Extract(&destination, &request, nullptr, nullptr);
		EXPECT_EQ(fStandIn.ToolPath(c.reader), fStandIn.LastCall().args.at(0));
		EXPECT_EQ("one", fStandIn.LastCall().args.back());
	}
}
