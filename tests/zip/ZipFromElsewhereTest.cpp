// Archives as they come from other systems and tools, through the add-on and the real unzip
// and zip: long names, names with control characters, Windows-made and self-extracting
// archives, damaged central directories, and an unzip without the comment writer.
#include "StoredZip.h"
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <set>

namespace {

class ZipFromElsewhereTest : public ::testing::Test {
protected:
	ZipFromElsewhereTest() : fAddon("fmt_zip") {}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "unzip, zip and zipnote are installed";
	}

	status_t Open(const std::string& archive)
	{
		fAddon->ClearEntries();
		fAddon->ClearErrorText();
		entry_ref ref = RefFor(archive);
		return fAddon->Open(&ref, nullptr);
	}

	std::vector<std::string> Listed()
	{
		std::vector<std::string> names;
		for (const auto& entry : EntryNames(fAddon.Get()))
			names.push_back(entry.first);
		return names;
	}

	// Extracts into a new folder below the test's; its tree, or a note of the failure.
	std::map<std::string, std::string> Extracted(const BMessage* request = nullptr)
	{
		std::string folder = fDir / ("out" + std::to_string(fOutputs++));
		MakeDirs(folder);
		entry_ref out = RefFor(folder);
		ProgressRecorder progress;
		fAddon->ClearErrorText();
		status_t result = fAddon->Extract(&out, const_cast<BMessage*>(request),
			progress.Messenger(), nullptr);
		if (result != RESULT_DONE)
			return {{"failed", fAddon->ErrorText()}};
		return ListTree(folder);
	}

	status_t Tested()
	{
		char* report = nullptr;
		ProgressRecorder progress;
		status_t result = fAddon->Test(report, progress.Messenger(), nullptr);
		delete[] report;
		return result;
	}

	TempDir fDir;
	LoadedAddon fAddon;
	int fOutputs = 0;
};

}	// namespace

TEST_F(ZipFromElsewhereTest, ExtractionWorksWithEitherMarkOfExtractAttributes)
{
	// Debian's unzip has no -J: the unmarked item must not cost the extraction.
	StoredZip zip;
	zip.Add("a.txt", "a\n");
	std::string archive = fDir / "a.zip";
	WriteFile(archive, zip.Bytes());
	ASSERT_EQ(RESULT_DONE, Open(archive));
	for (bool marked : {true, false}) {
		fAddon->fSettingsMenu->FindItem("Extract attributes")->SetMarked(marked);
		EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", "a\n"}}), Extracted())
			<< marked;
	}
}

TEST_F(ZipFromElsewhereTest, LongMemberNamesAreListedAndExtracted)
{
	// A deep tree from another system: a path of 1,508 bytes, longer than one listing read.
	std::string deep;
	for (int i = 0; i < 60; i++)
		deep += "d" + std::to_string(100 + i) + std::string(20, 'x') + "/";
	deep += "file.txt";
	StoredZip zip;
	zip.Add("short.txt", "s\n");
	zip.Add(deep, "deep\n");
	zip.Add("zz.txt", "z\n");
	std::string archive = fDir / "long.zip";
	WriteFile(archive, zip.Bytes());
	ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
	EXPECT_EQ((std::vector<std::string>{"short.txt", deep, "zz.txt"}), Listed());
	std::map<std::string, std::string> tree = Extracted();
	EXPECT_EQ("deep\n", tree[deep]);
	BMessage request = PathsMessage({deep});
	EXPECT_EQ("deep\n", Extracted(&request)[deep]);
}

TEST_F(ZipFromElsewhereTest, ADamagedCentralDirectoryIsNoCompleteListing)
{
	// One byte of the second member's name length damaged: unzip lists the first member, then
	// stops without a word and exits with 51.
	StoredZip zip;
	for (const char* name : {"f1.txt", "f2.txt", "f3.txt"})
		zip.Add(name, name);
	std::string data = zip.Bytes();
	size_t second = data.find("PK\x01\x02", data.find("PK\x01\x02") + 4);
	ASSERT_NE(std::string::npos, second);
	data[second + 28] ^= 0xff;
	std::string archive = fDir / "damaged.zip";
	WriteFile(archive, data);
	EXPECT_EQ(RESULT_ERRORS_FOUND, Open(archive));
	std::vector<std::string> listed = Listed();
	ASSERT_FALSE(listed.empty());
	EXPECT_EQ("f1.txt", listed[0]) << "what was read stays";
	EXPECT_GT(3u, listed.size());
	EXPECT_STRNE("", fAddon->ErrorText());
	EXPECT_EQ(1u, Extracted().count("failed"));
	EXPECT_EQ(RESULT_ERRORS_FOUND, Tested());
}

TEST_F(ZipFromElsewhereTest, WarningsLetTheWorkSucceed)
{
	StoredZip plain;
	plain.Add("f1.txt", "one\n");
	plain.Add("sub/f2.txt", "two\n");
	StoredZip windows;
	windows.Add("dir\\file.txt", "from windows\n", 0);
	windows.Add("top.txt", "top\n", 0);
	MakeDirs(fDir / "we[i]rd*?");
	struct Case {
		const char* what;
		std::string path;
		std::string data;
		std::map<std::string, std::string> tree;
	} cases[] = {
		// "extra bytes at beginning or within zipfile": a self-extractor made without zip -A.
		{"data in front", fDir / "sfx.zip", plain.Bytes(std::string(4096, '\x7f')),
			{{"f1.txt", "one\n"}, {"sub", "<dir>"}, {"sub/f2.txt", "two\n"}}},
		// "appears to use backslashes as path separators"
		{"made on Windows", fDir / "win.zip", windows.Bytes(),
			{{"dir", "<dir>"}, {"dir/file.txt", "from windows\n"}, {"top.txt", "top\n"}}},
		// unzip reads the operand as a pattern and notes "1 archive had warnings".
		{"empty, in a folder named with [ ] * ?", fDir / "we[i]rd*?/empty[1].zip",
			StoredZip().Bytes(), {}},
	};
	for (const Case& c : cases) {
		WriteFile(c.path, c.data);
		EXPECT_EQ(RESULT_DONE, Open(c.path)) << c.what << ": " << fAddon->ErrorText();
		EXPECT_EQ(c.tree, Extracted()) << c.what;
		EXPECT_EQ(RESULT_DONE, Tested()) << c.what;
	}
}

TEST_F(ZipFromElsewhereTest, AnArchiveNamedWithAWildcardIsThatArchiveOnly)
{
	StoredZip one;
	one.Add("mine.txt", "mine\n");
	StoredZip other;
	other.Add("other.txt", "other\n");
	WriteFile(fDir / "b*.zip", one.Bytes());
	WriteFile(fDir / "bx.zip", other.Bytes());
	ASSERT_EQ(RESULT_DONE, Open(fDir / "b*.zip"));
	EXPECT_EQ((std::vector<std::string>{"mine.txt"}), Listed());
	EXPECT_EQ((std::map<std::string, std::string>{{"mine.txt", "mine\n"}}), Extracted());
}

TEST_F(ZipFromElsewhereTest, NamesWithControlCharactersGoByTheirListedForm)
{
	// unzip lists "new\nline.txt" as new^Jline.txt, and writes it as newline.txt; a name that
	// holds the caret itself is a member of its own.
	StoredZip zip;
	zip.Add("new\nline.txt", "line end\n");
	zip.Add("esc\x1b[31m.txt", "escape\n");
	zip.Add("lit^Jeral.txt", "caret\n");
	zip.Add("plain.txt", "plain\n");
	std::string archive = fDir / "control.zip";
	WriteFile(archive, zip.Bytes());
	ASSERT_EQ(RESULT_DONE, Open(archive));
	std::vector<std::string> listed = Listed();
	EXPECT_EQ((std::vector<std::string>{"new^Jline.txt", "esc^[[31m.txt", "lit^Jeral.txt",
		"plain.txt"}), listed);

	BMessage request = PathsMessage({"new^Jline.txt", "esc^[[31m.txt", "lit^Jeral.txt"});
	EXPECT_EQ((std::map<std::string, std::string>{{"newline.txt", "line end\n"},
		{"esc[31m.txt", "escape\n"}, {"lit^Jeral.txt", "caret\n"}}), Extracted(&request));

	BMessage doomed = PathsMessage({"new^Jline.txt"});
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &doomed, progress.Messenger(), nullptr))
		<< fAddon->ErrorText();
	ASSERT_EQ(RESULT_DONE, Open(archive));
	EXPECT_EQ((std::vector<std::string>{"esc^[[31m.txt", "lit^Jeral.txt", "plain.txt"}),
		Listed());
}

TEST_F(ZipFromElsewhereTest, ArchivesOtherProgramsMadeAreReadAsUnzipReadsThem)
{
	// tests/fixtures/zip (see its README): members stored without a name, a zip64 member,
	// Unicode Path fields that do not match their names, end records that name a disk of a set
	// with no other volume there. unzip lists and tests each, with at most a warning.
	typedef std::map<std::string, std::string> Tree;
	struct Case {
		const char* fixture;
		std::vector<std::string> listed;
		const char* warned;			// in the error text of the listing, or null
		bool extracts;				// unzip cannot make a file without a name
		Tree tree;
	} cases[] = {
		{"zip64-iocz.zip", {"(no name)"}, nullptr, false, {}},
		{"filename_duplicate_empty.zip", {"(no name)", "(no name)"}, nullptr, false, {}},
		{"test_read_format_zip_7075_utf8_paths.zip", {"File 1.txt", "File 2 - \xf6.txt",
			"File 3 - \xe4.txt", "File 4 - \xc3\xa5.txt"}, "Unicode Path checksum invalid",
			true, {{"File 1.txt", "Test file"}, {"File 2 - \xf6.txt", "Test file"},
			{"File 3 - \xe4.txt", "Test file"}, {"File 4 - \xc3\xa5.txt", "Test file"}}},
		{"multidisk.zip", {"testfile.txt"}, "claims to be last disk", true,
			{{"testfile.txt", ""}}},
		{"yauzl-disk-number-1.zip", {"a.txt", "b.txt"}, "claims to be last disk", true,
			{{"a.txt", "asdf\n"}, {"b.txt", "bsdf\n"}}},
	};
	for (const Case& c : cases) {
		std::string archive = fDir / c.fixture;
		WriteFile(archive, ReadFile(std::string(FIXTURE_DIR) + "/zip/" + c.fixture));
		EXPECT_EQ(RESULT_DONE, Open(archive)) << c.fixture << ": " << fAddon->ErrorText();
		EXPECT_EQ(c.listed, Listed()) << c.fixture;
		if (c.warned != nullptr) {
			EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), c.warned)) << c.fixture;
		}
		EXPECT_TRUE(fAddon->CanAddFiles()) << c.fixture << ": no split archive";
		EXPECT_EQ(RESULT_DONE, Tested()) << c.fixture << ": " << fAddon->ErrorText();
		Tree extracted = Extracted();
		if (c.extracts)
			EXPECT_EQ(c.tree, extracted) << c.fixture;
		else
			EXPECT_EQ(1u, extracted.count("failed")) << c.fixture;
	}

	// The members without a name are asked for by the name they are listed under.
	std::string archive = fDir / "zip64-iocz.zip";
	fAddon->ClearEntries();
	BMessage request = PathsMessage({"(no name)"});
	entry_ref ref = RefFor(archive);
	EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, &request)) << fAddon->ErrorText();
	EXPECT_EQ((std::vector<std::string>{"(no name)"}), Listed());
	EXPECT_STREQ("4194304", static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(0))->fSizeStr);
}

TEST(ZipWithoutZipnoteTest, TheCommentIsReadWithUnzipAlone)
{
	TempDir dir;
	std::string archive = dir / "c.zip";
	WriteFile(dir / "a.txt", "a\n");
	WriteFile(dir / "comment", "read without zipnote\n");
	ASSERT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && zip -q -z c.zip a.txt < comment"));
	// A PATH with unzip and zip, and no zipnote.
	MakeDirs(dir / "bin");
	for (const char* tool : {"unzip", "zip"})
		ASSERT_EQ(0, Shell("ln -s \"$(command -v " + std::string(tool) + ")\" "
			+ Quote(dir / "bin") + "/"));
	std::string oldPath = getenv("PATH");
	setenv("PATH", (dir / "bin").c_str(), 1);
	LoadedAddon addon("fmt_zip");
	setenv("PATH", oldPath.c_str(), 1);
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	EXPECT_EQ(RESULT_OPTIONAL_BINARY_MISSING, addon->fError);
	EXPECT_FALSE(addon->SupportsComment()) << "it cannot write one";
	entry_ref ref = RefFor(archive);
	ASSERT_EQ(RESULT_DONE, addon->Open(&ref, nullptr));
	char* comment = nullptr;
	EXPECT_EQ(RESULT_DONE, addon->GetComment(comment));
	ASSERT_NE(nullptr, comment);
	EXPECT_STREQ("read without zipnote\n", comment);
	delete[] comment;
}
