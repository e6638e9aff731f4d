// fmt_tar with GNU tar itself: archives made on the spot, the add-on loaded as the host loads
// it, and the files on disk compared.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// Packs files with awkward names into an archive with the system's tar, lets the fmt_tar add-on
// list, extract, delete from, create and add to archives, and compares the outcome with the files
// on disk or with what tar itself reads back. Both fixtures build a source folder and an archive
// in a temporary folder and load the add-on. Extract, Delete and Add are given no archive path:
// they work on the one the add-on last opened or created, so a test opens or creates first.
// Progress arrives as messages on a looper's thread, which is also where the cancel tests raise
// their flag.
typedef std::vector<std::string> Strings;
typedef std::map<std::string, std::string> Tree;

// Names GNU tar prints with escapes, reads with escapes, or could take for options or patterns.
const Strings kTrickyNames = {"a b", "it's", "\"q\"", "$HOME", "*", "?", "[x]", "b\\c",
	"a\\\\b", "x\\ty", "naïve ü", "new\nline", "-v", "--to-command=touch PWNED", "x -> y"};

// Keeps the order in which EntryNames hands the entries over, so a caller can check the order as
// well as the names.
Strings ListingNames(Archiver* archiver)
{
	Strings names;
	for (auto& entry : EntryNames(archiver))
		names.push_back(entry.first);
	return names;
}

// For comparisons where order does not matter. A set also hides repeats, so a test that cares
// about them has to compare counts too.
std::set<std::string> AsSet(const Strings& strings)
{
	return std::set<std::string>(strings.begin(), strings.end());
}

// Add leaves the process in the folder it added from; the tests' folders go away afterwards.
class KeepWorkingDirectory {
public:
	// With a null buffer getcwd allocates the path itself, hence the free in the destructor. If it
	// fails the pointer is null, and the destructor then skips chdir.
	KeepWorkingDirectory() : fFolder(getcwd(nullptr, 0)) {}
	~KeepWorkingDirectory()
	{
		if (fFolder != nullptr && chdir(fFolder) != 0)
			ADD_FAILURE() << "cannot return to " << fFolder;
		free(fFolder);
	}

private:
	char* fFolder;
};

// Answers progress messages and sets the cancel flag when the given one arrives.
class CancellingReceiver : public BLooper {
public:
	// cancelAt counts from one: with 5, the flag goes up while the fifth message is being handled,
	// before that message is answered.
	CancellingReceiver(volatile bool* cancel, int cancelAt)
		: BLooper("cancelling progress"), fCancel(cancel), fCancelAt(cancelAt) {}

	void MessageReceived(BMessage* message) override
	{
		const char* text = "";
		message->FindString("text", &text);
		{
			// The inner block gives the lock back before the reply is sent. The flag is set before
			// the reply too, so a sender that waits for its answer finds the flag raised when it
			// goes on.
			std::lock_guard<std::mutex> lock(fLock);
			fTexts.push_back(text);
			// Compared for equality, so the time is stamped once even when more messages follow.
			if ((int)fTexts.size() == fCancelAt) {
				fCancelledAt = std::chrono::steady_clock::now();
				*fCancel = true;
			}
		}
		BMessage reply(MSG_PROGRESS_REPLY);
		message->SendReply(&reply);
	}

	Strings Texts()
	{
		// Returns a copy made under the lock, since messages may still be arriving on the looper's
		// thread while the test reads.
		std::lock_guard<std::mutex> lock(fLock);
		return fTexts;
	}

	std::chrono::steady_clock::time_point fCancelledAt;

private:
	volatile bool* fCancel;
	int fCancelAt;
	std::mutex fLock;
	Strings fTexts;
};

// Takes a progress message and never answers it.
class StuckReceiver : public BLooper {
public:
	StuckReceiver() : BLooper("stuck progress") {}
	void MessageReceived(BMessage*) override
	{
		for (;;)
			pause();
	}
};

// Holds the tricky files, a folder with one file, a symbolic link and a hard link. The names reach
// tar through the shell's own "*" after a "--", so "-v" and "--to-command=touch PWNED" are stored
// as files and not obeyed as options.
class TarRealToolTest : public ::testing::Test {
protected:
	TarRealToolTest() : fAddon("fmt_tar"), fSource(fDir / "src"), fArchive(fDir / "a.tar")
	{
		MakeDirs(fSource + "/d");
		for (const std::string& name : kTrickyNames)
			WriteFile(fSource + "/" + name, "content of " + name);
		WriteFile(fSource + "/d/inner", "inner");
		// lnk points to "a b" and hard is a second name for the file "*". Both must be listed by
		// their bare names, without the link target tar prints behind them.
		Shell("cd " + Quote(fSource) + " && ln -s 'a b' lnk && ln '*' hard");
		// --no-unquote: tar takes these operands as the file names they are.
		EXPECT_EQ(0, Shell("cd " + Quote(fSource) + " && tar --no-unquote -cf "
			+ Quote(fArchive) + " -- *"));
	}

	// Clears the entries first, so that names from an archive opened earlier do not mix with the
	// new ones. A failed ASSERT leaves only this helper, and the calling test runs on. Tests that
	// expect Open to report errors call it directly instead.
	void OpenArchive(const std::string& path)
	{
		entry_ref ref = RefFor(path);
		fAddon->ClearEntries();
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	}

	Strings AllNames() const
	{
		// The folder carries a trailing slash, as the add-on lists it. With the 15 tricky names
		// this makes 19 entries.
		Strings names = kTrickyNames;
		names.insert(names.end(), {"d/", "d/inner", "lnk", "hard"});
		return names;
	}

	void ExpectNoInjectedCommand()
	{
		// Had tar taken the member name as its --to-command option, it would have run "touch
		// PWNED". The file would then lie in whichever folder tar was working in, so the likely
		// ones are all looked at.
		for (const std::string& folder : {fDir.Path(), fSource, std::string(".")})
			EXPECT_FALSE(Exists(folder + "/PWNED")) << "a member name ran as a tar option";
	}

	KeepWorkingDirectory fKeepFolder;
	TempDir fDir;
	LoadedAddon fAddon;
	std::string fSource;
	std::string fArchive;
};

TEST_F(TarRealToolTest, ListsTrueNames)
{
	OpenArchive(fArchive);
	EXPECT_EQ(AsSet(AllNames()), AsSet(ListingNames(fAddon.Get())));
	// The second half of a pair says whether the entry is a folder. Only "d/" may be one; the
	// links count as files.
	for (auto& entry : EntryNames(fAddon.Get()))
		EXPECT_EQ(entry.first == "d/", entry.second) << entry.first;
}

// Open with a request lists each named member once, as tar matches the name, and a folder
// without what lies below it; a name the archive does not hold fails the Open.
TEST_F(TarRealToolTest, OpenWithARequestListsTheNamedMembersOnce)
{
	ASSERT_EQ(0, Shell("cd " + Quote(fSource) + " && tar --no-unquote -rf " + Quote(fArchive)
		+ " -- 'a b'"));
	entry_ref ref = RefFor(fArchive);
	for (const std::string& name : kTrickyNames) {
		SCOPED_TRACE(name);
		fAddon->ClearEntries();
		BMessage request = PathsMessage({name});
		ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, &request)) << fAddon->ErrorText();
		EXPECT_EQ((Strings{name}), ListingNames(fAddon.Get()));
	}
	fAddon->ClearEntries();
	BMessage several = PathsMessage({"d", "lnk", "-v"});
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, &several)) << fAddon->ErrorText();
	EXPECT_EQ((std::set<std::string>{"d/", "lnk", "-v"}), AsSet(ListingNames(fAddon.Get())));

	fAddon->ClearEntries();
	BMessage missing = PathsMessage({"a b", "no such member"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&ref, &missing));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Not found in archive"));
	ExpectNoInjectedCommand();
}

TEST_F(TarRealToolTest, ExtractsTheWholeArchive)
{
	OpenArchive(fArchive);
	MakeDirs(fDir / "out");
	entry_ref destination = RefFor(fDir / "out");
	ProgressRecorder progress;
	// A null request stands for the whole archive.
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(ListTree(fSource), ListTree(fDir / "out"));
	Strings expected;
	// Progress names a file by the last part of its path and says nothing of folders: "d/inner" is
	// reported as "inner", and "d/" not at all.
	for (const std::string& name : AllNames()) {
		if (name != "d/")
			expected.push_back(name == "d/inner" ? "inner" : name);
	}
	EXPECT_EQ(AsSet(expected), AsSet(progress.Texts()));
	// The sets above would hide a file reported twice. 19 entries less the folder must give
	// exactly 18 messages.
	EXPECT_EQ(expected.size(), progress.Texts().size());
	ExpectNoInjectedCommand();
}

TEST_F(TarRealToolTest, NamingAMemberExtractsThatMemberAlone)
{
	OpenArchive(fArchive);
	for (const std::string& name : kTrickyNames) {
		SCOPED_TRACE(name);
		// A fresh folder for each name, so the tree found there is what this one request wrote.
		// Read as a pattern, "*" would bring out other members as well.
		TempDir out;
		entry_ref destination = RefFor(out.Path());
		BMessage request = PathsMessage({name});
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_DONE,
			fAddon->Extract(&destination, &request, progress.Messenger(), nullptr));
		EXPECT_EQ((Tree{{name, "content of " + name}}), ListTree(out.Path()));
		EXPECT_EQ((Strings{name}), progress.Texts());
	}
	ExpectNoInjectedCommand();
}

TEST_F(TarRealToolTest, ExtractReportsWhatTarCouldNotDo)
{
	OpenArchive(fArchive);
	TempDir out;
	entry_ref destination = RefFor(out.Path());
	// A member the archive does not hold makes tar complain and fail, and the add-on must pass on
	// both the failure and tar's words.
	BMessage request = PathsMessage({"no such member"});
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ERRORS_FOUND,
		fAddon->Extract(&destination, &request, progress.Messenger(), nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Not found in archive"));

	// A warning alone is no failure: tar strips the leading "/" and extracts.
	std::string absolute = fDir / "absolute.tar";
	// -P stores the name with its leading "/". On extraction tar strips it, so the file lands
	// under the destination with the whole source path repeated below it, which is where the last
	// check looks.
	ASSERT_EQ(0, Shell("tar -cPf " + Quote(absolute) + " " + Quote(fSource + "/d/inner")));
	// The listing itself counts that warning, as every listing counts its error stream.
	entry_ref ref = RefFor(absolute);
	fAddon->Open(&ref, nullptr);
	TempDir again;
	destination = RefFor(again.Path());
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	EXPECT_TRUE(Exists(again.Path() + fSource + "/d/inner"));
}

TEST_F(TarRealToolTest, ExtractsIntoAFolderWhoseNameHoldsABackslash)
{
	OpenArchive(fArchive);
	// The name on disk holds two backslashes in a row. If tar undid escapes in the folder's name
	// it would see only one, and look for a different folder.
	std::string out = fDir / "o\\\\ut";
	MakeDirs(out);
	entry_ref destination = RefFor(out);
	BMessage request = PathsMessage({"d/inner"});
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, &request, nullptr, nullptr));
	// Asking for d/inner alone also makes its parent folder d.
	EXPECT_EQ((Tree{{"d", "<dir>"}, {"d/inner", "inner"}}), ListTree(out));
}

TEST_F(TarRealToolTest, NamingAMemberDeletesThatMemberAlone)
{
	for (const std::string& name : kTrickyNames) {
		SCOPED_TRACE(name);
		// Delete rewrites the archive, so each name starts from a new copy that still has all 19
		// entries.
		std::string copy = fDir / "copy.tar";
		ASSERT_EQ(0, Shell("cp " + Quote(fArchive) + " " + Quote(copy)));
		OpenArchive(copy);
		BMessage request = PathsMessage({name});
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr))
			<< fAddon->ErrorText();
		// Opened again to read what is now on disk, not the entries listed before the deletion.
		OpenArchive(copy);
		std::set<std::string> expected = AsSet(AllNames());
		// Exactly one entry may go. Deleting "*" must leave "hard" listed, although the two were
		// one file on disk.
		expected.erase(name);
		EXPECT_EQ(expected, AsSet(ListingNames(fAddon.Get())));
	}
	ExpectNoInjectedCommand();
}

TEST_F(TarRealToolTest, CreatesAndAddsFilesWithTrickyNames)
{
	std::string created = fDir / "new.tar";
	BPath path(created.c_str());
	BMessage files = PathsMessage({"a b", "*", "b\\c", "a\\\\b", "-v", "naïve ü", "new\nline"});
	BMessage added('addd');
	ProgressRecorder progress;
	// The names are relative to the folder passed along with them. The add-on hands back what it
	// added in the order asked for, and progress follows the same order.
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, fSource.c_str(), &files, &added,
		progress.Messenger(), nullptr)) << fAddon->ErrorText();
	EXPECT_EQ(StringsOf(files), StringsOf(added));
	EXPECT_EQ(StringsOf(files), progress.Texts());

	BMessage more = PathsMessage({"d", "--to-command=touch PWNED"});
	BMessage addedMore('addd');
	// No Open in between: Add goes on with the archive Create has just made.
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fSource.c_str(), &more, &addedMore, nullptr,
		nullptr)) << fAddon->ErrorText();
	// A folder is added with its content, and each entry is reported: "d" comes back as "d/" and
	// "d/inner".
	EXPECT_EQ((Strings{"d/", "d/inner", "--to-command=touch PWNED"}), StringsOf(addedMore));

	MakeDirs(fDir / "check");
	// Read back with tar and not with the add-on, so an error made in both writing and reading
	// cannot cancel itself out.
	ASSERT_EQ(0, Shell("tar -xf " + Quote(created) + " -C " + Quote(fDir / "check")));
	Tree expected;
	for (const std::string& name : StringsOf(files))
		expected[name] = "content of " + name;
	expected["d"] = "<dir>";
	expected["d/inner"] = "inner";
	expected["--to-command=touch PWNED"] = "content of --to-command=touch PWNED";
	EXPECT_EQ(expected, ListTree(fDir / "check"));
	ExpectNoInjectedCommand();
}

TEST_F(TarRealToolTest, LongNamesAreListedWhole)
{
	std::string folder = fDir / "long";
	std::string name;
	// 15 folders of 200 letters, each with its slash, and "leaf" give a path of 15 * 201 + 4 =
	// 3019 characters. Each part alone stays below the usual 255 of a file system.
	for (int level = 0; level < 15; level++)
		name += std::string(200, 'a' + level) + "/";
	name += "leaf";
	MakeDirs(folder + "/" + name.substr(0, name.rfind('/')));
	WriteFile(folder + "/" + name, "deep");
	WriteFile(folder + "/zz", "after");
	ASSERT_EQ(0, Shell("cd " + Quote(folder) + " && tar -cf ../long.tar " + Quote(name) + " zz"));
	OpenArchive(fDir / "long.tar");
	// Compared in order: "zz" after the long name shows that the reader found the next line's
	// start again.
	EXPECT_EQ((Strings{name, "zz"}), ListingNames(fAddon.Get()));

	TempDir out;
	entry_ref destination = RefFor(out.Path());
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ((Strings{"leaf", "zz"}), progress.Texts());
	EXPECT_EQ("deep", ReadFile(out.Path() + "/" + name));
}

// Archives tar lists and extracts with a warning and status 0: absolute and "../" names, a
// lone zero block at the end. The add-on goes on, and keeps the warning as error text.
TEST_F(TarRealToolTest, TarsWarningsLeaveTheArchiveUsable)
{
	struct WarningCase {
		const char* name;
		std::string make;		// shell text writing the archive to $A from folder $S
		std::string member;		// as listed
		bool extracts;			// tar extracts it without failing
	};
	WriteFile(fDir / "one", "one\n");
	// The quoted $A and $S are filled in by the shell that runs the case. The archive of "one"
	// starts with a 512-byte header and a 512-byte data block, so a cut at 1536 leaves a single
	// zero block behind them.
	std::string plain = "tar -cf \"$A\" -C \"$S\" one";
	const WarningCase cases[] = {
		{"absolute", "tar -cPf \"$A\" \"$S/one\"", fDir.Path().substr(1) + "/one", true},
		{"dot-dot", "tar -cf \"$A\" -C \"$S\" --transform 's,^,../,' one", "../one", false},
		// The end-of-archive blocks cut to one.
		{"lone zero block", plain + " && truncate -s 1536 \"$A\"", "one", true},
	};
	for (const WarningCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string archive = fDir / "warning.tar";
		ASSERT_EQ(0, Shell("A=" + Quote(archive) + " S=" + Quote(fDir.Path()) + "; "
			+ test.make));
		// Emptied for each case, so the text found after opening is this archive's warning and not
		// the previous one's.
		fAddon->ClearErrorText();
		OpenArchive(archive);
		Strings names = ListingNames(fAddon.Get());
		ASSERT_EQ(1u, names.size());
		// tar lists an absolute name as stored; the listing shows it without its "/".
		EXPECT_NE(std::string::npos, ("/" + names[0]).find(test.member)) << names[0];
		EXPECT_STRNE("", fAddon->ErrorText());
		TempDir into;
		entry_ref destination = RefFor(into.Path());
		ProgressRecorder progress;
		status_t extracted = fAddon->Extract(&destination, nullptr, progress.Messenger(),
			nullptr);
		// Opening succeeds for all three; extraction does not. tar refuses to write a member whose
		// name leads out through "..", and that must come back as an error.
		EXPECT_EQ(test.extracts ? RESULT_DONE : RESULT_ERRORS_FOUND, extracted);
		unlink(archive.c_str());
	}
}

// Two processes appending at once: the second waits for the first, and both members stay.
TEST_F(TarRealToolTest, TwoWritersAtOnceKeepEveryMember)
{
	std::string more = fDir / "more";
	MakeDirs(more);
	for (const char* name : {"one.bin", "two.bin"})
		ASSERT_EQ(0, Shell("head -c 4000000 /dev/urandom > " + Quote(more + "/" + name)));
	OpenArchive(fArchive);
	// Both children wait on this pipe, and the two bytes written later let one go each, so they
	// start at nearly the same moment.
	int go[2];
	ASSERT_EQ(0, pipe(go));
	std::vector<pid_t> writers;
	for (const char* member : {"one.bin", "two.bin"}) {
		// The child inherits the add-on with the archive already open. It must leave through
		// _exit: a normal return would run the fixture's destructors and delete the folder the
		// parent still uses.
		pid_t pid = fork();
		if (pid == 0) {
			char c;
			if (read(go[0], &c, 1) != 1)
				_exit(2);
			BMessage files = PathsMessage({member});
			_exit(fAddon->Add(false, more.c_str(), &files, nullptr, nullptr, nullptr)
				== RESULT_DONE ? 0 : 1);
		}
		writers.push_back(pid);
	}
	ASSERT_EQ(2, write(go[1], "gg", 2));
	for (pid_t pid : writers) {
		// Should waitpid fail, -1 stays in place, which does not read as a normal exit, and the
		// check below fails.
		int status = -1;
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
	close(go[0]);
	close(go[1]);
	OpenArchive(fArchive);
	Strings names = ListingNames(fAddon.Get());
	EXPECT_EQ(1, std::count(names.begin(), names.end(), "one.bin"));
	EXPECT_EQ(1, std::count(names.begin(), names.end(), "two.bin"));
	// tar walks the archive from start to end, so a header overwritten by the other writer would
	// show here.
	EXPECT_EQ(0, Shell("tar -tf " + Quote(fArchive) + " > /dev/null"));
}

TEST_F(TarRealToolTest, DamagedArchivesReportErrorsAndKeepWhatWasListed)
{
	// The archive cut inside the data of its last member.
	std::string cut = fDir / "cut.tar";
	std::string whole = fDir / "two";
	MakeDirs(whole);
	WriteFile(whole + "/first", "1");
	WriteFile(whole + "/second", std::string(100000, 's'));
	ASSERT_EQ(0, Shell("tar -cf " + Quote(cut) + " -C " + Quote(whole) + " first second"));
	// Header and data block of "first" and the header of "second" take 3 * 512 bytes; 50000 of the
	// 100000 data bytes follow. The second header is whole, so its name is still listed.
	ASSERT_EQ(0, truncate(cut.c_str(), 3 * 512 + 50000));
	entry_ref ref = RefFor(cut);
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&ref, nullptr));
	EXPECT_EQ((Strings{"first", "second"}), ListingNames(fAddon.Get()));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Unexpected EOF"));

	std::string text = fDir / "notes.tar";
	WriteFile(text, std::string(5000, 'x'));
	ref = RefFor(text);
	// Without this the two entries of the cut archive would remain and the check for an empty
	// listing would fail.
	fAddon->ClearEntries();
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&ref, nullptr));
	EXPECT_TRUE(ListingNames(fAddon.Get()).empty());
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("tar archive"));
}

// Block and character devices show "major,minor" in tar's size column (Python's testtar.tar).
TEST_F(TarRealToolTest, DeviceMembersAreListedWithSizeZero)
{
	OpenArchive(std::string(FIXTURE_DIR) + "/tar/devices.tar");
	std::map<std::string, std::string> sizes;
	for (int32 i = 0; i < fAddon->EntriesList()->CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->EntriesList()->ItemAt(i));
		sizes[entry->fPathStr] = entry->fSizeStr;
	}
	EXPECT_EQ((std::map<std::string, std::string>{{"ustar/regtype", "7011"},
		{"ustar/dirtype/", "0"}, {"ustar/dirtype-with-size/", "255"}, {"ustar/lnktype", "0"},
		{"ustar/symtype", "0"}, {"ustar/blktype", "0"}, {"ustar/chrtype", "0"},
		{"ustar/fifotype", "0"}}), sizes);
}

// Device nodes come out of an archive only when asked for by name, and no special file that
// anyone may write to comes out at all (tar makes both as root); what was left out is said,
// and the rest is extracted: also after a listing of one named member, which shows none of the
// special ones.
TEST_F(TarRealToolTest, DeviceNodesAndWorldWritableSpecialFilesAreLeftOut)
{
	const std::string archive = std::string(FIXTURE_DIR) + "/tar/devices.tar";
	struct ExtractCase {
		Strings request;			// none: the whole archive
		std::set<std::string> made;	// of ustar/blktype, ustar/chrtype, ustar/fifotype
		std::set<std::string> said;	// named as skipped
		bool asRoot;				// only root makes device nodes
	};
	const std::set<std::string> specials = {"ustar/blktype", "ustar/chrtype", "ustar/fifotype"};
	const ExtractCase cases[] = {
		{{}, {"ustar/fifotype"}, {"ustar/blktype", "ustar/chrtype"}, false},
		{{"ustar/blktype"}, {"ustar/blktype"}, {}, true},
		{{"ustar/chrtype", "ustar/regtype"}, {}, {"ustar/chrtype"}, false},
		{{"ustar"}, {"ustar/fifotype"}, {"ustar/blktype", "ustar/chrtype"}, false},
	};
	for (const Strings& opened : {Strings{}, Strings{"ustar/regtype"}}) {
		for (const ExtractCase& test : cases) {
			SCOPED_TRACE(test.request.empty() ? "whole archive" : test.request[0]);
			SCOPED_TRACE(opened.empty() ? "after the whole listing" : "after a named listing");
			entry_ref ref = RefFor(archive);
			BMessage names = PathsMessage(opened);
			fAddon->ClearEntries();
			ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, opened.empty() ? nullptr : &names))
				<< fAddon->ErrorText();
			if (test.asRoot && geteuid() != 0)
				continue;
			TempDir out;
			entry_ref destination = RefFor(out.Path());
			BMessage request = PathsMessage(test.request);
			fAddon->ClearErrorText();
			ProgressRecorder progress;
			EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination,
				test.request.empty() ? nullptr : &request, progress.Messenger(), nullptr))
				<< fAddon->ErrorText();
			std::string text = fAddon->ErrorText();
			for (const std::string& special : specials) {
				struct stat info;
				bool made = lstat((out.Path() + "/" + special).c_str(), &info) == 0;
				EXPECT_EQ(test.made.count(special) == 1, made) << special;
				if (made) {
					EXPECT_EQ(0u, info.st_mode & S_IWOTH) << special;
				}
				EXPECT_EQ(test.said.count(special) == 1,
					text.find(special + ": skipped") != std::string::npos) << text;
			}
			if (test.request.empty() || test.request.size() > 1) {
				EXPECT_EQ(7011u, ReadFile(out.Path() + "/ustar/regtype").size());
			}
		}
	}
}

// A change that tar could not finish leaves the archive byte for byte as it was, whatever tar
// had written by then: a file appended before the one it cannot read, a member deleted before
// the one it cannot find.
TEST_F(TarRealToolTest, AFailedChangeLeavesTheArchiveAsItWas)
{
	WriteFile(fSource + "/fresh", std::string(30000, 'f'));
	std::string pax = fDir / "pax.tar";
	// pax: the extended headers (here for the names that are not ASCII) stand before the
	// member's own.
	ASSERT_EQ(0, Shell("cd " + Quote(fSource) + " && tar --format=pax --no-unquote -cf "
		+ Quote(pax) + " -- *"));
	for (const std::string& archive : {fArchive, pax}) {
		SCOPED_TRACE(archive);
		std::string before = ReadFile(archive);
		OpenArchive(archive);
		fAddon->ClearErrorText();
		BMessage files = PathsMessage({"fresh", "no such file"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, fSource.c_str(), &files, nullptr,
			nullptr, nullptr));
		EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("no such file"));
		EXPECT_TRUE(ReadFile(archive) == before) << "the append stayed";

		fAddon->ClearErrorText();
		BMessage request = PathsMessage({"naïve ü", "no such member"});
		char* report = nullptr;
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &request, nullptr, nullptr));
		EXPECT_NE(std::string::npos,
			std::string(fAddon->ErrorText()).find("Not found in archive"));
		EXPECT_TRUE(ReadFile(archive) == before) << "the delete stayed";
	}
}

// Adding a file that is already a member replaces it: each name once, with the new content,
// and what else lies in a folder member stays.
TEST_F(TarRealToolTest, AddingAMemberAgainReplacesIt)
{
	OpenArchive(fArchive);
	WriteFile(fSource + "/a b", "new content");
	WriteFile(fSource + "/d/second", "second");
	BMessage files = PathsMessage({"a b", "d"});
	BMessage added('addd');
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fSource.c_str(), &files, &added, nullptr, nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ((Strings{"a b", "d/", "d/inner", "d/second"}), StringsOf(added));
	OpenArchive(fArchive);
	Strings names = ListingNames(fAddon.Get());
	Strings expected = AllNames();
	expected.push_back("d/second");
	std::sort(names.begin(), names.end());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, names);
	TempDir out;
	entry_ref destination = RefFor(out.Path());
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destination, nullptr, nullptr, nullptr));
	EXPECT_EQ("new content", ReadFile(out.Path() + "/a b"));
	EXPECT_EQ("second", ReadFile(out.Path() + "/d/second"));
	EXPECT_EQ("content of *", ReadFile(out.Path() + "/*"));
}

// tar stores an absolute path without its leading "/" and says so: a warning, kept, that does
// not fail the change.
TEST_F(TarRealToolTest, AnAbsolutePathIsAddedWithTarsWarning)
{
	std::string created = fDir / "absolute.tar";
	BPath path(created.c_str());
	BMessage files = PathsMessage({fSource + "/d/inner"});
	BMessage added('addd');
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, nullptr, &files, &added, nullptr, nullptr))
		<< fAddon->ErrorText();
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("Removing leading `/'"));
	// tar names it as given, and stores it without the "/".
	EXPECT_EQ((Strings{fSource + "/d/inner"}), StringsOf(added));
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr))
		<< fAddon->ErrorText();
	OpenArchive(created);
	EXPECT_EQ((Strings{fSource.substr(1) + "/d/inner"}), ListingNames(fAddon.Get()));
}

// A change that went through stamps the archive's file type where it has none; a type it has,
// whichever program wrote it, stays.
TEST_F(TarRealToolTest, AChangeStampsTheFileTypeWhereNoneIsSet)
{
	KeepWorkingDirectory keep;
	std::string created = fDir / "typed.tar";
	BPath path(created.c_str());
	BMessage files = PathsMessage({"a b"});
	ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, fSource.c_str(), &files, nullptr, nullptr,
		nullptr)) << fAddon->ErrorText();
	char type[64] = {};
	ASSERT_LT(0, getxattr(created.c_str(), "user.mime_type", type, sizeof(type) - 1));
	EXPECT_STREQ("application/tar", type);

	ASSERT_EQ(0, setxattr(created.c_str(), "user.mime_type", "application/x-test", 18, 0));
	BMessage more = PathsMessage({"*"});
	BMessage request = PathsMessage({"a b"});
	char* report = nullptr;
	ASSERT_EQ(RESULT_DONE, fAddon->Add(false, fSource.c_str(), &more, nullptr, nullptr,
		nullptr)) << fAddon->ErrorText();
	ASSERT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr))
		<< fAddon->ErrorText();
	memset(type, 0, sizeof(type));
	EXPECT_EQ(18, getxattr(created.c_str(), "user.mime_type", type, sizeof(type) - 1));
	EXPECT_STREQ("application/x-test", type);
}

// The user's TAR_OPTIONS never reaches tar: with a record of 2048 blocks GNU tar's --delete
// drops members that were not named.
TEST_F(TarRealToolTest, TheUsersTarOptionsDoNotReachTar)
{
	ASSERT_EQ(0, Shell("mkdir -p " + Quote(fSource + "/many") + " && cd " + Quote(fSource)
		+ "/many && touch $(seq 1 3000) && cd .. && tar -cf " + Quote(fArchive) + " many"));
	OpenArchive(fArchive);
	setenv("TAR_OPTIONS", "-b2048", 1);
	BMessage request = PathsMessage({"many/1"});
	char* report = nullptr;
	status_t deleted = fAddon->Delete(report, &request, nullptr, nullptr);
	unsetenv("TAR_OPTIONS");
	delete[] report;
	ASSERT_EQ(RESULT_DONE, deleted) << fAddon->ErrorText();
	ASSERT_EQ(0, Shell("tar -tf " + Quote(fArchive) + " | wc -l > " + Quote(fDir / "count")));
	EXPECT_EQ("3000\n", ReadFile(fDir / "count")) << "the folder and 2,999 of its members";
}

// A file of fewer bytes than a tar block is no tar archive: tar -r would take it for an empty
// one and write behind what it holds.
TEST_F(TarRealToolTest, AnAddToAFileThatHoldsNoTarLeavesIt)
{
	WriteFile(fArchive, "hello, not a tar\n");
	WriteFile(fSource + "/new.txt", "new\n");
	// As the command hands over an archive it adds to without listing it first.
	fAddon->fArchiveRef = RefFor(fArchive);
	fAddon->fArchivePath.SetTo(fArchive.c_str());
	BMessage files = PathsMessage({"new.txt"});
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, fSource.c_str(), &files, nullptr,
		nullptr, nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("does not hold a tar "
		"archive")) << fAddon->ErrorText();
	EXPECT_EQ("hello, not a tar\n", ReadFile(fArchive));
}

// A folder of many large files, so that tar is still at work when the cancel comes.
class TarCancelTest : public ::testing::Test {
protected:
	// 300 files of 256 KiB make 75 MiB.
	enum { kFiles = 300, kFileSize = 256 * 1024 };

	TarCancelTest() : fAddon("fmt_tar"), fSource(fDir / "src"), fArchive(fDir / "big.tar")
	{
		MakeDirs(fSource);
		// split cuts one random stream into part-000 to part-299; three digits are enough for 300
		// pieces.
		EXPECT_EQ(0, Shell("cd " + Quote(fSource) + " && head -c "
			+ std::to_string((long)kFiles * kFileSize) + " /dev/urandom | split -b "
			+ std::to_string(kFileSize) + " -a 3 -d - part-"));
		EXPECT_EQ(0, Shell("tar -cf " + Quote(fArchive) + " -C " + Quote(fSource) + " ."));
		entry_ref ref = RefFor(fArchive);
		EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	}

	// The cancel came when the fifth message arrived; the call must end soon after. The bound is
	// loose, for a loaded machine: it catches a wait for the tool, while the counts of what was
	// written catch a run that went on to its end.
	void ExpectPromptCancel(CancellingReceiver* receiver)
	{
		// The time is taken first, so that looking for child processes does not count against the
		// limit.
		auto returned = std::chrono::steady_clock::now();
		EXPECT_LT(returned - receiver->fCancelledAt, std::chrono::seconds(5));
		EXPECT_TRUE(ChildProcesses().empty()) << "tar is still there";
	}

	KeepWorkingDirectory fKeepFolder;
	TempDir fDir;
	LoadedAddon fAddon;
	std::string fSource;
	std::string fArchive;
};

TEST_F(TarCancelTest, CancelDuringExtractionStopsTarAndKeepsWhatItWrote)
{
	volatile bool cancel = false;
	// A running looper deletes itself in Quit, so it is made with new, and its texts and time are
	// read before Quit is called.
	CancellingReceiver* receiver = new CancellingReceiver(&cancel, 5);
	receiver->Run();
	BMessenger messenger(receiver);
	MakeDirs(fDir / "out");
	entry_ref destination = RefFor(fDir / "out");
	EXPECT_EQ(RESULT_CANCELLED, fAddon->Extract(&destination, nullptr, &messenger, &cancel));
	ExpectPromptCancel(receiver);

	Tree extracted = ListTree(fDir / "out");
	EXPECT_LT(extracted.size(), (size_t)kFiles) << "tar ran to its end";
	Strings reported = receiver->Texts();
	ASSERT_GE(reported.size(), 5u);
	// The last file reported is left out, because tar may have been stopped while writing it.
	// Those before it must be complete; one missing from the tree reads as empty and fails.
	for (size_t index = 0; index + 1 < reported.size(); index++)
		EXPECT_EQ(ReadFile(fSource + "/" + reported[index]), extracted[reported[index]])
			<< reported[index];
	receiver->Quit();
}

// A failed delete near the start of a large archive: what tar moved comes back from the copy
// of the archive's end kept beside it, which goes afterwards.
TEST_F(TarCancelTest, AFailedDeleteOfALargeArchiveLeavesItAsItWas)
{
	std::string before = ReadFile(fArchive);
	BMessage request = PathsMessage({"./part-001", "no such member"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Delete(report, &request, nullptr, nullptr));
	EXPECT_TRUE(ReadFile(fArchive) == before) << "the delete stayed";
	for (auto& entry : ListTree(fDir.Path()))
		EXPECT_EQ(std::string::npos, entry.first.find(".new-")) << entry.first;
}

// A host killed while tar makes a new archive under the archive command's scratch name
// (".archive-PID-N-NAME") leaves it half made; the next host to start removes it.
TEST_F(TarCancelTest, ANewArchiveOfAKilledHostIsSweptByTheNextHost)
{
	Strings names;
	for (auto& file : ListTree(fSource))
		names.push_back(file.first);
	int channel[2];
	ASSERT_EQ(0, pipe(channel));
	pid_t host = fork();
	if (host == 0) {
		std::string scratch = fDir / (".archive-" + std::to_string(getpid()) + "-0-new.tar");
		// The host never answers its first progress message: the create does not end.
		BLooper* stuck = new StuckReceiver();
		stuck->Run();
		BMessenger messenger(stuck);
		std::thread creating([&] {
			BPath path(scratch.c_str());
			BMessage files = PathsMessage(names);
			fAddon->Create(&path, fSource.c_str(), &files, nullptr, &messenger, nullptr);
		});
		// Told once tar has begun to write it: the host dies in the middle of the create.
		struct stat info;
		while (stat(scratch.c_str(), &info) != 0 || info.st_size == 0)
			std::this_thread::yield();
		ssize_t ignored = write(channel[1], scratch.c_str(), scratch.size());
		(void)ignored;
		for (;;)
			pause();
	}
	close(channel[1]);
	char path[4096] = {};
	ssize_t got = read(channel[0], path, sizeof(path) - 1);
	close(channel[0]);
	kill(host, SIGKILL);
	waitpid(host, nullptr, 0);
	// Its tar and the tar's supervisor end once their host is gone and come back to this
	// process, the subreaper of the tools it started: they are reaped here.
	for (auto left = ChildProcesses(); !left.empty(); left = ChildProcesses())
		for (auto& orphan : left)
			waitpid(orphan.first, nullptr, 0);
	ASSERT_GT(got, 0);
	// A host starting in a process of its own.
	pid_t next = fork();
	if (next == 0) {
		delete new Archiver;
		_exit(0);
	}
	int status = -1;
	waitpid(next, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_FALSE(Exists(path)) << "the half-made archive stayed";
}

// SIGTERM to the archive command while tar appends: the command ends tar, puts the archive back
// as it was, and leaves.
TEST_F(TarCancelTest, ATerminatedCommandLeavesTheArchiveAsItWas)
{
	const std::string command = std::string(BUILD_DIR) + "/bin/archive";
	if (access(command.c_str(), X_OK) != 0)
		GTEST_SKIP() << "the archive command is not built";
	std::string archive = fDir / "small.tar";
	WriteFile(fDir / "keep", "kept");
	ASSERT_EQ(0, Shell("tar -cf " + Quote(archive) + " -C " + Quote(fDir.Path()) + " keep"));
	std::string before = ReadFile(archive);
	pid_t host = fork();
	if (host == 0) {
		if (chdir(fSource.c_str()) == 0) {
			int none = open("/dev/null", O_WRONLY);
			dup2(none, 1);
			dup2(none, 2);
			execl(command.c_str(), command.c_str(), "add", "--no-progress", archive.c_str(),
				".", (char*)nullptr);
		}
		_exit(127);
	}
	// Once tar has begun to append, the host is told to end.
	struct stat info;
	while (stat(archive.c_str(), &info) == 0 && info.st_size <= (off_t)before.size()
		&& waitpid(host, nullptr, WNOHANG) == 0)
		std::this_thread::yield();
	kill(host, SIGTERM);
	int status = -1;
	waitpid(host, &status, 0);
	ASSERT_TRUE(WIFEXITED(status)) << "the command did not leave by itself";
	EXPECT_EQ(128 + SIGTERM, WEXITSTATUS(status)) << "it ended before the signal came";
	EXPECT_TRUE(ReadFile(archive) == before) << "the archive changed";
	EXPECT_TRUE(ChildProcesses().empty());
}

// A cancelled change leaves nothing of itself: a new archive is not there, an archive added to
// is byte for byte what it was (tar is stopped in the middle of a member).
TEST_F(TarCancelTest, CancelDuringAddStopsTarAndLeavesTheArchiveAsItWas)
{
	Strings names;
	for (auto& file : ListTree(fSource))
		names.push_back(file.first);
	std::string existing = fDir / "existing.tar";
	WriteFile(fDir / "keep", "kept");
	ASSERT_EQ(0, Shell("tar -cf " + Quote(existing) + " -C " + Quote(fDir.Path()) + " keep"));
	std::string before = ReadFile(existing);
	struct AddCase {
		const char* what;
		std::string archive;
		bool creating;
	};
	const AddCase cases[] = {
		{"create", fDir / "added.tar", true},
		{"add to an archive", existing, false},
	};
	for (const AddCase& test : cases) {
		SCOPED_TRACE(test.what);
		volatile bool cancel = false;
		CancellingReceiver* receiver = new CancellingReceiver(&cancel, 5);
		receiver->Run();
		BMessenger messenger(receiver);
		BMessage files = PathsMessage(names);
		BMessage added('addd');
		BPath path(test.archive.c_str());
		if (test.creating)
			EXPECT_EQ(RESULT_CANCELLED, fAddon->Create(&path, fSource.c_str(), &files, &added,
				&messenger, &cancel));
		else {
			entry_ref ref = RefFor(test.archive);
			ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
			EXPECT_EQ(RESULT_CANCELLED, fAddon->Add(false, fSource.c_str(), &files, &added,
				&messenger, &cancel));
		}
		ExpectPromptCancel(receiver);
		ASSERT_GE(receiver->Texts().size(), 5u);
		EXPECT_LT(StringsOf(added).size(), names.size());
		EXPECT_TRUE(StringsOf(added).empty()) << "paths handed over that are not there";
		if (test.creating)
			EXPECT_FALSE(Exists(test.archive));
		else
			EXPECT_TRUE(ReadFile(test.archive) == before) << "the archive changed";
		receiver->Quit();
	}
	// Nothing kept for the undo stays beside the archives.
	Tree left = ListTree(fDir.Path());
	for (auto& entry : left)
		EXPECT_EQ(std::string::npos, entry.first.find(".new-")) << entry.first;
}

}	// namespace
