// One rule for every format: a path given on the command line is stored under its own name,
// from its parent folder, unless -C says the folder the paths are named from.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks, format by format, which names members get in an archive made by the built command. For
// each FormatCase the fixture first asks whether the add-on and tools are there, then lays out two
// small trees and picks an archive path with the format's extension. The test creates, adds and
// lists through the command, so the names compared are those read back from a finished archive. A
// separate test, on tar alone, covers requests that must be refused with no archive left behind.
struct FormatCase {
	const char* type;
	const char* extension;
	std::vector<std::string> tools;
};

// GoogleTest prints a parameter through this operator, so a failure shows the type, such as "zip",
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FormatCase& format)
{
	return out << format.type;
}

class CliStoredNames : public ::testing::TestWithParam<FormatCase> {
protected:
	void SetUp() override
	{
		std::string why = NotReady(GetParam().type, GetParam().tools);
		// A skip in SetUp returns at once and keeps the test body from running, so no tree is
		// written for a format that cannot run.
		if (!why.empty())
			GTEST_SKIP() << why;
		MakeDirs(fDir / "work/one/deep");
		MakeDirs(fDir / "elsewhere/two");
		WriteFile(fDir / "work/one/deep/f1.txt", "1\n");
		WriteFile(fDir / "work/one/deep/g.txt", "g\n");
		WriteFile(fDir / "elsewhere/two/f2.txt", "2\n");
		WriteFile(fDir / "elsewhere/two/f3.txt", "3\n");
		fArchive = fDir / (std::string("a") + GetParam().extension);
	}

	// Folder entries are left out and the set drops order and repeats, so the comparison rests on
	// file names alone.
	std::set<std::string> Files()
	{
		std::set<std::string> files;
		for (const auto& [path, folder] : ListedMembers(fArchive))
			if (!folder)
				files.insert(path);
		return files;
	}

	TempDir fDir;
	std::string fArchive;
};

TEST_P(CliStoredNames, EachPathIsStoredUnderItsOwnName)
{
	// Relative arguments start from work: "one/deep/f1.txt" is work/one/deep/f1.txt, and
	// "../elsewhere/two" is the folder beside work.
	CliOptions work{"", fDir / "work", {}};
	// An absolute path, a path below the current folder, a folder: each from its own parent.
	CliResult created = RunArchive({"create", fArchive, fDir / "elsewhere/two/f2.txt",
		"one/deep/f1.txt", "../elsewhere/two"}, work);
	ASSERT_EQ(0, created.status) << created.err;
	EXPECT_EQ(std::string::npos, created.err.find("warned")) << created.err;
	// The file f2.txt is stored twice without a clash: as f2.txt because it was named itself, and
	// as two/f2.txt because its folder was named.
	EXPECT_EQ((std::set<std::string>{"f2.txt", "f1.txt", "two/f2.txt", "two/f3.txt"}), Files());

	CliResult added = RunArchive({"add", fArchive, fDir / "work/one/deep/g.txt"}, work);
	ASSERT_EQ(0, added.status) << added.err;
	EXPECT_EQ(std::string::npos, added.err.find("warned")) << added.err;
	EXPECT_EQ(1u, Files().count("g.txt"));

	// With -C the paths are named from that folder, an absolute one too.
	std::string named = fDir / (std::string("named") + GetParam().extension);
	// No working folder is set here, so the relative path is found only through -C. The absolute
	// one loses the part up to work and becomes one/deep/g.txt.
	CliResult from = RunArchive({"create", named, "-C", fDir / "work", "one/deep/f1.txt",
		fDir / "work/one/deep/g.txt"});
	ASSERT_EQ(0, from.status) << from.err;
	std::set<std::string> files;
	for (const auto& [path, folder] : ListedMembers(named))
		if (!folder)
			files.insert(path);
	EXPECT_EQ((std::set<std::string>{"one/deep/f1.txt", "one/deep/g.txt"}), files);
}

INSTANTIATE_TEST_SUITE_P(Formats, CliStoredNames, ::testing::Values(
	FormatCase{"tar", ".tar", {"tar"}},
	FormatCase{"gzip", ".tar.gz", {"gzip", "tar"}},
	FormatCase{"xz", ".tar.xz", {"xz", "tar"}},
	FormatCase{"bzip2", ".tar.bz2", {"bzip2", "tar"}},
	FormatCase{"zstd", ".tar.zst", {"zstd", "tar"}},
	FormatCase{"zip", ".zip", {"zip", "unzip"}},
	FormatCase{"rar", ".rar", {"rar", "unrar"}},
	FormatCase{"7zip", ".7z", {"7za"}},
	FormatCase{"arj", ".arj", {"arj"}},
	FormatCase{"lha", ".lzh", {"lha"}}),
	[](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.type; });

TEST(CliStoredNamesRefused, ClashesAndPathsOutsideTheFolderRunNoTool)
{
	if (!AddonBuilt("tar"))
		GTEST_SKIP() << "fmt_tar is not built";
	TempDir dir;
	MakeDirs(dir / "a");
	MakeDirs(dir / "b");
	WriteFile(dir / "a/f", "a\n");
	WriteFile(dir / "b/f", "b\n");
	CliOptions here{"", dir.Path(), {}};
	struct Case {
		std::vector<std::string> args;
		const char* says;
	};
	// Both spellings of a path outside -C are tried, relative and absolute. The root folder has no
	// last part that could serve as a name.
	const Case kCases[] = {
		{{"create", "x.tar", "a/f", "b/f"}, "a/f and b/f would both be stored as f"},
		{{"create", "x.tar", "-C", "a", "../b/f"}, "is not inside"},
		{{"create", "x.tar", "-C", dir / "a", dir / "b/f"}, "is not inside"},
		{{"create", "x.tar", "/"}, "no name to be stored under"},
	};
	for (const Case& c : kCases) {
		CliResult refused = RunArchive(c.args, here);
		EXPECT_EQ(1, refused.status) << c.says;
		EXPECT_NE(std::string::npos, refused.err.find(c.says)) << refused.err;
		// All cases share one folder, so x.tar must be absent after each of them; the create below
		// relies on that too, as it passes no --force.
		EXPECT_FALSE(Exists(dir / "x.tar"));
	}
	// The same file named twice is stored once.
	CliResult twice = RunArchive({"create", "x.tar", "a/f", "b/../a/f"}, here);
	ASSERT_EQ(0, twice.status) << twice.err;
	// "b/../a/f" leads back to a/f, so the equal stored names belong to one file and do not count
	// as a clash.
	EXPECT_EQ(1u, ListedMembers(dir / "x.tar").size());
}

}	// namespace
