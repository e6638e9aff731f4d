// Every command on tar archives, through the built command and the real tar.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace {

// Drives list, extract, create, add, delete and the other commands on tar archives and checks exit
// status, messages and files on disk. Each fixture test starts from a fresh folder holding a
// source tree and an archive of it made by the real tar, so reading is tested apart from the
// command's own writing. Results are read back through the command's JSON listing, and in places
// through tar itself. Exit status 1 stands for a request that failed or was refused, 2 for options
// that are not accepted. The later CliListing tests build their own folders, for names that are
// not UTF-8 and for volume sizes.
class CliTar : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!AddonBuilt("tar"))
			GTEST_SKIP() << "fmt_tar is not built";
		// Names that a shell or a pattern reader would take apart.
		MakeDirs(fDir / "src/sub dir");
		WriteFile(fDir / "src/plain.txt", "plain\n");
		WriteFile(fDir / "src/sub dir/with blank.txt", "blank\n");
		WriteFile(fDir / "src/sub dir/$HOME*?[x].txt", "wild\n");
		// A hex escape in a C++ literal runs on over every hex digit that follows; the blank after
		// \xa9 ends it here. A letter such as "d" in that place would change the byte.
		WriteFile(fDir / "src/sub dir/caf\xc3\xa9 'q' \"d\".txt", "accents\n");
		fTar = fDir / "made by tar.tar";
		// With -C the members are stored as plain.txt and "sub dir/...", without the temporary
		// path; the expected names in the tests depend on this. A failed ASSERT here also keeps
		// the test body from running.
		ASSERT_EQ(0, Shell("tar -cf " + Quote(fTar) + " -C " + Quote(fDir / "src")
			+ " plain.txt 'sub dir'"));
	}

	// Keeps the listing's order and any repeats, and includes folders, whose paths end in "/".
	// Tests that do not care about order copy the result into a set.
	std::vector<std::string> ListedPaths(const std::string& archive)
	{
		std::vector<std::string> paths;
		for (const auto& [path, folder] : ListedMembers(archive))
			paths.push_back(path);
		return paths;
	}

	TempDir fDir;
	std::string fTar;
};

TEST_F(CliTar, ListJsonCarriesEveryFieldOfEachMember)
{
	CliResult listed = RunArchive({"list", fTar, "--json"});
	ASSERT_EQ(0, listed.status) << listed.err;
	Json json;
	ASSERT_TRUE(ParseJson(listed.out, json)) << listed.out;
	ASSERT_EQ(Json::kArray, json.kind);
	// The pointers lead into json.items, so json must stay alive and unchanged while the map is
	// used.
	std::map<std::string, const Json*> byPath;
	for (const Json& entry : json.items) {
		for (const char* field : {"path", "folder", "size", "packed", "date", "time", "method",
				"crc"})
			EXPECT_TRUE(entry.Has(field)) << field << " missing in " << entry["path"].text;
		byPath[entry["path"].text] = &entry;
	}
	// This must come before the lookups below: operator[] on a map adds a null pointer for an
	// absent key, and following it would crash the test instead of failing it.
	ASSERT_TRUE(byPath.count("plain.txt"));
	EXPECT_FALSE((*byPath["plain.txt"])["folder"].boolean);
	// "plain\n" is six bytes, the line end included.
	EXPECT_EQ(6, (*byPath["plain.txt"])["size"].number);
	// The file was written moments ago, so its time in seconds since 1970 lies above 1.7e9, a
	// moment in November 2023. A time left at 0 would fail.
	EXPECT_GT((*byPath["plain.txt"])["time"].number, 1.7e9);
	ASSERT_TRUE(byPath.count("sub dir/"));
	EXPECT_TRUE((*byPath["sub dir/"])["folder"].boolean);
	EXPECT_TRUE(byPath.count("sub dir/$HOME*?[x].txt"));
	EXPECT_TRUE(byPath.count("sub dir/caf\xc3\xa9 'q' \"d\".txt"));
}

TEST_F(CliTar, ListTableShowsOnlyTheColumnsTarFills)
{
	CliResult listed = RunArchive({"list", fTar});
	ASSERT_EQ(0, listed.status) << listed.err;
	// Only the first line is searched for column titles, so that nothing in the rows can match a
	// title by chance.
	std::string header = listed.out.substr(0, listed.out.find('\n'));
	EXPECT_NE(std::string::npos, header.find("Size"));
	EXPECT_NE(std::string::npos, header.find("Date"));
	EXPECT_NE(std::string::npos, header.find("Path"));
	for (const char* hidden : {"Packed", "Ratio", "Method", "CRC"})
		EXPECT_EQ(std::string::npos, header.find(hidden)) << hidden;
	EXPECT_NE(std::string::npos, listed.out.find("sub dir/with blank.txt"));
}

TEST_F(CliTar, ExtractWholeArchiveIntoANewFolder)
{
	// Neither "new" nor "deeper" exists yet, so the command has to make both levels.
	std::string out = fDir / "new/deeper";
	CliResult extracted = RunArchive({"extract", fTar, "-C", out});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ(ListTree(fDir / "src"), ListTree(out));
	// Standard error is not a terminal here: one plain line per member.
	EXPECT_NE(std::string::npos, extracted.err.find("extracting with blank.txt"));
}

TEST_F(CliTar, ExtractNamedMembersOnly)
{
	std::string out = fDir / "out";
	CliResult extracted = RunArchive({"extract", fTar, "-C", out, "--no-progress",
		"sub dir/$HOME*?[x].txt", "plain.txt"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	// With --no-progress even the line per member must be gone, which leaves standard error empty
	// on success.
	EXPECT_EQ("", extracted.err);
	// The "sub dir" folder was not asked for but appears because the file needs its parent. "with
	// blank.txt" must be absent: the name with * ? [x] is taken literally, not as a pattern.
	std::map<std::string, std::string> expected = {{"plain.txt", "plain\n"},
		{"sub dir", "<dir>"}, {"sub dir/$HOME*?[x].txt", "wild\n"}};
	EXPECT_EQ(expected, ListTree(out));
}

TEST_F(CliTar, ANameThatIsNoMemberIsRefusedBeforeAnyToolRuns)
{
	for (const char* command : {"extract", "delete"}) {
		std::string before = ReadFile(fTar);
		// The first name is a real member and only the second is wrong. The unchanged bytes show
		// that delete did not remove plain.txt before it met the bad name.
		CliResult result = RunArchive({command, fTar, "plain.txt", "sub dir/nothing.txt"},
			{"", fDir / "src", {}});
		EXPECT_EQ(1, result.status) << command;
		EXPECT_NE(std::string::npos, result.err.find("sub dir/nothing.txt is not a member"))
			<< result.err;
		EXPECT_EQ(before, ReadFile(fTar)) << command;
	}
	// A folder is named with or without its "/".
	CliResult extracted = RunArchive({"extract", fTar, "-C", fDir / "out", "sub dir"});
	EXPECT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ("blank\n", ReadFile(fDir / "out/sub dir/with blank.txt"));
}

TEST_F(CliTar, ANamedFolderIsExtractedAndDeletedWhole)
{
	// The request names the folder's entry and every member below it: GNU tar, which takes a
	// folder's name for its content as well, must not call the members not found.
	CliResult extracted = RunArchive({"extract", fTar, "-C", fDir / "out", "--no-progress",
		"sub dir/"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	// The expected tree comes from the source folder: everything but plain.txt, with the "sub dir"
	// entry itself still in it.
	std::map<std::string, std::string> below = ListTree(fDir / "src");
	below.erase("plain.txt");
	EXPECT_EQ(below, ListTree(fDir / "out"));

	CliResult deleted = RunArchive({"delete", fTar, "sub dir"});
	ASSERT_EQ(0, deleted.status) << deleted.err;
	EXPECT_EQ(std::vector<std::string>{"plain.txt"}, ListedPaths(fTar));
	// The shell strips the last line end from tar's output, so this holds only when plain.txt is
	// the single member left.
	EXPECT_EQ(0, Shell("test \"$(tar -tf " + Quote(fTar) + ")\" = plain.txt"));
}

TEST_F(CliTar, ExtractIntoAPlainFileFailsAndLeavesItAlone)
{
	WriteFile(fDir / "file", "keep");
	CliResult extracted = RunArchive({"extract", fTar, "-C", fDir / "file"});
	EXPECT_EQ(1, extracted.status);
	EXPECT_NE(std::string::npos, extracted.err.find("destination missing (edie)"));
	EXPECT_EQ("keep", ReadFile(fDir / "file"));
}

TEST_F(CliTar, CreateAddDeleteRoundTrip)
{
	std::string archive = fDir / "new.tar";
	CliResult created = RunArchive({"create", archive, "-C", fDir / "src", "plain.txt",
		"sub dir"});
	ASSERT_EQ(0, created.status) << created.err;
	EXPECT_NE(std::string::npos, created.out.find("created"));

	WriteFile(fDir / "more.txt", "more\n");
	// The working folder is the one that holds more.txt, so the bare name is found there and
	// stored as it is.
	CliResult added = RunArchive({"add", archive, "more.txt"}, {"", fDir.Path(), {}});
	ASSERT_EQ(0, added.status) << added.err;
	EXPECT_NE(std::string::npos, added.out.find("added 1 member"));

	CliResult deleted = RunArchive({"delete", archive, "plain.txt",
		"sub dir/$HOME*?[x].txt"});
	ASSERT_EQ(0, deleted.status) << deleted.err;

	std::vector<std::string> paths = ListedPaths(archive);
	std::set<std::string> listed(paths.begin(), paths.end());
	// Five entries were created, one was added and two were deleted, which leaves these four.
	std::set<std::string> expected = {"sub dir/", "sub dir/with blank.txt",
		"sub dir/caf\xc3\xa9 'q' \"d\".txt", "more.txt"};
	EXPECT_EQ(expected, listed);
	// What the real tool sees agrees.
	EXPECT_EQ(0, Shell("tar -tf " + Quote(archive) + " | grep -qx more.txt"));
	// The pipeline's status is that of grep: 0 when a whole line equals the name, something else
	// when none does.
	EXPECT_NE(0, Shell("tar -tf " + Quote(archive) + " | grep -qx plain.txt"));
}

TEST_F(CliTar, CreateRefusesToReplaceAnArchiveWithoutForce)
{
	std::string before = ReadFile(fTar);
	CliResult refused = RunArchive({"create", fTar, "-C", fDir / "src", "plain.txt"});
	EXPECT_EQ(1, refused.status);
	EXPECT_NE(std::string::npos, refused.err.find("--force"));
	EXPECT_EQ(before, ReadFile(fTar));

	CliResult forced = RunArchive({"create", fTar, "-C", fDir / "src", "plain.txt",
		"--force"});
	ASSERT_EQ(0, forced.status) << forced.err;
	// A forced create replaces the archive instead of adding to it: "sub dir" and its files,
	// present before, must be gone.
	EXPECT_EQ(std::vector<std::string>{"plain.txt"}, ListedPaths(fTar));
}

TEST_F(CliTar, CreateOfAMissingPathRunsNoToolAndLeavesNoArchive)
{
	// plain.txt does exist, so one good path is not enough: the whole request has to fail on the
	// missing one.
	std::string archive = fDir / "never.tar";
	CliResult created = RunArchive({"create", archive, "-C", fDir / "src", "plain.txt",
		"no such file"});
	EXPECT_EQ(1, created.status);
	EXPECT_NE(std::string::npos, created.err.find("no such file"));
	EXPECT_FALSE(Exists(archive));
	// No scratch file stays beside it either.
	for (const auto& [path, content] : ListTree(fDir.Path()))
		EXPECT_EQ(std::string::npos, path.find(".archive-")) << path;
}

TEST_F(CliTar, TestAndCommentAreNotSupportedForTar)
{
	CliResult tested = RunArchive({"test", fTar});
	EXPECT_EQ(1, tested.status);
	EXPECT_NE(std::string::npos, tested.err.find("archive: not supported (anso)"));
	CliResult comment = RunArchive({"comment", fTar});
	EXPECT_EQ(1, comment.status);
	EXPECT_NE(std::string::npos, comment.err.find("not supported (anso)"));
}

TEST_F(CliTar, SettingsOfTarAreEmptyAndASettingIsRefused)
{
	CliResult settings = RunArchive({"settings", "tar"});
	EXPECT_EQ(0, settings.status);
	EXPECT_NE(std::string::npos, settings.out.find("no settings"));
	CliResult refused = RunArchive({"extract", fTar, "-C", fDir / "out",
		"--set", "Compression Level/9"});
	// Status 2, not 1, sets a setting the format does not know apart from a failed extraction. The
	// absent folder shows that the refusal comes before the destination is made.
	EXPECT_EQ(2, refused.status);
	EXPECT_FALSE(Exists(fDir / "out"));
}

TEST_F(CliTar, SniffedContentWinsOverAMisleadingName)
{
	std::string misnamed = fDir / "really a tar.zip";
	// The bytes are a tar archive while the name says zip, so the listing works only if the
	// content decides the format.
	ASSERT_EQ(0, Shell("cp " + Quote(fTar) + " " + Quote(misnamed)));
	std::vector<std::string> paths = ListedPaths(misnamed);
	EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), "plain.txt"));
}

TEST_F(CliTar, DamagedArchiveFailsWithTheToolsText)
{
	std::string damaged = fDir / "damaged.tar";
	// 700 bytes are more than one 512-byte tar block, so tar can read a full header block and
	// finds it invalid instead of merely too short. Giving --format leaves nothing to be
	// recognised from the content.
	WriteFile(damaged, std::string(700, 'x'));
	CliResult listed = RunArchive({"list", damaged, "--format", "tar"});
	EXPECT_EQ(1, listed.status);
	EXPECT_NE(std::string::npos, listed.err.find("errors found (errf)"));
	EXPECT_NE(std::string::npos, listed.err.find("tar:")) << listed.err;
}

TEST_F(CliTar, MissingToolNamesTheToolAndItsPackage)
{
	TempDir emptyPath;
	// PATH holds one empty folder for this run, so a search for tar finds nothing even on a
	// machine that has it.
	CliResult listed = RunArchive({"list", fTar}, {"", "", {{"PATH", emptyPath.Path()}}});
	EXPECT_EQ(1, listed.status);
	EXPECT_NE(std::string::npos, listed.err.find("archive: tool missing (axnf)")) << listed.err;
	EXPECT_NE(std::string::npos, listed.err.find("tar (Debian package tar)")) << listed.err;
}

TEST_F(CliTar, FormatsJsonReportsTheTarAddOnAndItsTool)
{
	CliResult formats = RunArchive({"formats", "--json"});
	ASSERT_EQ(0, formats.status) << formats.err;
	Json json;
	ASSERT_TRUE(ParseJson(formats.out, json)) << formats.out;
	// Stays null when no entry has the type "tar", and the ASSERT after the loop stops the test
	// before it is followed. It points into json.items.
	const Json* tar = nullptr;
	for (const Json& format : json.items)
		if (format["type"].text == "tar")
			tar = &format;
	ASSERT_NE(nullptr, tar);
	EXPECT_EQ(".tar", (*tar)["extension"].text);
	EXPECT_EQ("aard", (*tar)["statusCode"].text);
	ASSERT_EQ(Json::kArray, (*tar)["mimeTypes"].kind);
	EXPECT_EQ("application/tar", (*tar)["mimeTypes"][0].text);
	ASSERT_EQ(1u, (*tar)["tools"].Size());
	EXPECT_EQ("tar", (*tar)["tools"][0]["name"].text);
	// An absent field reads as a null value, so checking for kString catches a missing path as
	// well as a null one.
	EXPECT_EQ(Json::kString, (*tar)["tools"][0]["path"].kind);
}

}	// namespace

namespace {

// Names for scripts: one a line as stored, and in --json the bytes of a name that is not UTF-8,
// which a script hands back to extract as they are.
TEST(CliListing, NamesForScriptsKeepEveryByte)
{
	if (!AddonBuilt("tar"))
		GTEST_SKIP() << "fmt_tar is not built";
	TempDir dir;
	MakeDirs(dir / "src");
	// Neither high byte is valid UTF-8 here: \xe9 would need two continuation bytes after it, and
	// \x80 is a continuation byte with no lead byte before it.
	const std::string latin1 = "caf\xe9 \x80.txt";
	WriteFile(dir / ("src/" + latin1), "latin\n");
	WriteFile(dir / "src/plain.txt", "plain\n");
	std::string archive = dir / "names.tar";
	ASSERT_EQ(0, Shell("tar -cf " + Quote(archive) + " -C " + Quote(dir / "src") + " "
		+ Quote(latin1) + " plain.txt"));

	CliResult names = RunArchive({"list", archive, "--names"});
	ASSERT_EQ(0, names.status) << names.err;
	// The order is the one in which tar was given the names, and the high bytes must come through
	// unreplaced.
	EXPECT_EQ(latin1 + "\nplain.txt\n", names.out);

	CliResult listed = RunArchive({"list", archive, "--json"});
	ASSERT_EQ(0, listed.status) << listed.err;
	Json json;
	ASSERT_TRUE(ParseJson(listed.out, json)) << listed.out;
	ASSERT_EQ(2u, json.Size());
	// The name is ten bytes, which base64 turns into 16 characters; one byte is left over after
	// three groups of three, hence the two "=" at the end.
	EXPECT_EQ("Y2Fm6SCALnR4dA==", json[0]["pathBase64"].text);
	// A name that is valid UTF-8 gets no pathBase64, so the field's presence tells a script when
	// to use it instead of path.
	EXPECT_FALSE(json[1].Has("pathBase64"));
	// The real base64 tool decodes the name into a file, as a script might, and ReadFile hands
	// those bytes to extract. This proves the round trip without reusing latin1 as the argument.
	ASSERT_EQ(0, Shell("printf %s " + json[0]["pathBase64"].text + " | base64 -d > "
		+ Quote(dir / "name")));
	CliResult extracted = RunArchive({"extract", archive, "-C", dir / "out",
		ReadFile(dir / "name")});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ("latin\n", ReadFile(dir / ("out/" + latin1)));
}

TEST(CliListing, AVolumeSizeTheFormatCannotSplitMakesNoArchive)
{
	if (!AddonBuilt("tar"))
		GTEST_SKIP() << "fmt_tar is not built";
	TempDir dir;
	WriteFile(dir / "big.bin", std::string(50000, 'b'));
	CliOptions here{"", dir.Path(), {}};
	// 50000 bytes at 10k a volume would need several volumes, so the size cannot be met by a
	// single one.
	CliResult created = RunArchive({"create", "v.tar", "big.bin", "--volume-size", "10k"}, here);
	EXPECT_EQ(1, created.status);
	EXPECT_NE(std::string::npos, created.err.find("does not split")) << created.err;
	// Comparing the whole folder rules out a partial archive and a scratch file alike, and shows
	// the source unchanged.
	EXPECT_EQ((std::map<std::string, std::string>{{"big.bin", std::string(50000, 'b')}}),
		ListTree(dir.Path()));
	// Zero, an unknown suffix, a suffix without a number and a negative number are bad options and
	// give 2; the well-formed 10k above gave 1 because the format cannot split.
	for (const char* size : {"0", "10x", "k", "-5"})
		EXPECT_EQ(2, RunArchive({"create", "v.tar", "big.bin", "--volume-size", size},
			here).status) << size;
	// There is no v.tar at this point, yet the status is 2 and not 1: the option itself is refused
	// for add.
	EXPECT_EQ(2, RunArchive({"add", "v.tar", "big.bin", "--volume-size", "1m"}, here).status);
}

}	// namespace
