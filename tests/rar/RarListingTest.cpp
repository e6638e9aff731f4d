// Listing against the stand-in: both forms of "unrar v -c-", the argument list, the statuses.
#include "RarTestSupport.h"

#include "ArchiverCodes.h"

namespace {

struct Expected {
	std::string path;
	bool folder;
	std::string size, packed, crc, method, date;
};

// The list holds untyped pointers, hence the cast. The strings are copied, so the result does not
// depend on the add-on keeping its entries.
std::vector<Expected> Entries(Archiver* archiver)
{
	std::vector<Expected> entries;
	for (int32 i = 0; i < archiver->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(i));
		entries.push_back({entry->fPathStr, entry->fIsDir, entry->fSizeStr, entry->fPackedStr,
			entry->fCRCStr, entry->fMethodStr, entry->fDateStr});
	}
	return entries;
}

void ExpectEntries(const std::vector<Expected>& expected, Archiver* archiver)
{
	std::vector<Expected> got = Entries(archiver);
	// Ends this helper when the counts differ, since the loop below indexes both vectors with one
	// counter. It does not end the calling test, which goes on with its own checks.
	ASSERT_EQ(expected.size(), got.size());
	for (size_t i = 0; i < got.size(); i++) {
		// Labelled by position, because the path itself is in doubt here; the later checks use the
		// path that was found.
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

TEST_F(RarContractTest, TwoLineListingAsTheOlderUnrarPrintedIt)
{
	fStandIn.Script("unrar", "outfile " + Fixture("listing-two-line.txt"));
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	EXPECT_EQ(fStandIn.ToolPath("unrar"), LastTool());
	EXPECT_EQ((Args{"v", "-c-", Archive()}), LastArgs());
	// The final "/" and the folder flag go together: "winfolder/" has both, "notafolder" neither.
	// The dashes inside a name must not be taken for the rule that closes the table.
	ExpectEntries({
		{"docs/readme.txt", false, "1200", "600", "781E9FD8", "m3b", "2024-03-05 14:07"},
		{"secret.txt", false, "20", "48", "12345678", "m3b", "2024-03-05 14:08"},
		{"docs/", true, "0", "0", "00000000", "m0", "2024-03-05 14:07"},
		{"winfolder/", true, "0", "0", "00000000", "m0", "2024-03-05 14:07"},
		{"notafolder", false, "5", "5", "11111111", "m0", "2024-03-05 14:07"},
		{"dashes--------inside", false, "7", "7", "22222222", "m0", "2024-03-05 14:07"},
	}, Rar());
	// An encrypted member sets this flag while Open still returns RESULT_DONE: the names could be
	// read, so the listing itself is sound.
	EXPECT_TRUE(Rar()->fPasswordRequired) << "secret.txt is encrypted";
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

TEST_F(RarContractTest, ListingEdges)
{
	// The two forms differ in their rules: the older one is a single run of 79 dashes, today's has
	// a run for each column.
	const std::string kRule2 = std::string(79, '-');
	const std::string kRule1 = "----------- ---------  -------- ----- ---------- -----  --------  ----";
	const std::string kHeader1 = " Attributes      Size    Packed Ratio    Date    Time   Checksum  Name";
	// In the older form a member takes two lines. When the stream ends after " b.txt", a.txt has
	// its details line and counts, b.txt does not. In today's form one line is a whole member, so
	// "a" counts even without the closing rule.
	struct Case {
		const char* what;
		std::string listing;
		// The older name line starts with a mark column: " a.txt" gives "a.txt". A line that is
		// just "*" has nothing behind the mark and is itself the name.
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
		// One add-on serves all the cases, so the names of the case before are dropped first.
		Rar()->ClearEntries();
		WriteFile(fDir / "listing", c.listing);
		fStandIn.Script("unrar", "outfile " + fDir / "listing");
		// The status is not looked at: "no table at all" shows that no entries come of it, not
		// what Open returns.
		Rar()->Open(&Rar()->fArchiveRef, nullptr);
		std::vector<std::string> paths;
		for (const auto& entry : EntryNames(Rar()))
			paths.push_back(entry.first);
		EXPECT_EQ(c.paths, paths) << c.what;
	}
	EXPECT_FALSE(Rar()->fPasswordRequired);
}

TEST_F(RarContractTest, OpenStatuses)
{
	struct Case {
		const char* what;
		std::string script;
		status_t expected;
		// Independent of the status: the sound listing gives RESULT_DONE and true, as it holds an
		// encrypted member.
		bool passwordRequired;
	} cases[] = {
		{"sound", "outfile " + Fixture("listing-one-line.txt"), RESULT_DONE, true},
		{"the older header complaint alone", "err - the file header is corrupt", RESULT_DONE,
			false},
		{"encrypted headers, no password: unrar gives up at its prompt",
			"out Program aborted\nexit 255", RESULT_PASSWORD_ERROR, true},
		{"encrypted headers, wrong password", "errraw \\nIncorrect password for x.rar\nexit 11",
			RESULT_PASSWORD_ERROR, true},
		{"not an archive", "out /x/my archive.rar is not RAR archive", RESULT_ERRORS_FOUND,
			false},
		{"cut short", "errraw \\nUnexpected end of archive\nexit 1", RESULT_ERRORS_FOUND, false},
		{"an exit status alone", "exit 2", RESULT_ERRORS_FOUND, false},
	};
	for (const Case& c : cases) {
		// A new add-on for each case, so a flag or error left by one cannot pass for the result of
		// the next.
		LoadedAddon fresh("fmt_rar");
		get_ref_for_path(Archive().c_str(), &fresh->fArchiveRef);
		fStandIn.Script("unrar", c.script);
		EXPECT_EQ(c.expected, fresh->Open(&fresh->fArchiveRef, nullptr)) << c.what;
		EXPECT_EQ(c.passwordRequired, fresh->fPasswordRequired) << c.what;
	}
}

TEST_F(RarContractTest, PasswordGoesOnStandardInputNeverInTheArguments)
{
	Rar()->SetPassword("Open $esame");
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
	// "-p" stands without a value, since other processes can read a command line.
	EXPECT_EQ((Args{"v", "-c-", "-p", Archive()}), LastArgs());
	// Two lines, enough for a prompt and its repetition.
	EXPECT_EQ("Open $esame\nOpen $esame\n", fStandIn.LastCall().input);
	// unrar's prompt on standard error is no complaint.
	fStandIn.Script("unrar", "errraw \\nEnter password (will not be echoed): \\n");
	EXPECT_EQ(RESULT_DONE, Rar()->Open(&Rar()->fArchiveRef, nullptr));
}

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
	ASSERT_EQ(3, Rar()->fMimeTypeList.CountItems());
	EXPECT_STREQ("application/x-rar", static_cast<const char*>(Rar()->fMimeTypeList.ItemAt(0)));
	char* report = nullptr;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, Rar()->Delete(report, nullptr, nullptr, nullptr));

	// Both tools are needed.
	StandIn onlyRar({"rar"});
	// The tools are looked up as the add-on loads, so PATH has to change before the next line.
	// With unrar absent, fError already tells of it before any call is made.
	setenv("PATH", onlyRar.BinDir().c_str(), 1);
	LoadedAddon without("fmt_rar");
	EXPECT_EQ(RESULT_BINARY_MISSING, without->fError);
}
