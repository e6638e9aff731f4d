// Archives from elsewhere at the command: files built on zip (Java archives, wheels,
// OpenDocument, EPUB, Android packages, a zip behind a program) are recognised by their
// content; a damaged archive lists what could be read, then fails.
#include "CliRun.h"
#include "StoredZip.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ZipBased {
	const char* what;
	const char* leaf;
	std::vector<std::pair<std::string, std::string>> members;	// the first as libmagic reads it
	bool behindAProgram;
};

// Strings holding zero bytes are given their length, since a std::string made from a bare literal
// ends at the first zero.
const ZipBased kZipBased[] = {
	{"OpenDocument text", "letter.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
		{"content.xml", "<office:document-content/>"}}, false},
	{"EPUB", "book.epub", {{"mimetype", "application/epub+zip"},
		{"META-INF/container.xml", "<container/>"}}, false},
	{"Android package", "app.apk", {{"AndroidManifest.xml", std::string("\x03\x00\x08\x00", 4)},
		{"classes.dex", std::string("dex\n035\0", 8)}}, false},
	{"Python wheel", "pkg-1.0-py3-none-any.whl", {{"pkg/__init__.py", ""},
		{"pkg-1.0.dist-info/WHEEL", "Wheel-Version: 1.0\n"}}, false},
	{"zip behind a program", "installer", {{"setup.txt", "set up\n"}}, true},
};

class CliFromElsewhere : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string why = NotReady("zip", {"zip", "unzip"});
		if (!why.empty())
			GTEST_SKIP() << why;
	}

	TempDir fDir;
};

std::set<std::string> Paths(const std::vector<std::pair<std::string, bool>>& members)
{
	std::set<std::string> paths;
	for (const auto& member : members)
		paths.insert(member.first);
	return paths;
}

}	// namespace

TEST_F(CliFromElsewhere, FilesBuiltOnZipAreListedWithoutNamingTheFormat)
{
	// A real executable, whose bytes go in front of the zip in the installer case.
	std::string program = ReadFile("/bin/true");
	ASSERT_FALSE(program.empty());
	for (const ZipBased& file : kZipBased) {
		StoredZip zip;
		std::set<std::string> names;
		for (const auto& [name, data] : file.members) {
			zip.Add(name, data);
			names.insert(name);
		}
		std::string path = fDir / file.leaf;
		WriteFile(path, zip.Bytes(file.behindAProgram ? program : ""));
		EXPECT_EQ(names, Paths(ListedMembers(path))) << file.what;
		// The / is applied before the +, so each case extracts into a folder of its own, such as
		// book.epub.out.
		CliResult extracted = RunArchive({"extract", path, "-C", fDir / file.leaf + ".out"});
		EXPECT_EQ(0, extracted.status) << file.what << ": " << extracted.err;
	}
}

TEST_F(CliFromElsewhere, AJavaArchiveOfTheJdkIsListed)
{
	if (!ToolInstalled("jar"))
		GTEST_SKIP() << "the JDK's jar is not installed";
	MakeDirs(fDir / "classes/org/example");
	WriteFile(fDir / "classes/org/example/Main.class", "\xca\xfe\xba\xbe");
	ASSERT_EQ(0, Shell("cd " + Quote(fDir / "classes") + " && jar cf ../app.jar org"));
	// Two names are looked up instead of comparing the whole set, because jar adds entries of its
	// own, the manifest among them.
	std::set<std::string> paths = Paths(ListedMembers(fDir / "app.jar"));
	EXPECT_EQ(1u, paths.count("org/example/Main.class"));
	EXPECT_EQ(1u, paths.count("META-INF/MANIFEST.MF"));
}

TEST_F(CliFromElsewhere, ADamagedArchiveShowsWhatWasReadThenFails)
{
	struct Case {
		const char* what;
		const char* leaf;
		const char* first;		// a member before the damage
		std::vector<std::string> tools;
	} cases[] = {
		{"tar.xz cut in the middle", "cut.tar.xz", "m1000", {"xz", "tar"}},
		{"tar cut in the middle", "cut.tar", "m1000", {"tar"}},
		{"zip with a damaged central directory", "damaged.zip", "f1.txt", {"unzip"}},
	};
	// 200 members of incompressible data, so that the middle of the stream is the middle of
	// the members.
	MakeDirs(fDir / "src");
	std::string noise;
	// The product wraps at 32 bits, which scatters the digits: 1 gives 2654435761, 2 gives
	// 1013904226. The loop ends with at least 400000 characters, so the last member, cut from
	// 398000, still gets its full 2000.
	for (int i = 0; noise.size() < 2000 * 200; i++)
		noise += std::to_string(i * 2654435761u);
	// Numbers from 1000 to 1199 have the same width, so the shell's * sorts them in order and
	// m1000 comes first in both tar archives.
	for (int i = 0; i < 200; i++)
		WriteFile(fDir / ("src/m" + std::to_string(1000 + i)), noise.substr(i * 2000, 2000));
	ASSERT_EQ(0, Shell("cd " + Quote(fDir / "src") + " && tar -cJf ../whole.tar.xz *"));
	std::string whole = ReadFile(fDir / "whole.tar.xz");
	WriteFile(fDir / "cut.tar.xz", whole.substr(0, whole.size() / 2));
	ASSERT_EQ(0, Shell("cd " + Quote(fDir / "src") + " && tar -cf ../whole.tar *"));
	// Each member takes 2560 bytes, a 512-byte header and 2000 bytes padded to 2048. With tar's
	// usual 10240-byte records the 200 members make 522240 bytes, whose half, 261120, is exactly
	// the end of member 102; 700 more bytes pass the next header and stop 188 bytes into its data.
	std::string wholeTar = ReadFile(fDir / "whole.tar");
	// Inside a member: GNU tar takes a tar cut between two members for a whole one.
	WriteFile(fDir / "cut.tar", wholeTar.substr(0, wholeTar.size() / 2 + 700));
	StoredZip zip;
	for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
		zip.Add(name, name);
	std::string data = zip.Bytes();
	// The inner find() gives the first central directory entry, and the outer one starts 4 bytes
	// later to reach the second. Offset 28 there is the low byte of the name length: 6 for f2.txt
	// becomes 249. The entry of f1.txt stays whole, so it can still be listed.
	data[data.find("PK\x01\x02", data.find("PK\x01\x02") + 4) + 28] ^= 0xff;
	WriteFile(fDir / "damaged.zip", data);

	for (const Case& c : cases) {
		bool ready = true;
		for (const std::string& tool : c.tools)
			ready = ready && ToolInstalled(tool);
		if (!ready)
			continue;
		CliResult listed = RunArchive({"list", fDir / c.leaf, "--json"});
		EXPECT_EQ(1, listed.status) << c.what;
		EXPECT_NE(std::string::npos, listed.err.find("cannot read")) << c.what << listed.err;
		Json members;
		// Even a failed listing has to print complete JSON on standard output, with the error kept
		// to standard error.
		ASSERT_TRUE(ParseJson(listed.out, members)) << c.what << ": " << listed.out;
		EXPECT_LT(0u, members.Size()) << c.what << ": what was read is shown";
		CliResult table = RunArchive({"list", fDir / c.leaf});
		EXPECT_EQ(1, table.status) << c.what;
		EXPECT_NE(std::string::npos, table.out.find(c.first)) << c.what << ": " << table.out;

		// Extraction takes out what can be read and still fails.
		std::string into = fDir / (std::string("into-") + c.leaf);
		MakeDirs(into);
		CliResult extracted = RunArchive({"extract", fDir / c.leaf, "-C", into});
		EXPECT_EQ(1, extracted.status) << c.what << extracted.out << extracted.err;
		EXPECT_TRUE(Exists(into + "/" + c.first)) << c.what << extracted.out << extracted.err;

		// Into a folder holding files, it would overwrite what the listing never named.
		std::string busy = fDir / (std::string("busy-") + c.leaf);
		MakeDirs(busy);
		WriteFile(busy + "/mine.txt", "mine");
		CliResult refused = RunArchive({"extract", fDir / c.leaf, "-C", busy});
		EXPECT_EQ(1, refused.status) << c.what;
		EXPECT_NE(std::string::npos, refused.err.find("empty folder")) << c.what << refused.err;
		// The refusal has to leave the folder as it was: the member does not appear and the old
		// file keeps its text.
		EXPECT_FALSE(Exists(busy + "/" + c.first)) << c.what;
		EXPECT_EQ("mine", ReadFile(busy + "/mine.txt")) << c.what;
	}
}
