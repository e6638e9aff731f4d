// fmt_gzip, fmt_xz and fmt_bzip2 with the real gzip, xz, bzip2 and GNU tar: archives made on the
// spot, run through the add-on as the host loads it, checked on disk and with the bare tools.
#include "CompressedTestSupport.h"

#include "ArchiverCodes.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace {

typedef std::map<std::string, std::string> Tree;
typedef std::vector<std::string> Strings;

// Names a shell would read as code if they were not quoted.
const char* const kShellName = "it's \"q\" $HOME `touch pwned1` $(touch pwned2); touch pwned3\n&";

std::string Upper(std::string text)
{
	for (char& c : text)
		c = (char)toupper((unsigned char)c);
	return text;
}

class CompressedRealToolTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedRealToolTest()
		: fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->InitCheck());
		// Shell texts run here; a name read as code would leave its sentinel files here.
		ASSERT_EQ(0, chdir(fWorkingFolder.Path().c_str()));
		fSource = fDir / "source";
		MakeDirs(fSource + "/sub");
		WriteFile(fSource + "/a.txt", "alpha\n");
		WriteFile(fSource + "/sub/b c.txt", "bravo\n");
		WriteFile(fSource + "/sub/star*[x].txt", "charlie\n");
	}

	void TearDown() override
	{
		for (const std::string& folder : {fWorkingFolder.Path(), fDir.Path()})
			for (const char* sentinel : {"pwned1", "pwned2", "pwned3"})
				EXPECT_FALSE(Exists(folder + "/" + sentinel)) << folder << " " << sentinel;
		EXPECT_EQ(0, chdir("/"));
	}

	std::string Tool() const { return GetParam().tool; }

	// The source tree as a tar compressed by the bare tool.
	std::string MakeArchive(const std::string& name)
	{
		std::string archive = fDir / name;
		EXPECT_EQ(0, Shell("tar -cf - -C " + Quote(fSource) + " a.txt sub | " + Tool() + " -c > "
			+ Quote(archive)));
		return archive;
	}

	// What the bare tools find in a compressed tar, sorted; empty when they fail.
	Strings BareMembers(const std::string& archive)
	{
		std::string listing = fDir / "bare-listing";
		if (Shell(Tool() + " -dc " + Quote(archive) + " | tar -tf - > " + Quote(listing)) != 0)
			return Strings();
		Strings members;
		std::string text = ReadFile(listing);
		size_t start = 0;
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			members.push_back(text.substr(start, end - start));
		unlink(listing.c_str());
		std::sort(members.begin(), members.end());
		return members;
	}

	// The members as the bare tools extract them.
	Tree BareTree(const std::string& archive)
	{
		TempDir into;
		EXPECT_EQ(0, Shell(Tool() + " -dc " + Quote(archive) + " | tar -xf - -C "
			+ Quote(into.Path())));
		return ListTree(into.Path());
	}

	status_t Open(const std::string& archive)
	{
		fArchiveRef = RefFor(archive);
		fAddon->ClearEntries();
		return fAddon->Open(&fArchiveRef, nullptr);
	}

	std::set<std::string> ListedNames()
	{
		std::set<std::string> names;
		for (const auto& entry : EntryNames(fAddon.Get()))
			names.insert(entry.first);
		return names;
	}

	status_t ExtractAll(const std::string& into, ProgressRecorder* progress = nullptr)
	{
		entry_ref destination = RefFor(into);
		return fAddon->Extract(&destination, nullptr, progress ? progress->Messenger() : nullptr,
			nullptr);
	}

	LoadedAddon fAddon;
	TempDir fDir;
	TempDir fWorkingFolder;
	std::string fSource;
	entry_ref fArchiveRef;
};

const std::set<std::string> kMembers = {"a.txt", "sub/", "sub/b c.txt", "sub/star*[x].txt"};

TEST_P(CompressedRealToolTest, CompressedTarsOpenListExtractAndTestUnderEverySuffix)
{
	Strings names = {"x" + GetParam().extension, "x" + GetParam().shortTar,
		"UPPER" + Upper(GetParam().extension),
		"content-only" + GetParam().single};
	if (Tool() == "bzip2")
		names.push_back("x.tbz2");
	names.push_back(std::string(kShellName) + GetParam().extension);
	for (const std::string& name : names) {
		SCOPED_TRACE(name);
		std::string archive = MakeArchive(name);
		ASSERT_EQ(RESULT_DONE, Open(archive));
		EXPECT_EQ(kMembers, ListedNames());
		EXPECT_TRUE(fAddon->CanAddFiles());

		TempDir destination;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, ExtractAll(destination.Path(), &progress));
		EXPECT_EQ(ListTree(fSource), ListTree(destination.Path()));
		EXPECT_EQ(3u, progress.Records().size());

		TempDir one;
		entry_ref oneRef = RefFor(one.Path());
		BMessage request = PathsMessage({"sub/star*[x].txt"});
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&oneRef, &request, nullptr, nullptr));
		EXPECT_EQ((Tree{{"sub", "<dir>"}, {"sub/star*[x].txt", "charlie\n"}}),
			ListTree(one.Path()));

		char untouched[] = "untouched";
		char* report = untouched;
		EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr));
		EXPECT_EQ(untouched, report);
	}
}

TEST_P(CompressedRealToolTest, AddAndDeleteRecompressAndTheArchiveOpensAgain)
{
	for (const std::string& name : {"x" + GetParam().extension,
			std::string(kShellName) + GetParam().extension}) {
		SCOPED_TRACE(name);
		std::string archive = MakeArchive(name);
		ASSERT_EQ(RESULT_DONE, Open(archive));

		std::string more = fDir / "more";
		MakeDirs(more);
		WriteFile(more + "/new file.txt", "delta\n");
		BMessage files = PathsMessage({"new file.txt"});
		BMessage added;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, fAddon->Add(false, more.c_str(), &files, &added,
			progress.Messenger(), nullptr));
		EXPECT_EQ((Strings{"new file.txt"}), StringsOf(added));
		EXPECT_EQ((Strings{"a.txt", "new file.txt", "sub/", "sub/b c.txt", "sub/star*[x].txt"}),
			BareMembers(archive));

		BMessage request = PathsMessage({"sub/star*[x].txt", "a.txt"});
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr));
		Tree expected = {{"sub", "<dir>"}, {"sub/b c.txt", "bravo\n"},
			{"new file.txt", "delta\n"}};
		EXPECT_EQ(expected, BareTree(archive));

		// Still the same archive: no file was left beside it.
		Tree besides = ListTree(fDir.Path());
		EXPECT_EQ(0u, std::count_if(besides.begin(), besides.end(),
			[](const Tree::value_type& entry) { return entry.first.find(".new-")
				!= std::string::npos; }));

		ASSERT_EQ(RESULT_DONE, Open(archive));
		EXPECT_EQ((std::set<std::string>{"sub/", "sub/b c.txt", "new file.txt"}), ListedNames());
	}
}

// The recompressed archive replaces the old one as the same kind of file: its permissions
// stay, and a link to the archive stays a link to the changed archive.
TEST_P(CompressedRealToolTest, RecompressionKeepsPermissionsAndLinks)
{
	std::string archive = MakeArchive("x" + GetParam().extension);
	ASSERT_EQ(0, chmod(archive.c_str(), 0640));
	std::string link = fDir / ("link" + GetParam().extension);
	ASSERT_EQ(0, symlink(archive.c_str(), link.c_str()));
	ASSERT_EQ(RESULT_DONE, Open(link));

	BMessage request = PathsMessage({"a.txt"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr));
	struct stat info;
	ASSERT_EQ(0, lstat(link.c_str(), &info));
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	ASSERT_EQ(0, lstat(archive.c_str(), &info));
	EXPECT_EQ(0640u, info.st_mode & 07777);
	EXPECT_EQ((Strings{"sub/", "sub/b c.txt", "sub/star*[x].txt"}), BareMembers(archive));
}

TEST_P(CompressedRealToolTest, CreateMakesAnArchiveTheBareToolsRead)
{
	// An archive of the same name opened before must not leak into the new one.
	std::string old = MakeArchive("made" + GetParam().extension);
	ASSERT_EQ(RESULT_DONE, Open(old));

	TempDir elsewhere;
	std::string archive = elsewhere / ("made" + GetParam().extension);
	BPath path(archive.c_str());
	BMessage files = PathsMessage({"sub"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, fSource.c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_EQ((Strings{"sub/", "sub/b c.txt", "sub/star*[x].txt"}), BareMembers(archive));
	EXPECT_EQ((Tree{{"sub", "<dir>"}, {"sub/b c.txt", "bravo\n"},
		{"sub/star*[x].txt", "charlie\n"}}), BareTree(archive));
	EXPECT_EQ(RefFor(archive), fAddon->fArchiveRef);
	EXPECT_EQ(0, Shell(Tool() + " -t " + Quote(archive)));

	// The object stays on the new archive.
	WriteFile(fDir / "later.txt", "echo\n");
	BMessage later = PathsMessage({"later.txt"});
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &later, nullptr, nullptr,
		nullptr));
	EXPECT_EQ((Strings{"later.txt", "sub/", "sub/b c.txt", "sub/star*[x].txt"}),
		BareMembers(archive));
	EXPECT_EQ(kMembers.size(), BareMembers(old).size());
}

TEST_P(CompressedRealToolTest, SingleCompressedFilesOpenExtractAndTest)
{
	for (const std::string& leaf : {std::string("notes.txt"), std::string(kShellName) + ".txt"}) {
		SCOPED_TRACE(leaf);
		WriteFile(fDir / leaf, "hello world\n");
		ASSERT_EQ(0, Shell(Tool() + " -f " + Quote(fDir / leaf)));
		std::string archive = fDir / (leaf + GetParam().single);
		ASSERT_EQ(RESULT_DONE, Open(archive));
		EXPECT_FALSE(fAddon->CanAddFiles());
		ASSERT_EQ(1, fAddon->EntriesList()->CountItems());
		ArchiveEntry* entry = EntryAt(fAddon.Get(), 0);
		if (leaf == "notes.txt" || !GetParam().toolListing) {
			EXPECT_EQ(leaf, entry->fPathStr);
		}
		EXPECT_STREQ("12", entry->fSizeStr);
		off_t packed = 0;
		BEntry(archive.c_str()).GetSize(&packed);
		if (Tool() == "xz") {
			EXPECT_EQ(std::to_string(packed), entry->fPackedStr);
			EXPECT_STREQ("CRC64", entry->fCRCStr);
		} else if (Tool() == "gzip") {
			EXPECT_STREQ("defla", entry->fMethodStr);
			EXPECT_EQ(8u, strlen(entry->fCRCStr));
		} else
			EXPECT_STREQ("-", entry->fPackedStr);

		TempDir destination;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, ExtractAll(destination.Path(), &progress));
		EXPECT_EQ((Tree{{leaf, "hello world\n"}}), ListTree(destination.Path()));
		EXPECT_EQ(1u, progress.Records().size());

		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Test(report, nullptr, nullptr));
		BMessage files = PathsMessage({"a.txt"});
		EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, fSource.c_str(), &files, nullptr,
			nullptr, nullptr));
		unlink(archive.c_str());
	}
}

// Damaged data: Test gives the tool's own complaint, and nothing is written over the archive.
TEST_P(CompressedRealToolTest, DamagedArchiveFailsTheTestAndIsNotRewritten)
{
	ASSERT_EQ(0, Shell("head -c 300000 /dev/urandom > " + Quote(fSource + "/noise.bin")));
	std::string archive = fDir / ("damaged" + GetParam().extension);
	ASSERT_EQ(0, Shell("tar -cf - -C " + Quote(fSource) + " a.txt noise.bin | " + Tool()
		+ " -c > " + Quote(archive)));
	std::string data = ReadFile(archive);
	for (size_t i = data.size() / 2; i < data.size() / 2 + 64; i++)
		data[i] = (char)~data[i];
	WriteFile(archive, data);

	// The listing gives what comes before the damage (gzip decodes up to it), and says it is
	// not all.
	EXPECT_EQ(RESULT_ERRORS_FOUND, Open(archive));
	if (Tool() == "gzip") {
		EXPECT_EQ(1u, ListedNames().count("a.txt"));
	}
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, nullptr, nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, (Tool() + ":").c_str())) << report;
	delete[] report;

	// What lies before the damage can still be had (gzip decompresses up to it), but the result
	// says it is not all.
	TempDir destination;
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractAll(destination.Path()));
	if (Tool() == "gzip") {
		EXPECT_EQ("alpha\n", ReadFile(destination / "a.txt"));
	}

	WriteFile(fDir / "new.txt", "x");
	BMessage files = PathsMessage({"new.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr,
		nullptr, nullptr));
	BMessage request = PathsMessage({"a.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ(data, ReadFile(archive));
}

// A single compressed file cut short lists as a failure, whichever way its tool lists it.
TEST_P(CompressedRealToolTest, TruncatedSingleFileDoesNotListAsSuccess)
{
	ASSERT_EQ(0, Shell("head -c 200000 /dev/urandom > " + Quote(fDir / "noise.bin")));
	ASSERT_EQ(0, Shell(Tool() + " -f " + Quote(fDir / "noise.bin")));
	std::string archive = fDir / ("noise.bin" + GetParam().single);
	std::string data = ReadFile(archive);
	WriteFile(archive, data.substr(0, data.size() / 2));
	EXPECT_EQ(RESULT_ERRORS_FOUND, Open(archive));
}

// A name without a known suffix decompresses to the same name: into the archive's own folder
// that would put the member in the archive's place.
TEST_P(CompressedRealToolTest, SingleFileNeverReplacesItsArchive)
{
	WriteFile(fDir / "data", "the member\n");
	ASSERT_EQ(0, Shell(Tool() + " -c " + Quote(fDir / "data") + " > " + Quote(fDir / "packed")));
	ASSERT_EQ(0, rename((fDir / "packed").c_str(), (fDir / "data").c_str()));
	std::string compressed = ReadFile(fDir / "data");
	Open(fDir / "data");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractAll(fDir.Path(), &progress));
	EXPECT_EQ(compressed, ReadFile(fDir / "data")) << "the archive was overwritten";

	TempDir elsewhere;
	EXPECT_EQ(RESULT_DONE, ExtractAll(elsewhere.Path(), &progress));
	EXPECT_EQ((Tree{{"data", "the member\n"}}), ListTree(elsewhere.Path()));
}

// The level marked in the menu is the one the compressor used, as its output shows.
TEST_P(CompressedRealToolTest, TheMarkedLevelReachesTheCompressor)
{
	struct LevelCase {
		const char* label;
		int level;
	};
	for (LevelCase test : {LevelCase{"1 (Fastest)", 1}, LevelCase{"9 (Best)", 9}}) {
		SCOPED_TRACE(test.label);
		MarkItem(fAddon.Get(), test.label);
		std::string archive = fDir / (std::to_string(test.level) + GetParam().extension);
		BPath path(archive.c_str());
		BMessage files = PathsMessage({"a.txt"});
		ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, fSource.c_str(), &files, nullptr, nullptr,
			nullptr));
		std::string data = ReadFile(archive);
		ASSERT_GT(data.size(), 10u);
		if (Tool() == "gzip")	// the extra flags byte: 4 for the fastest level, 2 for the best
			EXPECT_EQ(test.level == 1 ? 4 : 2, data[8]);
		else if (Tool() == "bzip2")	// "BZh" and the level as block size
			EXPECT_EQ('0' + test.level, data[3]);
		else
			EXPECT_EQ(0, Shell("xz --robot -lvv " + Quote(archive) + " | grep -q 'dict="
				+ (test.level == 1 ? "1MiB" : "64MiB") + "'"));
	}
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedRealToolTest, ::testing::ValuesIn(Formats()),
	FormatName);

}	// namespace
