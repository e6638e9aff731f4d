// The add-on loaded as the host loads it, driving the real unzip, zip and zipnote on archives
// made on the spot; results are checked on disk.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Builds a source folder full of difficult names, archives it through the add-on and checks what
// the real tools did by reading files, listings and attributes back. The fixture gives each test a
// fresh folder and a freshly loaded add-on. Create and Open set the archive that later calls work
// on, so a test has to make or open one before it extracts, tests or deletes. Expected results
// come from the source folder or from AllMembers, so a name added to the tables is covered by the
// tests that use them.
typedef std::vector<std::string> Names;

// Names that mean something to a shell, to unzip's and zip's patterns or to their switches,
// each beside a decoy that a pattern reading of it would also catch.
const Names kAwkward = {"a b.txt", "q\"uote's", "$HOME.txt", "st*r", "what?", "[br]",
	"na\xc3\xafve", "back\\slash", "-x", "sub/zz"};
// Read as a pattern, st*r would also catch stXr, what? would catch whatX, and [br] would catch b
// and r. sub/z is the beginning of sub/zz, and the run of dashes resembles the rule that unzip
// draws in its listings.
const Names kDecoys = {"stXr", "whatX", "b", "r", "backXslash", "sub/z",
	"dashes--------in name"};

// Drops order and duplicates, so tests that care about a member being reported twice compare the
// sizes as well.
std::set<std::string> Set(const Names& names)
{
	return std::set<std::string>(names.begin(), names.end());
}

// Holds the source folder, the add-on and the helpers the tests share. The folder is filled in the
// constructor, before SetUp checks that the add-on can be used.
class ZipRealToolTest : public ::testing::Test {
protected:
	ZipRealToolTest() : fAddon("fmt_zip")
	{
		MakeDirs(fDir / "src");
		for (const std::string& name : Names(kAwkward)) {
			// Only sub/zz has a slash among these names. Its folder must exist before the file is
			// written, and the decoy sub/z relies on it too.
			if (name.find('/') != std::string::npos)
				MakeDirs(fDir / ("src/" + name.substr(0, name.rfind('/'))));
			WriteFile(fDir / ("src/" + name), "content of " + name + "\n");
		}
		for (const std::string& name : kDecoys)
			WriteFile(fDir / ("src/" + name), "decoy " + name + "\n");
		// Stepping by 7919 modulo 100003 gives numbers that jump about (0, 7919, 15838 and so on),
		// so the text does not shrink to almost nothing and the compressed data is long enough to
		// damage in the middle.
		std::string lines;
		for (int i = 0; lines.size() < 200000; i++)
			lines += "line " + std::to_string(i * 7919 % 100003) + "\n";
		// Cut to exactly 200000 bytes, the size the listing test expects.
		WriteFile(fDir / "src/big.txt", lines.substr(0, 200000));
		// The target is relative, so the link means the same thing in an extracted copy.
		symlink("b", (fDir / "src/lnk").c_str());
		struct utimbuf times = {kStamp, kStamp};
		utime((fDir / "src/a b.txt").c_str(), &times);
	}

	// A fatal assertion cannot be used in a constructor, so these checks stand here. If one fails,
	// the test body is not run.
	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
		ASSERT_EQ(RESULT_DONE, fAddon->fError) << "unzip, zip and zipnote are installed";
	}

	// The whole source folder as a new archive, made by the add-on.
	std::string MakeArchive(const std::string& leaf = "test.zip")
	{
		std::string archive = fDir / leaf;
		BPath path(archive.c_str());
		// The dot stands for the folder that zip runs in, so all members get names relative to
		// src. This needs the recurse mark, which is on by default.
		BMessage files = PathsMessage({"."});
		BMessage added;
		EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
			nullptr, nullptr));
		return archive;
	}

	Names Listed(const std::string& archive)
	{
		// Cleared first, so the names returned can come only from this Open. Opening also makes
		// the given archive the add-on's current one, which some callers rely on.
		fAddon->ClearEntries();
		entry_ref ref = RefFor(archive);
		EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
		Names names;
		for (const auto& entry : EntryNames(fAddon.Get()))
			names.push_back(entry.first);
		return names;
	}

	// Every member: the awkward names, the decoys, big.txt, the link lnk and the folder sub/.
	std::set<std::string> AllMembers() const
	{
		// Ten awkward names, seven decoys and three more make 20 members. Tests that expect one
		// less leave out sub/, which gives no progress text when adding, extracting or testing.
		std::set<std::string> all = Set(kAwkward);
		for (const std::string& decoy : kDecoys)
			all.insert(decoy);
		all.insert("big.txt");
		all.insert("lnk");
		all.insert("sub/");
		return all;
	}

	std::map<std::string, std::string> SourceTree() { return ListTree(fDir / "src"); }

	// Extracting the whole archive, without progress, gives the source folder back.
	void ExpectArchiveHoldsTheSource()
	{
		// The counter gives out0, out1 and so on, so files left by an earlier extraction cannot
		// hide a missing one.
		std::string folder = fDir / ("out" + std::to_string(fExtractions++));
		MakeDirs(folder);
		entry_ref out = RefFor(folder);
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&out, nullptr, nullptr, nullptr));
		EXPECT_EQ(SourceTree(), ListTree(folder));
	}

	// Whole minutes, because the listing shows no seconds, and local time, because that is what a
	// zip entry's basic date field holds.
	const time_t kStamp = LocalTime(2026, 3, 4, 5, 6);
	// Declared before fAddon, so the add-on is destroyed first and the folder outlives it.
	TempDir fDir;
	LoadedAddon fAddon;
	int fExtractions = 0;
};

}	// namespace

TEST_F(ZipRealToolTest, CreateThenListGivesEveryMemberWithTrueDates)
{
	std::string archive = fDir / "test.zip";
	BPath path(archive.c_str());
	BMessage files = PathsMessage({"."});
	BMessage added;
	ProgressRecorder progress;
	ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
		progress.Messenger(), nullptr));
	EXPECT_STREQ(archive.c_str(), fAddon->fArchiveRef.Path());
	EXPECT_EQ(AllMembers(), Set(StringsOf(added)));
	EXPECT_EQ(AllMembers().size() - 1, progress.Texts().size()) << "no progress for sub/";

	Names listed = Listed(archive);
	EXPECT_EQ(AllMembers(), Set(listed));
	// The second value marks a folder, which must be true for sub/ and for nothing else.
	for (const auto& entry : EntryNames(fAddon.Get()))
		EXPECT_EQ(entry.first == "sub/", entry.second) << entry.first;
	for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
		if (std::string(entry->fPathStr) == "a b.txt") {
			EXPECT_EQ(kStamp, entry->fDateTime);
			EXPECT_STREQ("2026-03-04 05:06", entry->fDateStr);
		}
		if (std::string(entry->fPathStr) == "big.txt") {
			EXPECT_STREQ("200000", entry->fSizeStr);
		}
	}
}

TEST_F(ZipRealToolTest, OpenWithARequestListsThoseMembersOnly)
{
	std::string archive = MakeArchive();
	fAddon->ClearEntries();
	// Taken as patterns these would also list stXr, b and r, and -x could be taken for a switch.
	// Exactly three names must come back.
	BMessage request = PathsMessage({"st*r", "[br]", "-x"});
	entry_ref ref = RefFor(archive);
	EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, &request));
	Names names;
	for (const auto& entry : EntryNames(fAddon.Get()))
		names.push_back(entry.first);
	EXPECT_EQ(Set({"st*r", "[br]", "-x"}), Set(names));
}

TEST_F(ZipRealToolTest, ExtractAllRestoresTheTreeWithPlainProgressTexts)
{
	std::string archive = MakeArchive();
	MakeDirs(fDir / "out");
	entry_ref out = RefFor(fDir / "out");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&out, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(SourceTree(), ListTree(fDir / "out"));
	std::set<std::string> leaves;
	for (const std::string& member : AllMembers())
		if (member != "sub/")
			leaves.insert(member.substr(member.rfind('/') + 1));
	Names texts = progress.Texts();
	// The set comparison below cannot see a repeated text, but this count can.
	EXPECT_EQ(AllMembers().size() - 1, texts.size());
	EXPECT_EQ(leaves, Set(texts));
}

TEST_F(ZipRealToolTest, ExtractWithoutMessengerRunsToTheEnd)
{
	// The returned path is not needed: Create has already made this the archive that Extract
	// reads.
	std::string archive = MakeArchive();
	ExpectArchiveHoldsTheSource();
}

TEST_F(ZipRealToolTest, NamingOneMemberExtractsThatMemberOnly)
{
	std::string archive = MakeArchive();
	int n = 0;
	for (const std::string& name : kAwkward) {
		std::string folder = fDir / ("one" + std::to_string(n++));
		MakeDirs(folder);
		entry_ref out = RefFor(folder);
		BMessage request = PathsMessage({name});
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE, fAddon->Extract(&out, &request, progress.Messenger(), nullptr));
		std::map<std::string, std::string> tree = ListTree(folder);
		// Extracting sub/zz has to create the folder sub as well. It is taken out so that one
		// entry is left for every name; for the other names this does nothing.
		tree.erase("sub");
		ASSERT_EQ(1u, tree.size()) << name;
		EXPECT_EQ(name, tree.begin()->first);
		EXPECT_EQ("content of " + name + "\n", tree.begin()->second);
		EXPECT_EQ((Names{name.substr(name.rfind('/') + 1)}), progress.Texts()) << name;
	}
}

TEST_F(ZipRealToolTest, TestTellsSoundFromDamaged)
{
	std::string archive = MakeArchive();
	ProgressRecorder progress;
	char* report = nullptr;
	// Test hands back a report that the caller must release with delete[].
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "No errors detected"));
	delete[] report;
	EXPECT_EQ(AllMembers().size() - 1, progress.Texts().size());

	// A flipped byte in the middle of big.txt's compressed data.
	std::string data = ReadFile(archive);
	// The first match is in the member's local header, since the central directory, which repeats
	// the names, comes at the end of a zip file.
	size_t name = data.find("big.txt");
	ASSERT_NE(std::string::npos, name);
	// 7 is the length of big.txt, and 60 more bytes lead past the rest of the header into the
	// data. The exclusive or changes the byte whatever it was and keeps the file's length.
	data[name + 7 + 60] ^= 0x55;
	WriteFile(archive, data);
	ProgressRecorder again;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, again.Messenger(), nullptr));
	ASSERT_NE(nullptr, report);
	EXPECT_NE(nullptr, strstr(report, "big.txt"));
	delete[] report;

	// Extraction tells of the damage too (unzip's bad CRC line), and still counts every member
	// once.
	MakeDirs(fDir / "out");
	entry_ref out = RefFor(fDir / "out");
	ProgressRecorder extracted;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&out, nullptr, extracted.Messenger(), nullptr));
	// Compared with the count from Test rather than a fixed number: both read the same damaged
	// archive and should report the same members.
	EXPECT_EQ(again.Texts().size(), extracted.Texts().size());
	EXPECT_EQ(Set(again.Texts()).count("big.txt"), Set(extracted.Texts()).count("big.txt"));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find(
		"big.txt: error:  invalid compressed data to inflate")) << fAddon->ErrorText();
	// unzip's bad CRC complaint about a stored member names no member: the error text does,
	// with and without progress.
	std::string stored = fDir / "stored.zip";
	// With -0 the member is stored uncompressed, so a changed byte cannot upset decompression and
	// only the checksum tells.
	ASSERT_EQ(0, Shell("cd " + Quote(fDir / "src") + " && zip -q -0 " + Quote(stored)
		+ " big.txt"));
	data = ReadFile(stored);
	data[data.find("big.txt") + 7 + 60] ^= 0x55;
	WriteFile(stored, data);
	// Called for its Open, which makes stored.zip the archive that the extractions below read. The
	// names are not used.
	Listed(stored);
	for (BMessenger* messenger : {extracted.Messenger(), (BMessenger*)nullptr}) {
		// Both rounds expect the same message, so the text of the first must be gone before the
		// second.
		fAddon->ClearErrorText();
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&out, nullptr, messenger, nullptr));
		std::string text = fAddon->ErrorText();
		EXPECT_NE(std::string::npos, text.find("big.txt: bad CRC ")) << text;
	}
}

TEST_F(ZipRealToolTest, ExtractionFailuresAreReported)
{
	std::string archive = MakeArchive();
	struct Case {
		const char* what;
		// An empty list is passed on as a null request, which asks for the whole archive.
		Names request;
		bool plainFileInTheWay;
		status_t expected;
	} cases[] = {
		{"a file where the folder sub goes", {}, true, RESULT_ERRORS_FOUND},
		{"a name not in the archive", {"nosuch"}, false, RESULT_ERRORS_FOUND},
		{"one name found, one not", {"b", "nosuch"}, false, RESULT_ERRORS_FOUND},
		{"sound", {"b"}, false, RESULT_DONE},
	};
	int n = 0;
	for (const Case& c : cases) {
		// Progress must not affect the status, so each case runs with and without a messenger, in
		// a folder of its own.
		for (bool withMessenger : {true, false}) {
			std::string folder = fDir / ("fail" + std::to_string(n++));
			MakeDirs(folder);
			if (c.plainFileInTheWay)
				WriteFile(folder + "/sub", "in the way\n");
			entry_ref out = RefFor(folder);
			BMessage request = PathsMessage(c.request);
			ProgressRecorder progress;
			EXPECT_EQ(c.expected, fAddon->Extract(&out, c.request.empty() ? nullptr : &request,
				withMessenger ? progress.Messenger() : nullptr, nullptr))
				<< c.what << withMessenger;
			if (c.plainFileInTheWay) {
				EXPECT_EQ("in the way\n", ReadFile(folder + "/sub")) << "left as it was";
			}
		}
	}
}

TEST_F(ZipRealToolTest, NeverOverwritingIsASoundExtraction)
{
	// unzip notes on standard error that "-n" overrides "-o"; that is what was asked for.
	std::string archive = MakeArchive();
	BMenuItem* never = fAddon->fSettingsMenu->FindItem("Never overwrite existing files");
	ASSERT_NE(nullptr, never);
	never->SetMarked(true);
	MakeDirs(fDir / "out");
	// Differs from the archived b, so an overwrite would show. The check on a b.txt then proves
	// that the other members were still extracted.
	WriteFile(fDir / "out/b", "mine\n");
	entry_ref out = RefFor(fDir / "out");
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&out, nullptr, progress.Messenger(), nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ("mine\n", ReadFile(fDir / "out/b"));
	EXPECT_EQ("content of a b.txt\n", ReadFile(fDir / "out/a b.txt"));
}

TEST_F(ZipRealToolTest, ZipsComplaintsOnStandardOutputAreErrors)
{
	std::string archive = MakeArchive();
	std::string sound = ReadFile(archive);
	BMessage missing = PathsMessage({"no such file"});
	BMessage added;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &missing, &added,
		nullptr, nullptr));
	// One name exists and one does not: the missing one must decide the status even if b was
	// added.
	BMessage oneMissing = PathsMessage({"b", "no such file"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &oneMissing,
		&added, nullptr, nullptr));

	// The Add with one good name may have rewritten the archive, so the first bytes are put back
	// for the comparison after Delete.
	WriteFile(archive, sound);
	BMessage unmatched = PathsMessage({"no such member"});
	ProgressRecorder progress;
	char* report = nullptr;
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &unmatched, progress.Messenger(),
		nullptr));
	EXPECT_EQ(sound, ReadFile(archive)) << "nothing deleted";
	// zip's own words reach the host, though they came on standard output.
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("name not matched"))
		<< fAddon->ErrorText();

	// Half the file loses the end record, without which zip cannot find the members.
	std::string damaged = sound.substr(0, sound.size() / 2);
	WriteFile(archive, damaged);
	BMessage files = PathsMessage({"b"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr));
	BMessage member = PathsMessage({"b"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &member, progress.Messenger(),
		nullptr));
	EXPECT_EQ(damaged, ReadFile(archive)) << "left as it was";
}

// Puts each kind of bad file through Open, Test, GetComment and SetComment. All four must report
// errors, no entries or comment may appear, and the file must keep its bytes even though
// SetComment was asked to change it.
TEST_F(ZipRealToolTest, BadArchivesGiveAClearStatusAndNoEntries)
{
	std::string sound = ReadFile(MakeArchive());
	struct Case {
		const char* what;
		std::string data;
	} cases[] = {
		{"not a zip", "just some text\n"},
		{"truncated", sound.substr(0, sound.size() / 2)},
		{"empty file", ""},
	};
	for (const Case& c : cases) {
		std::string path = fDir / "bad.zip";
		WriteFile(path, c.data);
		fAddon->ClearEntries();
		entry_ref ref = RefFor(path);
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&ref, nullptr)) << c.what;
		EXPECT_EQ(0, fAddon->fEntriesList.CountItems()) << c.what;
		char* report = nullptr;
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Test(report, progress.Messenger(), nullptr))
			<< c.what;
		delete[] report;
		char* comment = nullptr;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->GetComment(comment)) << c.what;
		EXPECT_EQ(nullptr, comment);
		TempDir temp;
		// SetComment takes a writable char pointer, so the text is held in a string rather than
		// passed as a literal.
		std::string text = "c";
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->SetComment(&text[0], temp.Path().c_str()))
			<< c.what;
		EXPECT_EQ(c.data, ReadFile(path)) << "left as it was";
	}
}

TEST_F(ZipRealToolTest, AddAndUpdateReportWhatZipDid)
{
	std::string archive = MakeArchive();
	WriteFile(fDir / "src/new file.txt", "new\n");
	WriteFile(fDir / "src/-q", "not a switch\n");
	// b is already in the archive, so this one call covers both an update and two new members, one
	// of them named like a switch.
	WriteFile(fDir / "src/b", "changed\n");
	struct utimbuf later = {time(nullptr) + 120, time(nullptr) + 120};
	utime((fDir / "src/b").c_str(), &later);
	BMessage files = PathsMessage({"new file.txt", "b", "-q"});
	BMessage added;
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added,
		progress.Messenger(), nullptr));
	EXPECT_EQ(Set({"new file.txt", "b", "-q"}), Set(StringsOf(added))) << "in zip's order";
	EXPECT_EQ(Set({"new file.txt", "b", "-q"}), Set(progress.Texts()));
	EXPECT_EQ(3u, progress.Texts().size());
	// The source folder now holds the changed b and the new files, so this shows that the archive
	// took the new contents and not just the names.
	ExpectArchiveHoldsTheSource();
}

TEST_F(ZipRealToolTest, NamingOneMemberDeletesThatMemberOnly)
{
	std::string original = ReadFile(MakeArchive());
	std::string archive = fDir / "test.zip";
	for (const std::string& name : kAwkward) {
		// Each round starts from the full archive again, so that exactly one name is missing
		// afterwards.
		WriteFile(archive, original);
		BMessage request = PathsMessage({name});
		ProgressRecorder progress;
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, progress.Messenger(), nullptr))
			<< name << ": " << fAddon->ErrorText();
		std::set<std::string> expected = AllMembers();
		expected.erase(name);
		// A decoy deleted along with the name would be missing here. Removing sub/zz must also
		// leave the folder sub/ and sub/z in place.
		EXPECT_EQ(expected, Set(Listed(archive))) << name;
		EXPECT_EQ((Names{name.substr(name.rfind('/') + 1)}), progress.Texts()) << name;
	}
}

TEST_F(ZipRealToolTest, DeletingEveryMemberLeavesAnEmptyArchive)
{
	std::string archive = MakeArchive();
	std::set<std::string> all = AllMembers();
	BMessage request = PathsMessage(Names(all.begin(), all.end()));
	ProgressRecorder progress;
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, progress.Messenger(), nullptr));
	// Deleting reports sub/ too, so all 20 members are counted, where adding and extracting give
	// 19.
	EXPECT_EQ(all.size(), progress.Texts().size());
	EXPECT_TRUE(Listed(archive).empty());
	EXPECT_EQ(RESULT_DONE, fAddon->Test(report, progress.Messenger(), nullptr))
		<< "an empty archive is sound";
	delete[] report;
}

TEST_F(ZipRealToolTest, ChangesKeepTheArchivesAttributes)
{
	// zip and zipnote write the archive anew and rename it over the old one.
	std::string archive = MakeArchive();
	// 15 is the length of application/zip without its ending zero. File systems without user
	// attributes make this first call fail, and the test is then skipped.
	if (setxattr(archive.c_str(), "user.mime_type", "application/zip", 15, 0) != 0)
		GTEST_SKIP() << "no extended attributes here: " << strerror(errno);
	ASSERT_EQ(0, setxattr(archive.c_str(), "user.note", "kept", 4, 0));
	WriteFile(fDir / "src/new file.txt", "new\n");
	TempDir temp;
	std::string comment = "a comment\n";
	char* report = nullptr;
	BMessage files = PathsMessage({"new file.txt"});
	BMessage request = PathsMessage({"big.txt"});
	// The changes run in this order on the same archive, so an attribute lost by one would also be
	// missing for those after it.
	const std::vector<std::pair<const char*, std::function<status_t()>>> changes = {
		{"add", [&] { return fAddon->Add(false, (fDir / "src").c_str(), &files, nullptr,
			nullptr, nullptr); }},
		{"delete", [&] { return fAddon->Delete(report, &request, nullptr, nullptr); }},
		{"comment", [&] { return fAddon->SetComment(&comment[0], temp.Path().c_str()); }},
	};
	for (const auto& [what, change] : changes) {
		EXPECT_EQ(RESULT_DONE, change()) << what << ": " << fAddon->ErrorText();
		char value[64] = {};
		EXPECT_EQ(15, getxattr(archive.c_str(), "user.mime_type", value, sizeof(value))) << what;
		EXPECT_STREQ("application/zip", value) << what;
		// Attributes are stored without an ending zero, so the buffer is cleared to end the
		// shorter string properly.
		memset(value, 0, sizeof(value));
		EXPECT_EQ(4, getxattr(archive.c_str(), "user.note", value, sizeof(value))) << what;
		EXPECT_STREQ("kept", value) << what;
	}
	EXPECT_EQ(1, Set(Listed(archive)).count("new file.txt"));
	EXPECT_EQ(0, Set(Listed(archive)).count("big.txt"));
}

TEST_F(ZipRealToolTest, AnEncryptedMemberIsAPasswordError)
{
	// unzip runs without a terminal, so it cannot ask for the password and says so.
	std::string archive = fDir / "encrypted.zip";
	ASSERT_EQ(0, Shell("cd " + Quote(fDir / "src") + " && zip -q -P secret " + Quote(archive)
		+ " b"));
	entry_ref ref = RefFor(archive);
	// Opening succeeds because zip encrypts a member's data, not its name in the directory. The
	// password matters only to Extract and Test.
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	std::string out = fDir / "out";
	MakeDirs(out);
	entry_ref destination = RefFor(out);
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->Extract(&destination, nullptr, progress.Messenger(),
		nullptr)) << fAddon->ErrorText();
	char* report = nullptr;
	EXPECT_EQ(RESULT_PASSWORD_ERROR, fAddon->Test(report, nullptr, nullptr));
	delete[] report;
}

TEST_F(ZipRealToolTest, CommentsRoundTripAndLeaveMembersAlone)
{
	// Quotes, blanks and a dollar sign in the archive's own name would break any command line that
	// passed it to a shell unquoted.
	std::string archive = MakeArchive("it's a \"$HOME\" archive.zip");
	// These four bytes start the end record, which holds the archive comment. Everything before
	// them is members and directory, which a new comment must not alter.
	std::string members = ReadFile(archive).substr(0, ReadFile(archive).find("PK\x05\x06"));
	entry_ref ref = RefFor(archive);
	fAddon->Open(&ref, nullptr);
	char* comment = nullptr;
	ASSERT_EQ(RESULT_DONE, fAddon->GetComment(comment));
	EXPECT_STREQ("", comment) << "none yet";
	delete[] comment;

	TempDir temp;
	// The empty text in the middle must remove the comment set before it. The one starting with @
	// copies zipnote's own marker line, and others check that gaps, indents and trailing blank
	// lines are kept.
	const Names comments = {"one line\n", "several\nlines\n\nwith a gap\n", "",
		"na\xc3\xafve \xe2\x82\xac \xe6\xbc\xa2\xe5\xad\x97\n", "ends in blank lines\n\n\n",
		"@ (zip file comment below this line)\n@ at\n\\back\\slash\n", "  indented\n\ttab\n",
		"last\n"};
	for (const std::string& text : comments) {
		std::string copy = text;
		EXPECT_EQ(RESULT_DONE, fAddon->SetComment(&copy[0], temp.Path().c_str()))
			<< fAddon->ErrorText();
		ASSERT_EQ(RESULT_DONE, fAddon->GetComment(comment));
		EXPECT_EQ(text, comment);
		delete[] comment;
		std::string data = ReadFile(archive);
		EXPECT_EQ(members, data.substr(0, data.find("PK\x05\x06"))) << "members unchanged";
		// SetComment leaves its working file in the given folder, named after the archive with
		// _mvt_.txt added.
		EXPECT_TRUE(Exists(temp / "it's a \"$HOME\" archive.zip_mvt_.txt"));
	}
	ExpectArchiveHoldsTheSource();
}

TEST_F(ZipRealToolTest, MemberCommentsSurviveANewArchiveComment)
{
	std::string archive = MakeArchive();
	// This is zipnote's format: a line with @ and the member name, the note, a closing marker, and
	// then the archive comment after its own marker. It gives b a note that SetComment must carry
	// over.
	std::string listing = "@ b\nnote on b\n@ (comment above this line)\n"
		"@ (zip file comment below this line)\nfirst\n";
	WriteFile(fDir / "listing", listing);
	ASSERT_EQ(0, Shell("zipnote -w " + Quote(archive) + " < " + Quote(fDir / "listing")));
	std::string copy = "second\n";
	TempDir temp;
	EXPECT_EQ(RESULT_DONE, fAddon->SetComment(&copy[0], temp.Path().c_str()));
	WriteFile(fDir / "after", "");
	ASSERT_EQ(0, Shell("zipnote " + Quote(archive) + " > " + Quote(fDir / "after")));
	std::string after = ReadFile(fDir / "after");
	EXPECT_NE(std::string::npos, after.find("@ b\nnote on b\n@ (comment above this line)\n"));
	// 7 is the length of the new comment with its line end, so it must be the last thing in the
	// listing, with nothing after it.
	EXPECT_EQ(after.size() - 7, after.rfind("second\n"));
}
