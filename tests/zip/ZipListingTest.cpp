// Construction and listing against the stand-in tools.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

// PATH holding only the stand-in's folder while the add-on is built, so that the real tools
// cannot be found.
class OnlyStandInPath {
public:
	// The old value is copied into a string before PATH is replaced, because the pointer from
	// getenv need not survive setenv. PATH has to be set at this point, since a string cannot be
	// made from null.
	explicit OnlyStandInPath(const StandIn& standIn) : fOld(getenv("PATH"))
	{
		setenv("PATH", standIn.BinDir().c_str(), 1);
	}
	~OnlyStandInPath() { setenv("PATH", fOld.c_str(), 1); }

private:
	std::string fOld;
};

const char* const kHeader = "out  Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
	"out --------  ------  ------- ---- ---------- ----- --------  ----\n";
const char* const kFooter
	= "out --------          -------  ---                            -------\n"
	"out       25               25   0%                            2 files\n";

// Wraps member rows into a whole listing. Each row must bring its own "out " prefix and line end;
// an empty string gives a listing without members, and callers may append "err" or "exit" lines
// behind it.
std::string ListingScript(const std::string& memberLines)
{
	return std::string(kHeader) + memberLines + kFooter;
}

// The cast and the index are not checked, so tests assert the number of entries before they ask
// for one.
ArchiveEntry* EntryAt(Archiver* archiver, int32 index)
{
	return static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(index));
}

}	// namespace

TEST(ZipConstructionTest, ToolsDecideTheErrorAndCommentSupport)
{
	// unzip and zip are both required, and the lack of either outweighs a zipnote that is there.
	// Without zipnote alone the add-on still works but offers no comments, which the milder status
	// tells the host.
	struct Case {
		std::vector<std::string> tools;
		status_t error;
		bool comments;
	} cases[] = {
		{{"unzip", "zip", "zipnote"}, RESULT_DONE, true},
		{{"unzip", "zip"}, RESULT_OPTIONAL_BINARY_MISSING, false},
		{{"zip", "zipnote"}, RESULT_BINARY_MISSING, false},
		{{"unzip", "zipnote"}, RESULT_BINARY_MISSING, false},
	};
	for (const Case& c : cases) {
		StandIn standIn(c.tools);
		OnlyStandInPath path(standIn);
		LoadedAddon addon("fmt_zip");
		ASSERT_NE(nullptr, addon.Get()) << addon.Error();
		EXPECT_EQ(c.error, addon->fError) << c.tools.size();
		EXPECT_EQ(c.comments, addon->SupportsComment());
		EXPECT_FALSE(addon->SupportsFolderEntity());
		EXPECT_TRUE(addon->CanPartiallyOpen()) << "the host's default answer";
		EXPECT_STREQ("zip", addon->fArchiveType);
		EXPECT_STREQ(".zip", addon->fArchiveExtension);
		ASSERT_EQ(3, addon->fMimeTypeList.CountItems());
		EXPECT_STREQ("application/zip", (const char*)addon->fMimeTypeList.ItemAt(0));
		EXPECT_STREQ("application/x-zip-compressed", (const char*)addon->fMimeTypeList.ItemAt(2));
	}
}

TEST_F(ZipContractTest, OpenPassesRequestedNamesLastFirstAndEscaped)
{
	fStandIn.Script("unzip", ListingScript(""));
	BMessage request = PathsMessage({"a", "st*r [1]?", "-x", "c d"});
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Zip()->Open(&ref, &request));
	EXPECT_EQ(fStandIn.ToolPath("unzip"), LastTool());
	// The names follow the archive in reverse order of the request, and with the same backslashes
	// as for an extraction: "-x" becomes "\-x" and so cannot be taken for a switch.
	EXPECT_EQ((Args{"-v", "-q", Archive(), "c d", "\\-x", "st\\*r \\[1\\]\\?", "a"}), LastArgs());
	// Tool, "-v", "-q", archive and the four names.
	EXPECT_EQ(8, Zip()->fPipeMgr.CountArgs()) << "Open leaves the list as it was";
	EXPECT_STREQ(Archive().c_str(), Zip()->fArchivePath.Path());
}

TEST_F(ZipContractTest, ListingLinesBecomeEntries)
{
	// The month-day-year form, and Debian's year-first form, with blanks in names.
	fStandIn.Script("unzip", std::string("out Archive:  x\n") + ListingScript(
		"out     1234  Defl:N      567  54% 12-21-26 09:05  0cafe123  docs/read me.txt\n"
		"out        0  Stored        0   0% 2026-12-21 23:41 00000000  docs/\n"
		"out       25  Stored       25   0% 2026-03-04 00:01 a51ed1d4    two blanks first\n"
		"out        2  Stored        2 -50% 2026-12-21 23:41 f6c7f2c4  na\xc3\xafve $x \"q\"\n"
		"out        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  a--------b\n"));
	entry_ref ref = RefFor(Archive());
	// Asserted, because the entries read below exist only if the listing was understood.
	ASSERT_EQ(RESULT_DONE, Zip()->Open(&ref, nullptr));
	ASSERT_EQ(5, Zip()->fEntriesList.CountItems()) << "hyphens in a name do not end the list";

	ArchiveEntry* file = EntryAt(Zip(), 0);
	EXPECT_STREQ("docs/read me.txt", file->fPathStr);
	EXPECT_FALSE(file->fIsDir);
	EXPECT_STREQ("1234", file->fSizeStr);
	EXPECT_STREQ("567", file->fPackedStr);
	EXPECT_STREQ("Defl:N", file->fMethodStr);
	EXPECT_STREQ("0cafe123", file->fCRCStr);
	// The row says 12-21-26: month, day and a two-digit year, which is read as 2026.
	EXPECT_EQ(LocalTime(2026, 12, 21, 9, 5), file->fDateTime);
	// The date text is put into year-first form whichever form the row had.
	EXPECT_STREQ("2026-12-21 09:05", file->fDateStr);

	// The stored name "docs/" ends in a slash, and that alone marks the entry as a folder.
	EXPECT_TRUE(EntryAt(Zip(), 1)->fIsDir);
	EXPECT_EQ(LocalTime(2026, 12, 21, 23, 41), EntryAt(Zip(), 1)->fDateTime)
		<< "a year-first date is read as the date it is";
	// Exactly two blanks part the CRC from the name. The row has four, so the other two belong to
	// the name and must not be trimmed.
	EXPECT_STREQ("  two blanks first", EntryAt(Zip(), 2)->fPathStr);
	EXPECT_EQ(LocalTime(2026, 3, 4, 0, 1), EntryAt(Zip(), 2)->fDateTime);
	EXPECT_STREQ("na\xc3\xafve $x \"q\"", EntryAt(Zip(), 3)->fPathStr);
	EXPECT_STREQ("a--------b", EntryAt(Zip(), 4)->fPathStr);
}

TEST_F(ZipContractTest, ListingStatusComesFromTheErrorStreamAndUnreadableLines)
{
	const std::string goodLine
		= "out        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  good\n";
	// Three things can fail a listing: a member row that cannot be read, a list that was opened
	// but not closed, and the tool's own complaint or status. Output without any row of hyphens is
	// simply an empty list, and exit status 1 passes with its warning. A failure still keeps the
	// rows that could be read, so the number of entries is checked in every case.
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		int32 entries;
	} cases[] = {
		{"empty archive", "err warning [x.zip]:  zipfile is empty\n", RESULT_DONE, 0},
		{"no delimiter at all", "out just text\n", RESULT_DONE, 0},
		{"not a zip", "out   End-of-central-directory signature not found.\n"
			"err unzip:  cannot find zipfile directory in one of x.zip\n", RESULT_ERRORS_FOUND, 0},
		{"line of another shape", ListingScript(goodLine + "out   this is no member line\n"),
			RESULT_ERRORS_FOUND, 1},
		{"line beyond the limit of a line", ListingScript(goodLine
			+ "out        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  "
			+ std::string(70000, 'n') + "\n" + goodLine), RESULT_ERRORS_FOUND, 2},
		{"hyphens in a name beyond the limit", ListingScript(goodLine
			+ "out        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  --------"
			+ std::string(70000, 'n') + "\n" + goodLine), RESULT_ERRORS_FOUND, 2},
		// unzip stops without a word where the central directory is damaged.
		{"no closing line", std::string(kHeader) + goodLine, RESULT_ERRORS_FOUND, 1},
		{"no closing line, exit 51", std::string(kHeader) + goodLine + "exit 51\n",
			RESULT_ERRORS_FOUND, 1},
		{"listing whole, exit 3", ListingScript(goodLine) + "exit 3\n", RESULT_ERRORS_FOUND,
			1},
		{"a warning: data in front, exit 1", ListingScript(goodLine) + "err warning [x.zip]:  "
			"280 extra bytes at beginning or within zipfile\nexit 1\n", RESULT_DONE, 1},
		{"a warning and the note of one, exit 1", "err warning [x.zip]:  zipfile is empty\n"
			"err \nerr 1 archive had warnings but no fatal errors.\nexit 1\n", RESULT_DONE, 0},
		{"lines after the second delimiter", ListingScript(goodLine)
			+ "out        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  late\n",
			RESULT_DONE, 1},
	};
	for (const Case& c : cases) {
		// Emptied for each case, so that the count below is that of this listing alone.
		Zip()->ClearEntries();
		fStandIn.Script("unzip", c.script);
		entry_ref ref = RefFor(Archive());
		Zip()->ClearErrorText();
		EXPECT_EQ(c.expected, Zip()->Open(&ref, nullptr)) << c.what;
		ASSERT_EQ(c.entries, Zip()->fEntriesList.CountItems()) << c.what;
		// A failure says why, in unzip's words or in the add-on's.
		if (c.expected != RESULT_DONE) {
			EXPECT_STRNE("", Zip()->ErrorText()) << c.what;
		}
		// Every entry kept has to be the good row. This shows that an overlong line is dropped
		// whole, with no piece of it taken for a member, that reading goes on with the row after
		// it, and that "late" behind the closing hyphens is ignored.
		for (int32 i = 0; i < c.entries; i++)
			EXPECT_STREQ("good", EntryAt(Zip(), i)->fPathStr) << c.what;
	}
}

TEST_F(ZipContractTest, NamesLongerThanOneReadAreListedWhole)
{
	// A deep folder tree from another system: every name of 1,400 to 5,000 bytes comes whole,
	// the lines of one read around them too.
	std::string prefix = "        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  ";
	std::vector<std::string> names;
	std::string lines;
	// The sizes cross the limit of one read, 1523 characters, in different places. Together with
	// its columns the name of 10 fits one read, those of 1465 and 1523 need two, 3048 needs three
	// and 5000 four, so pieces have to be joined once or several times.
	for (size_t length : {10, 1465, 1523, 3048, 5000}) {
		// "/f.t" takes the last four characters, so the whole name has exactly the wanted length.
		names.push_back(std::string(length - 4, 'd') + "/f.t");
		lines += "out " + prefix + names.back() + "\n";
	}
	fStandIn.Script("unzip", ListingScript(lines));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Zip()->Open(&ref, nullptr)) << Zip()->ErrorText();
	ASSERT_EQ((int32)names.size(), Zip()->fEntriesList.CountItems());
	// Compared in order, so a piece of one line joined to its neighbour would be noticed as well.
	for (size_t i = 0; i < names.size(); i++)
		EXPECT_EQ(names[i], EntryAt(Zip(), i)->fPathStr);
}

TEST_F(ZipContractTest, LongestNameThatFitsOneReadIsListedWhole)
{
	std::string prefix = "        2  Stored        2   0% 2026-12-21 23:41 f6c7f2c4  ";
	// 1523 characters a read: the line and its line end.
	std::string name(1522 - prefix.size(), 'n');
	// This is the longest line that arrives in one piece; one more character would push its line
	// end into a second read.
	fStandIn.Script("unzip", ListingScript("out " + prefix + name + "\n"));
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Zip()->Open(&ref, nullptr));
	ASSERT_EQ(1, Zip()->fEntriesList.CountItems());
	EXPECT_EQ(name, EntryAt(Zip(), 0)->fPathStr);
}

TEST_F(ZipContractTest, RowsOfZip64SizesAndOfMembersWithoutANameAreMembers)
{
	// unzip 6.0's rows as it printed them: a zip64 member written from a stream without a
	// name, a size wider than its column, and two members stored without a name (nothing after
	// the two blanks that follow the CRC).
	fStandIn.Script("unzip", ListingScript(
		"out  4194304  Defl:N     4080 100% 2019-07-31 14:36 1147406a  \n"
		"out 4300000000  Defl:F 18756875 100% 2027-01-04 17:00 e4d49db3  big\n"
		"out        6  Stored        6   0% 2012-06-24 19:45 7c59371b  \n"
		"out        6  Stored        6   0% 2012-06-24 19:45 577464d8  \n"));
	entry_ref ref = RefFor(Archive());
	Zip()->ClearErrorText();
	EXPECT_EQ(RESULT_DONE, Zip()->Open(&ref, nullptr)) << Zip()->ErrorText();
	EXPECT_STREQ("", Zip()->ErrorText());
	// Sizes are compared as text, just as unzip printed them. The two nameless members of 6 bytes
	// differ only in their CRC, which proves that both were kept and not merged under "(no name)".
	struct Row {
		const char* path;
		const char* size;
		const char* packed;
		const char* crc;
	} rows[] = {
		{"(no name)", "4194304", "4080", "1147406a"},
		{"big", "4300000000", "18756875", "e4d49db3"},
		{"(no name)", "6", "6", "7c59371b"},
		{"(no name)", "6", "6", "577464d8"},
	};
	ASSERT_EQ(4, Zip()->fEntriesList.CountItems());
	for (int32 i = 0; i < 4; i++) {
		ArchiveEntry* entry = EntryAt(Zip(), i);
		EXPECT_STREQ(rows[i].path, entry->fPathStr) << i;
		EXPECT_FALSE(entry->fIsDir) << i;
		EXPECT_STREQ(rows[i].size, entry->fSizeStr) << i;
		EXPECT_STREQ(rows[i].packed, entry->fPackedStr) << i;
		EXPECT_STREQ(rows[i].crc, entry->fCRCStr) << i;
	}
	EXPECT_EQ(LocalTime(2019, 7, 31, 14, 36), EntryAt(Zip(), 0)->fDateTime);
}

TEST_F(ZipContractTest, AUnicodePathWarningOfTheListingIsKeptAndPasses)
{
	// unzip 6.0 lists an archive whose Unicode Path fields do not match their names with this
	// on its error stream, and exit status 0.
	const std::string kWarning = "err \nerr warning:  Unicode Path checksum invalid\n";
	// The packed size of 11 exceeds the size of 9, hence the negative ratio, which must not spoil
	// the row.
	fStandIn.Script("unzip", ListingScript(
		"out        9  Defl:N       11 -22% 2014-11-06 07:54 7095e962  File 1.txt\n")
		+ kWarning + kWarning);
	entry_ref ref = RefFor(Archive());
	Zip()->ClearErrorText();
	EXPECT_EQ(RESULT_DONE, Zip()->Open(&ref, nullptr)) << Zip()->ErrorText();
	ASSERT_EQ(1, Zip()->fEntriesList.CountItems());
	EXPECT_STREQ("File 1.txt", EntryAt(Zip(), 0)->fPathStr);
	// The warning does not fail the listing, but it has to stay in the error text for the user to
	// see.
	EXPECT_NE(nullptr, strstr(Zip()->ErrorText(), "warning:  Unicode Path checksum invalid"))
		<< Zip()->ErrorText();

	// The same warning beside a failing end is no pass.
	Zip()->ClearEntries();
	// The listing is whole and the warning is the same as before, so only exit status 3 can make
	// the difference.
	fStandIn.Script("unzip", ListingScript("") + kWarning + "exit 3\n");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->Open(&ref, nullptr));
}
