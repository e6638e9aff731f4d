// Construction, the listing of both 7za forms and Open's statuses, against the stand-in.
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

namespace {

// One listed entry flattened to plain values, so that a whole listing can be compared in one
// EXPECT_EQ. The sizes stay text as in ArchiveEntry, which keeps a blank size apart from "0".
struct Listed {
	std::string path;
	bool folder;
	std::string size;
	std::string packed;
	time_t date;
};

bool operator==(const Listed& a, const Listed& b)
{
	return a.path == b.path && a.folder == b.folder && a.size == b.size && a.packed == b.packed
		&& a.date == b.date;
}

// googletest finds this operator through the argument's namespace and uses it to print a failed
// comparison; without it a Listed would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& entry)
{
	return out << entry.path << (entry.folder ? " (folder) " : " ") << entry.size << "/"
		<< entry.packed << " @" << entry.date;
}

class Z7ListingTest : public Z7ContractTest {
protected:
	// Open with the stand-in printing this script's output.
	status_t Open(const std::string& script)
	{
		// The script has to be set before Z7()->Open starts the tool, because Open reads the
		// listing from that run's output.
		fStandIn.Script("7za", script);
		// Tables call this many times on one add-on, so the list is emptied first and Entries()
		// then shows the current script's members alone.
		Z7()->ClearEntries();
		entry_ref ref = RefFor(Archive());
		return Z7()->Open(&ref, nullptr);
	}

	std::vector<Listed> Entries() const
	{
		std::vector<Listed> entries;
		for (int32 i = 0; i < Z7()->fEntriesList.CountItems(); i++) {
			// The list hands out untyped pointers; the cast relies on it holding nothing but
			// ArchiveEntry objects.
			ArchiveEntry* entry = static_cast<ArchiveEntry*>(Z7()->fEntriesList.ItemAt(i));
			// The order must follow Listed's fields. Size and packed size are both strings, so
			// swapping them would still compile.
			entries.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr,
				entry->fPackedStr, entry->fDateTime});
		}
		return entries;
	}

	std::vector<std::string> Paths() const
	{
		std::vector<std::string> paths;
		for (const Listed& entry : Entries())
			paths.push_back(entry.path);
		return paths;
	}
};

std::string Lines(int count)
{
	std::string script;
	for (int i = 1; i <= count; i++)
		script += "out header line " + std::to_string(i) + "\n";
	return script;
}

// Both lines carry the script's "out " prefix and end in a newline, so member lines can follow at
// once. The dashed line here opens the member list; a second one closes it.
const char* const kColumns =
	"out    Date      Time    Attr         Size   Compressed  Name\n"
	"out ------------------- ----- ------------ ------------  ------------------------\n";

}	// namespace

TEST(Z7ConstructionTest, RegistersTypesAndFindsTheTool)
{
	{
		// The tool has to be in place before the add-on is loaded, and the reverse order of
		// destruction removes the add-on first. The block ends both before the search without a
		// tool begins.
		StandIn standIn({"7za"});
		LoadedAddon addon("fmt_7zip");
		ASSERT_NE(nullptr, addon.Get()) << addon.Error();
		EXPECT_EQ(RESULT_DONE, addon->fError);
		EXPECT_STREQ("7zip", addon->ArchiveType());
		EXPECT_STREQ(".7z", addon->ArchiveExtension());
		ASSERT_EQ(4, addon->fMimeTypeList.CountItems());
		EXPECT_STREQ("application/x-7z-compressed",
			static_cast<const char*>(addon->fMimeTypeList.ItemAt(0)));
		EXPECT_TRUE(addon->SupportsFolderEntity());
		EXPECT_TRUE(addon->CanReplaceFiles());
		EXPECT_FALSE(addon->CanPartiallyOpen());
		EXPECT_TRUE(addon->SupportsPassword());
		EXPECT_FALSE(addon->SupportsComment());
	}
	TempDir empty;
	// Copied into a string because the following setenv may invalidate the pointer that getenv
	// returned.
	std::string path = getenv("PATH");
	setenv("PATH", empty.Path().c_str(), 1);
	LoadedAddon missing("fmt_7zip");
	// PATH is restored before the first assertion: a failed ASSERT_NE leaves the test at once and
	// would otherwise pass the empty PATH on to later tests in this process. The missing tool is
	// still reported afterwards, so fError was settled while loading.
	setenv("PATH", path.c_str(), 1);
	ASSERT_NE(nullptr, missing.Get()) << missing.Error();
	EXPECT_EQ(RESULT_BINARY_MISSING, missing->fError);
}

TEST_F(Z7ListingTest, OpenListsTheArchiveAndIgnoresTheRequest)
{
	// The request names "x", yet the expected arguments hold just the command, -slt and the
	// archive: a request does not narrow the listing.
	BMessage request = PathsMessage({"x"});
	entry_ref ref = RefFor(Archive());
	EXPECT_EQ(RESULT_DONE, Z7()->Open(&ref, &request));
	EXPECT_EQ(fStandIn.ToolPath("7za"), LastTool());
	EXPECT_EQ((Args{"l", "-slt", Archive()}), LastArgs());
	EXPECT_EQ("", fStandIn.LastCall().input) << "no password, empty standard input";
}

TEST_F(Z7ListingTest, OlderFormCountsSeventeenLines)
{
	// A folder with a blank packed column, a name with blanks, a packed size that is blank.
	EXPECT_EQ(RESULT_DONE, Open(Lines(17)
		+ "out 2010-11-18 12:30:45 D....            0               docs\n"
		  "out 2010-11-18 12:30:45 ....A         1200          640  docs/read me.txt\n"
		  "out 2010-11-18 12:31:02 ....A           17               docs/2024 plan.txt\n"
		  "out ------------------- ----- ------------ ------------  -----\n"
		  "out 2010-11-18 12:31:02 ....A           17               after the end\n"));
	// LocalTime is given values down to the minute, so the seconds are added: 12:30:45 is 12:30 +
	// 45. A blank packed column reads as "0", and the folder's path gains a slash. Splitting at
	// blanks would take 2024 for a packed size, since the name "2024 plan.txt" follows an empty
	// column.
	EXPECT_EQ((std::vector<Listed>{
		{"docs/", true, "0", "0", LocalTime(2010, 11, 18, 12, 30) + 45},
		{"docs/read me.txt", false, "1200", "640", LocalTime(2010, 11, 18, 12, 30) + 45},
		// Digits that begin a name never become the packed size.
		{"docs/2024 plan.txt", false, "17", "0", LocalTime(2010, 11, 18, 12, 31) + 2}}),
		Entries());
}

TEST_F(Z7ListingTest, BothFormsFromTheirFixtures)
{
	struct Case {
		const char* fixture;
		std::vector<std::string> paths;
	} cases[] = {
		{"listing-older.txt", {"docs/", "docs/read me.txt", "docs/2024 plan.txt"}},
		// Today's: 20 lines down to the dashed line, 22 after a password prompt, 23 with
		// warnings; counting 17 would take header lines for members.
		{"listing-password-prompt.txt", {"plain.txt"}},
		{"listing-warnings.txt", {"dir/", "emptydir/", "empty", "dir/a b.txt", "plain.txt"}},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(RESULT_DONE, Open("outfile " + Fixture(c.fixture))) << c.fixture;
		EXPECT_EQ(c.paths, Paths()) << c.fixture;
	}
	// These checks read what the loop's last case left behind, so listing-warnings.txt must stay
	// last in the table and plain.txt must stay its last member.
	EXPECT_EQ("6", Entries().back().size);
	EXPECT_EQ("0", Entries().back().packed);
	EXPECT_EQ(LocalTime(2026, 12, 22, 3, 57) + 19, Entries().back().date);
}

// A column line outranks the count of 17. After 25 header lines the member is still found, and a
// line already taken as a member is dropped when a column line turns up later. A closing dashed
// line is not required: "real" is listed without one. The 3000-character name shows that long
// lines are not cut.
TEST_F(Z7ListingTest, HeaderIsFoundByItsColumnLineWhateverItsLength)
{
	struct Case {
		const char* what;
		std::string script;
		std::vector<std::string> paths;
	} cases[] = {
		{"17 lines or fewer", Lines(17), {}},
		{"column line late", Lines(25) + kColumns
			+ "out 2026-12-22 03:57:19 ....A            6            6  late.txt\n"
			  "out ------------------- ----- ------------ ------------  ----\n",
			{"late.txt"}},
		// Counted lines before a column line turn out to be header.
		{"column line after counted lines", Lines(17)
			+ "out 2026-12-22 03:57:19 ....A            6            6  not a member\n"
			+ kColumns
			+ "out 2026-12-22 03:57:19 ....A            6            6  real\n",
			{"real"}},
		{"no date", Lines(3) + kColumns
			+ "out                     ....A            6            6  undated\n", {"undated"}},
		// A member line without a name gives no entry the host could not show.
		{"short line", Lines(3) + kColumns + "out 2026-12-22 03:57:19 ....A 6\n", {}},
		{"unreadable line", Lines(3) + kColumns + "out garbage here\n", {}},
		{"long name", Lines(3) + kColumns
			+ "out 2026-12-22 03:57:19 ....A            6            6  "
			+ std::string(3000, 'n') + "\n", {std::string(3000, 'n')}},
	};
	for (const Case& c : cases) {
		// Not one of these scripts sets an exit status, and an empty or unreadable listing alone
		// does not turn Open's result into an error.
		EXPECT_EQ(RESULT_DONE, Open(c.script)) << c.what;
		EXPECT_EQ(c.paths, Paths()) << c.what;
	}
}

// The status comes from the exit code and the error text together. Exit 1 still counts as done,
// and exit 2 without text is a general error. Exit 255 is a general error even after a full
// listing, but becomes a password error when "Break signaled" was printed.
TEST_F(Z7ListingTest, OpenStatusTable)
{
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Independent of the status: an archive with readable names but encrypted data lists
		// successfully and still needs a password.
		bool passwordRequired;
	} cases[] = {
		{"listed", "outfile " + Fixture("listing-warnings.txt"), RESULT_DONE, false},
		{"encrypted data", "outfile " + Fixture("listing-password-prompt.txt"), RESULT_DONE,
			true},
		{"encrypted names, no password",
			"out Enter password (will not be echoed):\nerr \nerr Break signaled\nexit 255",
			RESULT_PASSWORD_ERROR, true},
		{"encrypted names, wrong password",
			"err ERROR: my archive.7z : Cannot open encrypted archive. Wrong password?\nexit 2",
			RESULT_PASSWORD_ERROR, true},
		{"not an archive",
			"err ERROR: my archive.7z : my archive.7z\n"
			"err Open ERROR: Cannot open the file as [7z] archive\nerr ERRORS:\n"
			"err Is not archive\nexit 2", RESULT_ARCHIVE_ERROR, false},
		{"fatal without text", "exit 2", RESULT_ERRORS_FOUND, false},
		{"warning", "outfile " + Fixture("listing-warnings.txt") + "\nexit 1", RESULT_DONE,
			false},
		{"killed", "outfile " + Fixture("listing-warnings.txt") + "\nexit 255",
			RESULT_ERRORS_FOUND, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.expected, Open(c.script)) << c.what;
		// The same add-on serves each row, so the flag has to be set afresh by each Open: "not an
		// archive" expects false right after two rows that expect true.
		EXPECT_EQ(c.passwordRequired, Z7()->PasswordRequired()) << c.what;
	}
}

TEST_F(Z7ListingTest, PasswordGoesToStandardInputNeverToTheArguments)
{
	// Blanks, a dollar sign and "-p" would be altered by a shell or taken for a switch if the
	// password ever reached a command line.
	SetPassword("Open $esame -p");
	EXPECT_EQ(RESULT_DONE, Open("outfile " + Fixture("listing-password-prompt.txt")));
	EXPECT_EQ((Args{"l", "-slt", Archive()}), LastArgs());
	// The password arrives unchanged as one line; the newline completes the answer to the tool's
	// prompt.
	EXPECT_EQ("Open $esame -p\n", fStandIn.LastCall().input);
}

TEST_F(Z7ListingTest, TechnicalFormGivesMethodCrcAndLeavesSolidPackedSizesBlank)
{
	struct Full {
		std::string path;
		bool folder;
		std::string size, packed, method, crc;
	};
	EXPECT_EQ(RESULT_DONE, Open("outfile " + Fixture("listing-technical.txt")));
	// "0" and "" differ on purpose in the packed column. A folder or an empty file has no data,
	// hence "0". The 17 packed bytes of the 5-byte member stand for the block it shares with the
	// 8-byte member, whose own share is unknown and stays blank.
	const Full expected[] = {
		{"docs/", true, "0", "0", "", ""},
		{"empty", false, "0", "0", "", ""},
		{"docs/2024 plan.txt", false, "5", "17", "LZMA2:12", "1CBE5149"},
		// The solid block's data is counted at its first member.
		{"docs/read me.txt", false, "8", "", "LZMA2:12", "E5A1A605"},
	};
	// Asserted, not merely expected, because the loop below reads four entries by index.
	ASSERT_EQ(4, Z7()->fEntriesList.CountItems());
	for (int32 i = 0; i < 4; i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(Z7()->fEntriesList.ItemAt(i));
		const Full& want = expected[i];
		EXPECT_EQ(want.path, entry->fPathStr) << i;
		EXPECT_EQ(want.folder, entry->fIsDir) << i;
		EXPECT_EQ(want.size, entry->fSizeStr) << i;
		EXPECT_EQ(want.packed, entry->fPackedStr) << i;
		EXPECT_EQ(want.method, entry->fMethodStr) << i;
		EXPECT_EQ(want.crc, entry->fCRCStr) << i;
		EXPECT_NE(0, entry->fDateTime) << i;
	}
	EXPECT_FALSE(Z7()->PasswordRequired());
}

TEST_F(Z7ListingTest, TechnicalFormCases)
{
	// Path and Type above the ten dashes describe the archive itself; members start below them.
	// The "out " lines with nothing after them print the blank lines that part the blocks.
	const std::string header = "out Listing archive: my archive.7z\nout \nout --\n"
		"out Path = my archive.7z\nout Type = 7z\nout \nout ----------\n";
	// A member is a block with a Path and a Size. A new Path line begins the next member even
	// without a blank line between, so "one" and "two" stay separate, while "x" without a size is
	// dropped.
	struct Case {
		const char* what;
		std::string script;
		std::vector<std::string> paths;
		bool encrypted;
	} cases[] = {
		{"encrypted member", header + "out Path = a\nout Size = 1\nout Packed Size = 16\n"
			"out Attributes = A\nout Encrypted = +\nout Method = LZMA2:12 7zAES\n",
			{"a"}, true},
		// Windows folders carry "D" alone; a Unix mode after the letters is no folder.
		{"attributes", header + "out Path = w\nout Size = 0\nout Attributes = D\nout \n"
			"out Path = u\nout Size = 3\nout Attributes = A -rw-r--r--\nout \n"
			"out Path = none\nout Size = 3\nout Attributes = \n",
			{"w/", "u", "none"}, false},
		{"undated and without attributes", header
			+ "out Path = bare\nout Size = 2\nout Packed Size = 2\nout Modified = \n",
			{"bare"}, false},
		{"blocks not parted", header + "out Path = one\nout Size = 1\nout Path = two\n"
			"out Size = 2\n", {"one", "two"}, false},
		{"a block without a size is none", header + "out Path = x\nout \nout Warnings: 1\n",
			{}, false},
		{"properties above the dashes are no members",
			"out Path = my archive.7z\nout Size = 9\nout \nout ----------\n", {}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(RESULT_DONE, Open(c.script)) << c.what;
		EXPECT_EQ(c.paths, Paths()) << c.what;
		EXPECT_EQ(c.encrypted, Z7()->PasswordRequired()) << c.what;
	}
	// An empty Modified value gives date 0 instead of a failure. Entries are asserted to number
	// one before the first is read.
	EXPECT_EQ(RESULT_DONE, Open(header + "out Path = bare\nout Size = 2\nout Modified = \n"));
	ASSERT_EQ(1u, Entries().size());
	EXPECT_EQ(0, Entries()[0].date);
}
