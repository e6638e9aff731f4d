// fmt_gzip, fmt_xz and fmt_bzip2 with the real gzip, xz, bzip2 and GNU tar: archives made on the
// spot, run through the add-on as the host loads it, checked on disk and with the bare tools.
#include "CompressedTestSupport.h"
#include "PrivateMounts.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

	// Members of the source tree (a shell word list) as a tar compressed by the bare tool; the
	// shell's exit status.
	int CompressMembers(const std::string& members, const std::string& archive)
	{
		return Shell("tar -cf - -C " + Quote(fSource) + " " + members + " | " + Tool() + " -c > "
			+ Quote(archive));
	}

	// The source tree as a tar compressed by the bare tool.
	std::string MakeArchive(const std::string& name)
	{
		std::string archive = fDir / name;
		EXPECT_EQ(0, CompressMembers("a.txt sub", archive));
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

// A new archive made under a scratch name (as the archive command makes one) carries no trace
// of it: gzip stores no file name, so "gunzip -N" makes the archive's own base name. Adding an
// absolute path keeps tar's warning and succeeds; adding a member again replaces it.
TEST_P(CompressedRealToolTest, CreateUnderAScratchNameAndAddAgain)
{
	std::string archive = fDir / (".archive-4902-0-c" + GetParam().extension);
	BPath path(archive.c_str());
	BMessage files = PathsMessage({fSource + "/a.txt"});
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, nullptr, &files, nullptr, nullptr, nullptr))
		<< fAddon->ErrorText();
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Removing leading `/'"));
	if (Tool() == "gzip") {
		std::string header = ReadFile(archive).substr(0, 4);
		ASSERT_EQ(4u, header.size());
		EXPECT_EQ(0, header[3] & 0x08) << "a file name is stored";
	}
	WriteFile(fSource + "/a.txt", "changed\n");
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ((Strings{fSource.substr(1) + "/a.txt"}), BareMembers(archive));
	EXPECT_EQ("changed\n", BareTree(archive)[fSource.substr(1) + "/a.txt"]);
}

// No device node comes out of a compressed tar either, and what was left out is said.
TEST_P(CompressedRealToolTest, DeviceNodesAreLeftOutOfAnExtraction)
{
	std::string archive = fDir / ("devices" + GetParam().extension);
	ASSERT_EQ(0, Shell(Tool() + " -c < " + Quote(std::string(FIXTURE_DIR) + "/tar/devices.tar")
		+ " > " + Quote(archive)));
	ASSERT_EQ(RESULT_DONE, Open(archive)) << fAddon->ErrorText();
	TempDir out;
	entry_ref destination = RefFor(out.Path());
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	EXPECT_FALSE(Exists(out / "ustar/blktype"));
	EXPECT_FALSE(Exists(out / "ustar/chrtype"));
	EXPECT_EQ(7011u, ReadFile(out / "ustar/regtype").size());
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("ustar/blktype: skipped"));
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
		} else if (Tool() == "zstd") {
			EXPECT_EQ(std::to_string(packed), entry->fPackedStr);
			EXPECT_EQ(0, strncmp(entry->fCRCStr, "XXH64 ", 6)) << entry->fCRCStr;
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
	ASSERT_EQ(0, CompressMembers("a.txt noise.bin", archive));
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
	// zstd names the file and the fault without its own name.
	std::string complaint = Tool() == "zstd" ? "damaged.tar.zst : Decoding error" : Tool() + ":";
	EXPECT_NE(nullptr, strstr(report, complaint.c_str())) << report;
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

// A host may change an archive it never opened (the archive command adds without a listing):
// the change finds what Open would have, whatever the object opened before (an archive of the
// same leaf elsewhere, whose temporary tar has this one's name). What Open would refuse stays
// refused, and the archive as it was.
TEST_P(CompressedRealToolTest, AChangeWithoutAnOpenFindsWhatOpenWould)
{
	struct ChangeCase {
		const char* what;
		std::string name;
		std::string make;	// the shell's text that makes {A}
		status_t result;	// of the Add, and of the Delete
	};
	const std::string tool = Tool(), ext = GetParam().extension, single = GetParam().single;
	const std::string tar = "tar -cf - -C " + Quote(fSource) + " a.txt sub | " + tool + " -c";
	ASSERT_EQ(0, Shell("head -c 300000 /dev/urandom > " + Quote(fDir / "noise.bin")));
	const std::vector<ChangeCase> cases = {
		{"a compressed tar", "x" + ext, tar + " > {A}", RESULT_DONE},
		{"a tar found by its content", "data" + single, tar + " > {A}", RESULT_DONE},
		{"one compressed file", "notes.txt" + single, "echo notes | " + tool + " -c > {A}",
			RESULT_NOT_SUPPORTED},
		{"no tar under a tar's name", "short" + ext, "echo hi | " + tool + " -c > {A}",
			RESULT_ERRORS_FOUND},
		{"damaged data", "cut" + ext, "tar -cf - -C " + Quote(fDir.Path()) + " noise.bin | "
			+ tool + " -c | head -c 150000 > {A}", RESULT_ERRORS_FOUND},
	};
	TempDir elsewhere;
	ASSERT_EQ(0, Shell("echo other | " + tool + " -c > " + Quote(elsewhere / ("notes.txt"
		+ single))));
	ASSERT_EQ(0, Shell("tar -cf - -C " + Quote(fSource) + " sub | " + tool + " -c > "
		+ Quote(elsewhere / ("x" + ext))));
	const std::string otherTar = ReadFile(elsewhere / ("x" + ext));
	for (const std::string& before : Strings{"", "notes.txt" + single, "x" + ext}) {
		for (const ChangeCase& test : cases) {
			for (bool adding : {true, false}) {
				SCOPED_TRACE(std::string(test.what) + (adding ? ", add" : ", delete")
					+ (before.empty() ? "" : " after an Open of another " + before));
				LoadedAddon addon(GetParam().addon);
				if (!before.empty()) {
					entry_ref opened = RefFor(elsewhere / before);
					addon->Open(&opened, nullptr);
				}
				std::string archive = fDir / test.name;
				std::string make = test.make;
				for (size_t at; (at = make.find("{A}")) != std::string::npos;)
					make.replace(at, 3, Quote(archive));
				ASSERT_EQ(0, Shell(make)) << make;
				std::string bytes = ReadFile(archive);
				// As the host sets the archive for a change.
				addon->fArchiveRef = RefFor(archive);
				addon->fArchivePath.SetTo(&addon->fArchiveRef);

				status_t result;
				if (adding) {
					WriteFile(fDir / "new.txt", "new\n");
					BMessage files = PathsMessage({"new.txt"});
					result = addon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
						nullptr);
				} else {
					BMessage request = PathsMessage({"a.txt"});
					char* report = nullptr;
					result = addon->Delete(report, &request, nullptr, nullptr);
					delete[] report;
				}
				EXPECT_EQ(test.result, result) << addon->ErrorText();
				if (test.result == RESULT_DONE) {
					EXPECT_EQ(adding ? (Strings{"a.txt", "new.txt", "sub/", "sub/b c.txt",
						"sub/star*[x].txt"}) : (Strings{"sub/", "sub/b c.txt",
						"sub/star*[x].txt"}), BareMembers(archive));
				} else {
					EXPECT_EQ(bytes, ReadFile(archive));
				}
				if (test.result == RESULT_ERRORS_FOUND) {
					EXPECT_STRNE("", addon->ErrorText()) << "no cause given";
				}
				EXPECT_EQ(test.result != RESULT_NOT_SUPPORTED, addon->CanAddFiles());
				EXPECT_EQ(otherTar, ReadFile(elsewhere / ("x" + ext)));
				unlink(archive.c_str());
			}
		}
	}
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
	std::string best = LevelLabels(GetParam()).back();
	// zstd keeps no trace of its level: its output is the bare tool's at that level.
	ASSERT_EQ(0, Shell("seq 1 200000 > " + Quote(fSource + "/numbers.txt")));
	for (LevelCase test : {LevelCase{"1 (Fastest)", 1}, LevelCase{best.c_str(),
			GetParam().levels}}) {
		SCOPED_TRACE(test.label);
		MarkItem(fAddon.Get(), test.label);
		std::string archive = fDir / (std::to_string(test.level) + GetParam().extension);
		BPath path(archive.c_str());
		BMessage files = PathsMessage({Tool() == "zstd" ? "numbers.txt" : "a.txt"});
		ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, fSource.c_str(), &files, nullptr, nullptr,
			nullptr));
		std::string data = ReadFile(archive);
		ASSERT_GT(data.size(), 10u);
		if (Tool() == "gzip")	// the extra flags byte: 4 for the fastest level, 2 for the best
			EXPECT_EQ(test.level == 1 ? 4 : 2, data[8]);
		else if (Tool() == "bzip2")	// "BZh" and the level as block size
			EXPECT_EQ('0' + test.level, data[3]);
		else if (Tool() == "zstd") {
			std::string tar = fDir / "bare.tar";
			std::string bare = fDir / "bare.zst";
			ASSERT_EQ(0, Shell("zstd -q -dc " + Quote(archive) + " > " + Quote(tar)
				+ " && zstd -q -c -T0 -" + std::to_string(test.level) + " " + Quote(tar) + " > "
				+ Quote(bare)));
			EXPECT_TRUE(ReadFile(bare) == data) << "not what zstd -" << test.level << " makes";
		} else
			EXPECT_EQ(0, Shell("xz --robot -lvv " + Quote(archive) + " | grep -q 'dict="
				+ (test.level == 1 ? "1MiB" : "64MiB") + "'"));
	}
}

// #pragma mark - Replacing the archive under faults

// Bytes that no compressor makes smaller, so that sizes on a small disk are known.
void WriteNoise(const std::string& path, size_t bytes)
{
	EXPECT_EQ(0, Shell("head -c " + std::to_string(bytes) + " /dev/urandom > " + Quote(path)));
}

// For a body that runs in another process: the first check that failed, or nothing.
class ChildChecks {
public:
	void Expect(bool holds, const std::string& what)
	{
		if (!holds && fFailure.empty())
			fFailure = what;
	}
	const std::string& Failure() const { return fFailure; }

private:
	std::string fFailure;
};

// In a child with mounts of its own: a 2 MiB tmpfs on the add-on's temporary folder (each
// process has one of its own), named in temp; what failed, or nothing.
std::string MountSmallTempFolder(const Archiver* archiver, std::string* temp)
{
	*temp = archiver->TempDirectoryPath();
	return MountTmpfs(*temp, "2m");
}

#define SKIP_OR_CHECK(outcome) \
	do { \
		if (!(outcome).ran) \
			GTEST_SKIP() << (outcome).skipReason; \
		EXPECT_EQ("", (outcome).failure); \
	} while (0)

// A tar step that fails for want of room in the temporary folder changes nothing: the archive
// stays byte for byte, and the next change starts from the archive, not from a half-appended tar.
TEST_P(CompressedRealToolTest, FailedTarStepOnAFullTemporaryFolderKeepsTheArchive)
{
	std::string archive = MakeArchive("x" + GetParam().extension);
	std::string before = ReadFile(archive);
	std::string more = fDir / "more";
	MakeDirs(more);
	WriteNoise(more + "/big.bin", 3 << 20);
	WriteFile(more + "/small.txt", "small\n");
	ChildOutcome outcome = InPrivateMounts([&]() {
		ChildChecks check;
		std::string temp;
		std::string mounted = MountSmallTempFolder(fAddon.Get(), &temp);
		if (!mounted.empty())
			return mounted;
		check.Expect(Open(archive) == RESULT_DONE, "Open failed");
		fAddon->ClearErrorText();
		BMessage big = PathsMessage({"big.bin"});
		check.Expect(fAddon->Add(false, more.c_str(), &big, nullptr, nullptr, nullptr)
			== RESULT_ERRORS_FOUND, "adding to a full temporary folder did not fail");
		check.Expect(strstr(fAddon->ErrorText(), "Wrote only") != nullptr,
			std::string("tar's complaint is missing: ") + fAddon->ErrorText());
		check.Expect(ReadFile(archive) == before, "the archive changed");
		BMessage small = PathsMessage({"small.txt"});
		check.Expect(fAddon->Add(false, more.c_str(), &small, nullptr, nullptr, nullptr)
			== RESULT_DONE, std::string("the next Add failed: ") + fAddon->ErrorText());
		return check.Failure();
	});
	SKIP_OR_CHECK(outcome);
	EXPECT_EQ((Strings{"a.txt", "small.txt", "sub/", "sub/b c.txt", "sub/star*[x].txt"}),
		BareMembers(archive));
}

// A temporary folder too small for the decompressed tar is reported as such, not as damage: the
// listing reads the archive through a pipe, but a change needs the whole tar there.
TEST_P(CompressedRealToolTest, AChangeOnAFullTemporaryFolderNamesTheCause)
{
	WriteNoise(fSource + "/noise.bin", 3 << 20);
	std::string archive = fDir / ("x" + GetParam().extension);
	ASSERT_EQ(0, CompressMembers("noise.bin", archive));
	ChildOutcome outcome = InPrivateMounts([&]() {
		ChildChecks check;
		std::string temp;
		std::string mounted = MountSmallTempFolder(fAddon.Get(), &temp);
		if (!mounted.empty())
			return mounted;
		check.Expect(Open(archive) == RESULT_DONE, "Open failed");
		fAddon->ClearErrorText();
		BMessage files = PathsMessage({"a.txt"});
		check.Expect(fAddon->Add(false, fSource.c_str(), &files, nullptr, nullptr, nullptr)
			== RESULT_ERRORS_FOUND, "the change did not fail");
		std::string text = fAddon->ErrorText();
		check.Expect(text.find("No space left on device") != std::string::npos
			&& text.find(temp + "/x.tar") != std::string::npos,
			"the cause or the place is missing: " + text);
		return check.Failure();
	});
	SKIP_OR_CHECK(outcome);
}

// A recompression that finds no room beside the archive says why, and leaves the archive and
// no new file behind.
TEST_P(CompressedRealToolTest, RecompressionOnAFullDiskNamesTheCauseAndKeepsTheArchive)
{
	TempDir small;
	std::string more = fDir / "more";
	MakeDirs(more);
	// Another name than the member's: a file of the same name would replace it.
	WriteNoise(more + "/other.bin", 300 << 10);
	WriteNoise(fSource + "/noise.bin", 600 << 10);
	ChildOutcome outcome = InPrivateMounts([&]() {
		ChildChecks check;
		std::string mounted = MountTmpfs(small.Path(), "1m");
		if (!mounted.empty())
			return mounted;
		std::string archive = small / ("x" + GetParam().extension);
		if (CompressMembers("a.txt noise.bin", archive) != 0)
			return std::string("cannot make the archive");
		std::string before = ReadFile(archive);
		check.Expect(Open(archive) == RESULT_DONE, "Open failed");
		fAddon->ClearErrorText();
		BMessage files = PathsMessage({"other.bin"});
		check.Expect(fAddon->Add(false, more.c_str(), &files, nullptr, nullptr, nullptr)
			== RESULT_ERRORS_FOUND, "the Add did not fail");
		std::string text = fAddon->ErrorText();
		check.Expect(text.find("No space left on device") != std::string::npos
			&& text.find("compressing") != std::string::npos, "no cause given: " + text);
		check.Expect(ReadFile(archive) == before, "the archive changed");
		check.Expect(ListTree(small.Path()).size() == 1, "a new file was left beside it");
		return check.Failure();
	});
	SKIP_OR_CHECK(outcome);
}

std::string Attribute(const std::string& path, const char* name)
{
	char value[256];
	ssize_t length = getxattr(path.c_str(), name, value, sizeof(value));
	return length < 0 ? std::string("<none>") : std::string(value, length);
}

// After a change the archive is still the user's file: mode, owner, extended attributes, and
// the file that another hard link names.
TEST_P(CompressedRealToolTest, ChangesKeepTheArchivesIdentity)
{
	for (bool hardLink : {false, true}) {
		SCOPED_TRACE(hardLink ? "with a hard link" : "alone");
		std::string archive = MakeArchive("x" + GetParam().extension);
		ASSERT_EQ(0, chmod(archive.c_str(), 0640));
		bool mayChown = geteuid() == 0;
		if (mayChown) {
			ASSERT_EQ(0, chown(archive.c_str(), 1234, 5678));
		}
		ASSERT_EQ(0, setxattr(archive.c_str(), "user.mime_type", "application/x-test", 18, 0));
		ASSERT_EQ(0, setxattr(archive.c_str(), "user.note", "kept", 4, 0));
		std::string other = fDir / "other";
		if (hardLink) {
			ASSERT_EQ(0, link(archive.c_str(), other.c_str()));
		}
		struct stat before;
		ASSERT_EQ(0, stat(archive.c_str(), &before));

		ASSERT_EQ(RESULT_DONE, Open(archive));
		WriteFile(fDir / "new.txt", "new\n");
		BMessage files = PathsMessage({"new.txt"});
		ASSERT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
			nullptr)) << fAddon->ErrorText();

		struct stat after;
		ASSERT_EQ(0, stat(archive.c_str(), &after));
		EXPECT_EQ(0640u, after.st_mode & 07777);
		if (mayChown) {
			EXPECT_EQ(1234u, after.st_uid);
			EXPECT_EQ(5678u, after.st_gid);
		}
		EXPECT_EQ("application/x-test", Attribute(archive, "user.mime_type"));
		EXPECT_EQ("kept", Attribute(archive, "user.note"));
		EXPECT_EQ(kMembers.size() + 1, BareMembers(archive).size());
		if (hardLink) {
			EXPECT_EQ(before.st_ino, after.st_ino);
			EXPECT_EQ(ReadFile(archive), ReadFile(other)) << "the other link kept the old archive";
			unlink(other.c_str());
		}
		unlink(archive.c_str());
	}
}

// In a folder that takes no new file, the finished archive is copied over the old one in place.
TEST_P(CompressedRealToolTest, AddWorksInAFolderTheUserCannotWrite)
{
	TempDir locked;
	std::string archive = locked / ("x" + GetParam().extension);
	ASSERT_EQ(0, CompressMembers("a.txt", archive));
	WriteFile(fDir / "new.txt", "new\n");
	ChildOutcome outcome = InPrivateMounts([&]() {
		std::string bound = BindReadOnly(locked.Path());
		if (bound.empty())
			bound = BindWritable(archive);
		if (!bound.empty())
			return bound;
		if (access(locked.Path().c_str(), W_OK) == 0 && creat((locked / "probe").c_str(), 0600)
				>= 0)
			return std::string("the folder is still writable");
		ChildChecks check;
		check.Expect(Open(archive) == RESULT_DONE, "Open failed");
		BMessage files = PathsMessage({"new.txt"});
		status_t result = fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
			nullptr);
		check.Expect(result == RESULT_DONE, std::string("Add failed: ") + fAddon->ErrorText());
		return check.Failure();
	});
	SKIP_OR_CHECK(outcome);
	EXPECT_EQ((Strings{"a.txt", "new.txt"}), BareMembers(archive));
	EXPECT_EQ(1u, ListTree(locked.Path()).size());
}

// When even the copy in place fails (the disk is full), the archive is as it was, and the
// complete new archive is kept where the error text says.
TEST_P(CompressedRealToolTest, FailedCopyInPlaceKeepsTheNewArchiveFindable)
{
	TempDir locked;
	WriteNoise(fSource + "/noise.bin", 600 << 10);
	std::string more = fDir / "more";
	MakeDirs(more);
	// Old and new archive together do not fit on the disk.
	WriteNoise(more + "/more.bin", 600 << 10);
	std::string kept;
	ChildOutcome outcome = InPrivateMounts([&]() {
		std::string failed = MountTmpfs(locked.Path(), "1m");
		if (!failed.empty())
			return failed;
		std::string archive = locked / ("x" + GetParam().extension);
		if (CompressMembers("noise.bin", archive) != 0)
			return std::string("cannot make the archive");
		std::string before = ReadFile(archive);
		failed = BindReadOnly(locked.Path());
		if (failed.empty())
			failed = BindWritable(archive);
		if (!failed.empty())
			return failed;
		ChildChecks check;
		check.Expect(Open(archive) == RESULT_DONE, "Open failed");
		fAddon->ClearErrorText();
		BMessage files = PathsMessage({"more.bin"});
		check.Expect(fAddon->Add(false, more.c_str(), &files, nullptr, nullptr, nullptr)
			== RESULT_ERRORS_FOUND, "the Add did not fail");
		std::string text = fAddon->ErrorText();
		size_t at = text.find("kept as ");
		check.Expect(text.find("No space left on device") != std::string::npos
			&& at != std::string::npos, "no cause or no place given: " + text);
		check.Expect(ReadFile(archive) == before, "the archive changed");
		if (at != std::string::npos) {
			std::string path = text.substr(at + 8, text.find('\n', at) - at - 8);
			check.Expect(BareMembers(path) == (Strings{"more.bin", "noise.bin"}),
				"the kept file is not the complete new archive: " + path);
			unlink(path.c_str());
		}
		return check.Failure();
	});
	SKIP_OR_CHECK(outcome);
}

// An archive without a known suffix in the temporary folder would be its own temporary tar.
TEST_P(CompressedRealToolTest, OpenLeavesASuffixlessArchiveInTheTemporaryFolderWhole)
{
	std::string archive = std::string(fAddon->TempDirectoryPath()) + "/data";
	WriteFile(fDir / "data", "the member\n");
	ASSERT_EQ(0, Shell(Tool() + " -c " + Quote(fDir / "data") + " > " + Quote(archive)));
	std::string compressed = ReadFile(archive);
	EXPECT_EQ(RESULT_DONE, Open(archive));
	EXPECT_EQ(compressed, ReadFile(archive)) << "the archive was destroyed";
	EXPECT_EQ(1, fAddon->EntriesList()->CountItems());
	TempDir elsewhere;
	EXPECT_EQ(RESULT_DONE, ExtractAll(elsewhere.Path()));
	EXPECT_EQ((Tree{{"data", "the member\n"}}), ListTree(elsewhere.Path()));
	unlink(archive.c_str());
}

// Two writers at once, each with its own temporary tar (one names the archive through a
// link): the second waits for the first and builds on its result.
TEST_P(CompressedRealToolTest, TwoWritersAtOnceKeepEveryMember)
{
	std::string archive = MakeArchive("x" + GetParam().extension);
	std::string other = fDir / ("y" + GetParam().extension);
	ASSERT_EQ(0, symlink(archive.c_str(), other.c_str()));
	std::string more = fDir / "more";
	MakeDirs(more);
	// Enough data that the two runs overlap.
	WriteNoise(more + "/one.bin", 2 << 20);
	WriteNoise(more + "/two.bin", 2 << 20);

	int ready[2], go[2];
	ASSERT_EQ(0, pipe(ready));
	ASSERT_EQ(0, pipe(go));
	std::vector<pid_t> writers;
	for (std::string member : {"one.bin", "two.bin"}) {
		pid_t pid = fork();
		if (pid == 0) {
			status_t opened = Open(member == "one.bin" ? archive : other);
			char c = 'r';
			if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
				_exit(2);
			BMessage files = PathsMessage({member});
			status_t added = fAddon->Add(false, more.c_str(), &files, nullptr, nullptr,
				nullptr);
			_exit(opened == RESULT_DONE && added == RESULT_DONE ? 0 : 1);
		}
		writers.push_back(pid);
	}
	char c;
	for (size_t i = 0; i < writers.size(); i++)
		ASSERT_EQ(1, read(ready[0], &c, 1));
	// Both have opened the archive as it was before either changes it.
	ASSERT_EQ(2, write(go[1], "gg", 2));
	for (pid_t pid : writers) {
		int status = -1;
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
	for (int fd : {ready[0], ready[1], go[0], go[1]})
		close(fd);
	EXPECT_EQ((Strings{"a.txt", "one.bin", "sub/", "sub/b c.txt", "sub/star*[x].txt",
		"two.bin"}), BareMembers(archive));
}

// Data after the compressed stream: gzip and bzip2 warn and go on, and so does the add-on,
// keeping the warning; xz and zstd refuse such a file.
TEST_P(CompressedRealToolTest, TrailingGarbageIsAWarningWhereTheToolSaysSo)
{
	std::string archive = MakeArchive("x" + GetParam().extension);
	ASSERT_EQ(0, Shell("printf junk >> " + Quote(archive)));
	bool warns = Tool() == "gzip" || Tool() == "bzip2";
	fAddon->ClearErrorText();
	status_t opened = Open(archive);
	if (!warns) {
		EXPECT_EQ(RESULT_ERRORS_FOUND, opened);
		return;
	}
	EXPECT_EQ(RESULT_DONE, opened);
	EXPECT_EQ(kMembers, ListedNames());
	EXPECT_NE(nullptr, strstr(fAddon->ErrorText(), "trailing garbage")) << fAddon->ErrorText();
	TempDir destination;
	EXPECT_EQ(RESULT_DONE, ExtractAll(destination.Path()));
	EXPECT_EQ(ListTree(fSource), ListTree(destination.Path()));
	WriteFile(fDir / "new.txt", "new\n");
	BMessage files = PathsMessage({"new.txt"});
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &files, nullptr, nullptr,
		nullptr));
	BMessage request = PathsMessage({"a.txt"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ((Strings{"new.txt", "sub/", "sub/b c.txt", "sub/star*[x].txt"}),
		BareMembers(archive));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedRealToolTest, ::testing::ValuesIn(Formats()),
	FormatName);

}	// namespace
