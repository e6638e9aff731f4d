// The add-on loaded as the host loads it, with the real 7za, on archives as others make them:
// members from both halves of the year under a zone with summer time (the user's, or the
// system's where no TZ is set), an empty archive, damaged members, volume sets (read from any
// volume, with one missing, made through the add-on whole or not at all) and a
// self-extractor. Results are checked on disk.
#include "PrivateMounts.h"
#include "RealToolSupport.h"
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <Node.h>
#include <NodeInfo.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Names;
typedef std::vector<std::pair<std::string, std::string>> Messages;	// text, error

// The process's time zone, 7za's too, for as long as the object lives.
class Zone {
public:
	explicit Zone(const char* zone)
	{
		const char* old = getenv("TZ");
		fHad = old != nullptr;
		if (fHad)
			fOld = old;
		setenv("TZ", zone, 1);
		tzset();
	}
	~Zone()
	{
		if (fHad)
			setenv("TZ", fOld.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

private:
	bool fHad;
	std::string fOld;
};

// The members of MakeTimesArchive as a listing in Berlin's zone shows them.
const struct ShownTime {
	const char* path;
	time_t when;
	const char* shown;
} kBerlinTimes[] = {
	{"summer.txt", 1721046896, "2024-07-15 14:34"},
	{"winter.txt", 1705322096, "2024-01-15 13:34"},
};

class Z7ForeignTest : public ::testing::Test {
protected:
	Z7ForeignTest() : fAddon("fmt_7zip") { MakeDirs(fDir / "src"); }

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "7za is installed";
	}

	status_t Open(const std::string& archive)
	{
		fAddon->ClearEntries();
		fAddon->ClearErrorText();
		entry_ref ref = RefFor(archive);
		return fAddon->Open(&ref, nullptr);
	}

	const ArchiveEntry* Entry(const std::string& path) const
	{
		for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
			auto entry = static_cast<const ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
			if (path == entry->fPathStr)
				return entry;
		}
		return nullptr;
	}

	// Extracts the whole archive with progress; messages gets (text, error) of each message.
	status_t Extract(const std::string& into, Messages* messages = nullptr)
	{
		MakeDirs(into);
		entry_ref out = RefFor(into);
		ProgressRecorder progress;
		status_t result = fAddon->Extract(&out, nullptr, progress.Messenger(), nullptr);
		if (messages != nullptr)
			for (const ProgressRecorder::Record& record : progress.Records())
				messages->emplace_back(record.text, record.error);
		return result;
	}

	status_t Test(Names* texts = nullptr)
	{
		return TestWithProgress(fAddon.Get(), texts);
	}

	std::string Errors() const { return fAddon->ErrorText(); }

	// summer.txt and winter.txt, changed at 12:34:56 UTC in July and in January 2024.
	std::string MakeTimesArchive()
	{
		EXPECT_EQ(0, ShellIn(fDir / "src", "echo s >summer.txt && echo w >winter.txt && "
			"touch -d '2024-07-15 12:34:56 UTC' summer.txt && "
			"touch -d '2024-01-15 12:34:56 UTC' winter.txt && "
			"7za a -bd ../times.7z summer.txt winter.txt >/dev/null"));
		return fDir / "times.7z";
	}

	// big.bin (200,000 random bytes) and small.txt in a set of 70,000-byte volumes, stored.
	std::string MakeVolumeSet()
	{
		EXPECT_EQ(0, ShellIn(fDir / "src", "head -c 200000 /dev/urandom >big.bin && "
			"echo small >small.txt && 7za a -bd -mx0 -v70000b ../set.7z big.bin small.txt "
			">/dev/null"));
		return fDir / "set.7z";
	}

	TempDir fDir;
	LoadedAddon fAddon;
};

TEST_F(Z7ForeignTest, MembersOfBothHalvesOfTheYearListAtTheirOwnTime)
{
	// 7za prints both with the offset in force today, whichever half of the year that is.
	std::string archive = MakeTimesArchive();
	Zone berlin("Europe/Berlin");
	ASSERT_EQ(RESULT_DONE, Open(archive));
	for (const ShownTime& c : kBerlinTimes) {
		const ArchiveEntry* entry = Entry(c.path);
		ASSERT_NE(nullptr, entry) << c.path;
		EXPECT_EQ(c.when, entry->fDateTime) << c.path;
		EXPECT_STREQ(c.shown, entry->fDateStr) << c.path;
	}
}

TEST_F(Z7ForeignTest, WithoutATimeZoneMembersListInTheSystemsZone)
{
	std::string archive = MakeTimesArchive();
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		// The system's zone is Berlin's, and no TZ names another.
		if (mount("/usr/share/zoneinfo/Europe/Berlin", "/etc/localtime", nullptr, MS_BIND,
				nullptr) != 0)
			return std::string("Berlin's zone over /etc/localtime: ") + strerror(errno);
		unsetenv("TZ");
		tzset();
		if (Open(archive) != RESULT_DONE)
			return "Open failed: " + Errors();
		std::string failed;
		for (const ShownTime& c : kBerlinTimes) {
			const ArchiveEntry* entry = Entry(c.path);
			if (entry == nullptr || entry->fDateTime != c.when
					|| strcmp(entry->fDateStr, c.shown) != 0)
				failed += std::string(c.path) + " is not listed at " + c.shown + "; ";
		}
		return failed;
	});
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
}

TEST_F(Z7ForeignTest, ListingGivesMethodAndCrcAndNoPackedSizeInsideASolidBlock)
{
	ASSERT_EQ(0, ShellIn(fDir / "src", "printf one >one && printf two >two && "
		"7za a -bd -ms=on ../solid.7z one two >/dev/null"));
	ASSERT_EQ(RESULT_DONE, Open(fDir / "solid.7z"));
	const ArchiveEntry* first = Entry("one");
	const ArchiveEntry* second = Entry("two");
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, second);
	EXPECT_STREQ("LZMA2:12", first->fMethodStr);
	EXPECT_STREQ("LZMA2:12", second->fMethodStr);
	// CRC-32 of "one" and of "two".
	EXPECT_STREQ("7A6C86F1", first->fCRCStr);
	EXPECT_STREQ("11CA8A66", second->fCRCStr);
	EXPECT_STRNE("", first->fPackedStr);
	EXPECT_STREQ("", second->fPackedStr);
}

TEST_F(Z7ForeignTest, AnEmptyArchiveExtractsToNothing)
{
	std::string archive = std::string(FIXTURE_DIR) + "/7zip/empty-archive.7z";
	ASSERT_EQ(RESULT_DONE, Open(archive));
	EXPECT_EQ(0, fAddon->fEntriesList.CountItems());
	Messages messages;
	EXPECT_EQ(RESULT_DONE, Extract(fDir / "out", &messages));
	EXPECT_EQ(Messages{}, messages);
	EXPECT_TRUE(ListTree(fDir / "out").empty());
	EXPECT_EQ(RESULT_DONE, Test());
}

TEST_F(Z7ForeignTest, ADamagedMemberCarriesItsErrorInItsProgressMessage)
{
	// Three stored members in blocks of their own; a byte of the second one's data spoilt.
	ASSERT_EQ(0, ShellIn(fDir / "src", "for f in f1 f2 f3; do head -c 3000 /dev/urandom "
		">$f.bin; done && 7za a -bd -mx0 -ms=off ../damaged.7z f1.bin f2.bin f3.bin "
		">/dev/null"));
	std::string data = ReadFile(fDir / "damaged.7z");
	ASSERT_GT(data.size(), 32u + 3000 + 100);
	data[32 + 3000 + 100] ^= 0x5a;
	WriteFile(fDir / "damaged.7z", data);
	ASSERT_EQ(RESULT_DONE, Open(fDir / "damaged.7z"));
	Messages messages;
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(fDir / "out", &messages));
	EXPECT_EQ((Messages{{"f1.bin", ""}, {"f2.bin", "CRC Failed"}, {"f3.bin", ""}}), messages);
	for (const char* sound : {"f1.bin", "f3.bin"})
		EXPECT_EQ(ReadFile(fDir / ("src/" + std::string(sound))),
			ReadFile(fDir / ("out/" + std::string(sound)))) << sound;
	EXPECT_NE(std::string::npos, Errors().find("CRC Failed : f2.bin")) << Errors();

	// py7zr's archive whose one solid block fails: each of its files is damaged.
	ASSERT_EQ(RESULT_DONE, Open(std::string(FIXTURE_DIR) + "/7zip/crc-corrupted.7z"));
	messages.clear();
	EXPECT_EQ(RESULT_ERRORS_FOUND, Extract(fDir / "solid", &messages));
	EXPECT_EQ((Messages{{"py7zr", "CRC Failed"}, {"setup.cfg", "CRC Failed"},
		{"setup.py", "CRC Failed"}}), messages);
}

TEST_F(Z7ForeignTest, AVolumeSetOpensFromItsSecondVolume)
{
	std::string set = MakeVolumeSet();
	ASSERT_TRUE(Exists(set + ".003"));
	ASSERT_EQ(RESULT_DONE, Open(set + ".002"));
	// Each member once, with its whole size.
	ASSERT_EQ(2, fAddon->fEntriesList.CountItems());
	ASSERT_NE(nullptr, Entry("big.bin"));
	EXPECT_STREQ("200000", Entry("big.bin")->fSizeStr);
	ASSERT_NE(nullptr, Entry("small.txt"));
	Messages messages;
	EXPECT_EQ(RESULT_DONE, Extract(fDir / "out", &messages));
	EXPECT_EQ((Messages{{"big.bin", ""}, {"small.txt", ""}}), messages);
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "out"));
	Names tested;
	EXPECT_EQ(RESULT_DONE, Test(&tested));
	EXPECT_EQ((Names{"big.bin", "small.txt"}), tested);
}

TEST_F(Z7ForeignTest, AMissingVolumeIsNamed)
{
	std::string set = MakeVolumeSet();
	struct Case {
		const char* gone;
		const char* named;
	} cases[] = {{".002", ".003"}, {".003", ".001"}};
	for (const Case& c : cases) {
		std::string gone = set + c.gone;
		ASSERT_EQ(0, rename(gone.c_str(), (fDir / "away").c_str()));
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, Open(set + c.named)) << c.gone;
		EXPECT_NE(std::string::npos, Errors().find(gone)) << c.gone << ": " << Errors();
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, Extract(fDir / "out")) << c.gone;
		EXPECT_EQ(RESULT_ARCHIVE_MISSING, Test()) << c.gone;
		ASSERT_EQ(0, rename((fDir / "away").c_str(), gone.c_str()));
	}
	EXPECT_TRUE(ListTree(fDir / "out").empty());
}

TEST_F(Z7ForeignTest, AVolumeSetMadeThroughTheAddonIsReadByTheBareTool)
{
	ASSERT_EQ(0, ShellIn(fDir / "src", "head -c 200000 /dev/urandom >big.bin && "
		"echo small >small.txt"));
	BMessage files = PathsMessage({"big.bin", "small.txt"});
	files.AddInt64("volume size", 70000);
	BMessage added;
	BPath archive((fDir / "made.7z").c_str());
	ASSERT_EQ(RESULT_DONE, fAddon->Create(&archive, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr)) << Errors();
	EXPECT_EQ((Names{"big.bin", "small.txt"}), StringsOf(added));
	struct stat info;
	for (const char* volume : {".001", ".002", ".003"}) {
		ASSERT_EQ(0, stat((fDir / ("made.7z" + std::string(volume))).c_str(), &info)) << volume;
		EXPECT_LE(info.st_size, 70000) << volume;
	}
	// Nothing else beside it: no work folder, no archive under the plain name.
	EXPECT_EQ((std::set<std::string>{"made.7z.001", "made.7z.002", "made.7z.003", "src"}),
		[&] {
			std::set<std::string> leaves;
			for (const auto& [path, content] : ListTree(fDir.Path()))
				if (path.find('/') == std::string::npos)
					leaves.insert(path);
			return leaves;
		}());
	ASSERT_EQ(0, ShellIn(fDir.Path(), "7za x -bd -obare made.7z.001 >/dev/null"));
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "bare"));

	// The add-on goes on with the set through its first volume, and changes it not.
	EXPECT_STREQ((fDir / "made.7z.001").c_str(), fAddon->fArchivePath.Path());
	std::string first = ReadFile(fDir / "made.7z.001");
	BMessage more = PathsMessage({"small.txt"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, (fDir / "src").c_str(), &more, &added,
		nullptr, nullptr));
	EXPECT_EQ(first, ReadFile(fDir / "made.7z.001"));
	EXPECT_FALSE(Exists(fDir / "made.7z.004"));
}

TEST_F(Z7ForeignTest, ANewVolumeSetIsPlacedWholeOrNotAtAll)
{
	ASSERT_EQ(0, ShellIn(fDir / "src", "head -c 200000 /dev/urandom >big.bin && "
		"echo small >small.txt"));
	BMessage files = PathsMessage({"big.bin", "small.txt"});
	files.AddInt64("volume size", 70000);
	// Someone's file where the second volume goes: no volume is placed, nothing named added.
	WriteFile(fDir / "made.7z.002", "someone's");
	BMessage added;
	BPath archive((fDir / "made.7z").c_str());
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Create(&archive, (fDir / "src").c_str(), &files,
		&added, nullptr, nullptr));
	EXPECT_NE(std::string::npos, Errors().find("made.7z.002 is there already")) << Errors();
	EXPECT_EQ(Names{}, StringsOf(added));
	EXPECT_EQ("someone's", ReadFile(fDir / "made.7z.002"));
	std::vector<std::string> beside;
	for (const auto& [path, content] : ListTree(fDir.Path()))
		if (path.find('/') == std::string::npos && path != "src")
			beside.push_back(path);
	EXPECT_EQ(Names{"made.7z.002"}, beside) << "no volume, no work folder";
	EXPECT_STREQ((fDir / "made.7z").c_str(), fAddon->fArchivePath.Path());

	// The way clear, an add that creates makes the set, known by its first volume from then on.
	ASSERT_EQ(0, unlink((fDir / "made.7z.002").c_str()));
	ASSERT_EQ(RESULT_DONE, fAddon->Add(true, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr)) << Errors();
	EXPECT_EQ((Names{"big.bin", "small.txt"}), StringsOf(added));
	EXPECT_STREQ((fDir / "made.7z.001").c_str(), fAddon->fArchivePath.Path());
	EXPECT_STREQ((fDir / "made.7z.001").c_str(), BPath(&fAddon->fArchiveRef).Path());
	BNode first((fDir / "made.7z.001").c_str());
	char type[B_MIME_TYPE_LENGTH] = "";
	if (BNodeInfo(&first).GetType(type) == B_OK) {
		EXPECT_STREQ("application/x-7z-compressed", type);
	}
	EXPECT_EQ(RESULT_DONE, Test()) << Errors();
}

TEST_F(Z7ForeignTest, ASelfExtractorIsReadAsItsArchive)
{
	// 7za's own console self-extractor module, where the package carries it.
	struct stat module;
	if (stat("/usr/lib/p7zip/7zCon.sfx", &module) != 0)
		GTEST_SKIP() << "no 7zCon.sfx here";
	ASSERT_EQ(0, ShellIn(fDir / "src", "echo inside >inside.txt && "
		"7za a -bd -sfx ../setup.exe inside.txt >/dev/null"));
	ASSERT_EQ(RESULT_DONE, Open(fDir / "setup.exe"));
	ASSERT_NE(nullptr, Entry("inside.txt"));
	EXPECT_EQ(RESULT_DONE, Extract(fDir / "out"));
	EXPECT_EQ("inside\n", ReadFile(fDir / "out/inside.txt"));
	EXPECT_EQ(RESULT_DONE, Test());
}

}	// namespace
