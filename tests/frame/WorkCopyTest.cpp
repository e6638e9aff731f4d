// The work copy the arj, 7-Zip and rar add-ons change in place of the user's archive: where it
// lies, what it copies, and that the archive changes only by a commit that is allowed.
#include "PrivateMounts.h"
#include "TestSupport.h"

#include "ArchiverAddon.h"
#include "ReplacementFile.h"
#include "WorkCopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace {

// The path needs a slash: without one, rfind finds nothing and the whole path comes back as its
// own folder.
std::string FolderOf(const std::string& path)
{
	return path.substr(0, path.rfind('/'));
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the leaf.
std::string LeafOf(const std::string& path)
{
	return path.substr(path.rfind('/') + 1);
}

// A failed stat marks the test as failed but does not stop it; the caller goes on with a zeroed
// struct.
struct stat StatOf(const std::string& path)
{
	struct stat info = {};
	EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
	return info;
}

// Ends this process at its first symbolic link, the note of a scratch file, as a SIGKILL at
// that moment would; false where the kernel takes no such filter.
bool DieAtTheFirstLink()
{
	// The filter loads the system call number and compares. A match on symlink jumps over the next
	// comparison to the kill; a match on symlinkat falls through to it; anything else skips the
	// kill and is allowed. Architectures without a symlink call have only the second comparison,
	// which still works because the jumps are relative.
	struct sock_filter filter[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __NR_symlink
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_symlink, 1, 0),
#endif
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_symlinkat, 0, 1),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
	};
	struct sock_fprog program = {(unsigned short)(sizeof(filter) / sizeof(filter[0])), filter};
	// The kernel takes a filter from an unprivileged process only after the no-new-privileges flag
	// is set, hence the order. Neither can be undone, so this belongs in a child process and not
	// in the test itself.
	return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
		&& prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs body in a child process that dies by a signal; the exit status of one that did not.
int DiesIn(const std::function<void()>& body)
{
	pid_t child = fork();
	if (child == 0) {
		body();
		// _exit leaves out the exit handlers and the flushing of buffers copied from the parent,
		// which would otherwise run or be written twice.
		_exit(0);
	}
	int status = 0;
	waitpid(child, &status, 0);
	// Death by a signal gives -1, which no exit status can be. A body that returns gives 0, and
	// one that calls _exit itself gives the value it chose.
	return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

class WorkCopyTest : public ::testing::Test {
protected:
	std::string Archive() const { return fDir / "my archive.arj"; }
	void SetUp() override { WriteFile(Archive(), "old archive"); }

	TempDir fDir;
	Archiver fArchiver;
};

}	// namespace

TEST_F(WorkCopyTest, ACopyInAPrivateFolderBesideTheArchiveNamedForTheTool)
{
	// A file may have a name this long, but AfterArchive does not build on it: both the folder and
	// the copy then take the spare leaf, archive.7z.
	std::string longLeaf(210, 'x');
	struct Case {
		const char* what;
		WorkCopyNames names;
		std::string archiveLeaf;
		std::string folderStem;
		std::string copyLeaf;
	} cases[] = {
		{"a leaf of the tool's own", WorkCopyNames::Fixed("arj", "work.arj"), "my archive.arj",
			".arj-work-", "work.arj"},
		{"lha's form", WorkCopyNames::Fixed("lha", "work.lzh"), "a.lzh", ".lha-work-",
			"work.lzh"},
		{"the archive's own leaf", WorkCopyNames::AfterArchive("7za", "archive.7z"),
			"my archive.7z", ".my archive.7z.7za-", "my archive.7z"},
		{"a leaf too long to extend", WorkCopyNames::AfterArchive("7za", "archive.7z"),
			longLeaf, ".archive.7z.7za-", "archive.7z"},
	};
	for (const Case& c : cases) {
		std::string archive = fDir / c.archiveLeaf;
		WriteFile(archive, "data of " + c.archiveLeaf);
		std::string folder;
		{
			// The block ends the life of the work copy, so that the checks behind it see what its
			// destructor leaves: no folder, and an archive unchanged because nothing was
			// committed.
			WorkCopy work(archive.c_str(), c.names);
			ASSERT_EQ(B_OK, work.InitCheck()) << c.what << ": " << work.Problem();
			folder = work.Folder();
			EXPECT_EQ(fDir.Path(), FolderOf(folder)) << c.what;
			std::string leaf = LeafOf(folder);
			// The last six characters are left out of the comparison and only their number is
			// checked: ".arj-work-" has 10, so the whole leaf has 16.
			EXPECT_EQ(c.folderStem, leaf.substr(0, leaf.size() - 6)) << c.what;
			EXPECT_EQ(c.folderStem.size() + 6, leaf.size()) << c.what;
			EXPECT_EQ(0700u, StatOf(folder).st_mode & 07777) << c.what;
			EXPECT_EQ(folder + "/" + c.copyLeaf, work.Path()) << c.what;
			EXPECT_TRUE(work.CopyExists()) << c.what;
			EXPECT_EQ("data of " + c.archiveLeaf, ReadFile(work.Path())) << c.what;
			EXPECT_EQ(0600u, StatOf(work.Path()).st_mode & 07777) << c.what;
		}
		EXPECT_FALSE(Exists(folder)) << c.what;
		EXPECT_EQ("data of " + c.archiveLeaf, ReadFile(archive)) << c.what;
	}
}

TEST_F(WorkCopyTest, CommitPutsTheCopyInTheArchivesPlaceAsTheSameFile)
{
	chmod(Archive().c_str(), 0640);
	// A second hard link tells writing into the file from replacing it. A rename over the archive
	// would give it a new inode and leave "second name" with the old bytes.
	ASSERT_EQ(0, link(Archive().c_str(), (fDir / "second name").c_str()));
	struct stat before = StatOf(Archive());
	std::string folder;
	{
		WorkCopy work(Archive().c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
		ASSERT_EQ(B_OK, work.InitCheck()) << work.Problem();
		folder = work.Folder();
		// The test plays the tool here: whatever lies at Path when the commit is made becomes the
		// archive.
		WriteFile(work.Path(), "new archive");
		// What a stopped tool leaves beside its archive goes with the folder.
		MakeDirs(folder + "/left/deeper");
		WriteFile(folder + "/left/deeper/NAME.tmp", "half");
		ASSERT_EQ(RESULT_DONE, work.CommitFor(fArchiver, nullptr)) << fArchiver.ErrorText();
	}
	EXPECT_EQ("new archive", ReadFile(Archive()));
	EXPECT_EQ("new archive", ReadFile(fDir / "second name"));
	struct stat after = StatOf(Archive());
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(0640u, after.st_mode & 07777);
	EXPECT_FALSE(Exists(folder));
	// The whole folder is compared, so any stray scratch entry beside the two names would show.
	EXPECT_EQ((std::map<std::string, std::string>{{"my archive.arj", "new archive"},
		{"second name", "new archive"}}), ListTree(fDir.Path()));
}

TEST_F(WorkCopyTest, ALinkIsFollowedAndStaysALink)
{
	MakeDirs(fDir / "links");
	// The link lies in another folder than its target; otherwise a work folder beside the link
	// could not be told from one beside the file.
	std::string link = fDir / "links/link.7z";
	ASSERT_EQ(0, symlink(Archive().c_str(), link.c_str()));
	{
		WorkCopy work(link.c_str(), WorkCopyNames::AfterArchive("7za", "archive.7z"));
		ASSERT_EQ(B_OK, work.InitCheck()) << work.Problem();
		EXPECT_EQ(fDir.Path(), FolderOf(work.Folder())) << "beside the file it names";
		EXPECT_EQ("my archive.arj", LeafOf(work.Path()));
		WriteFile(work.Path(), "through the link");
		ASSERT_EQ(B_OK, work.Commit(nullptr)) << work.Problem();
	}
	struct stat info;
	// lstat looks at the link itself; stat would follow it and pass for a link that had been
	// replaced by a plain file only if that were what it found.
	ASSERT_EQ(0, lstat(link.c_str(), &info));
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ("through the link", ReadFile(Archive()));
}

TEST_F(WorkCopyTest, ARefusedOrFailedCommitLeavesTheArchiveAsItWas)
{
	// Commit gives the bare status, and CommitFor turns it into a result and an error text. The
	// second row sets both conditions: the cancel wins over the missing copy, so no complaint is
	// left.
	struct Case {
		const char* what;
		bool cancel;
		bool toolRemovesCopy;
		status_t committed;
		status_t result;
		const char* errorText;
	} cases[] = {
		{"cancelled", true, false, B_NOT_ALLOWED, RESULT_CANCELLED, ""},
		{"cancelled, no copy", true, true, B_NOT_ALLOWED, RESULT_CANCELLED, ""},
		{"no copy", false, true, B_ERROR, RESULT_ERRORS_FOUND,
			"arj: the tool wrote no archive\n"},
	};
	for (const Case& c : cases) {
		// The Archiver is shared by all cases, so the text of the one before has to go first.
		fArchiver.ClearErrorText();
		volatile bool cancel = c.cancel;
		{
			WorkCopy work(Archive().c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
			ASSERT_EQ(B_OK, work.InitCheck()) << work.Problem();
			WriteFile(work.Path(), "changed");
			if (c.toolRemovesCopy)
				unlink(work.Path());
			// Both calls go to the same object: a commit that was refused or failed can be asked
			// again and gives the same answer.
			EXPECT_EQ(c.committed, work.Commit(&cancel)) << c.what;
			EXPECT_EQ(c.result, work.CommitFor(fArchiver, &cancel)) << c.what;
			EXPECT_STREQ(c.errorText, fArchiver.ErrorText()) << c.what;
		}
		EXPECT_EQ((std::map<std::string, std::string>{{"my archive.arj", "old archive"}}),
			ListTree(fDir.Path())) << c.what;
	}
}

TEST_F(WorkCopyTest, AMissingArchiveStartsAsNoFileForTheToolToMake)
{
	// No name at all makes no folder where the process happens to be.
	char here[4096];
	ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
	// The process moves into the test folder so that a work folder made by mistake relative to the
	// current directory would appear in the listing below.
	ASSERT_EQ(0, chdir(fDir.Path().c_str()));
	for (const char* none : {"", static_cast<const char*>(nullptr)}) {
		WorkCopy nothing(none, WorkCopyNames::Fixed("arj", "work.arj"));
		EXPECT_EQ(B_ERROR, nothing.InitCheck());
		EXPECT_EQ("no archive is named", nothing.Problem());
	}
	EXPECT_EQ(0, chdir(here));
	EXPECT_EQ((std::map<std::string, std::string>{{"my archive.arj", "old archive"}}),
		ListTree(fDir.Path()));

	std::string archive = fDir / "new.arj";
	WorkCopy work(archive.c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
	ASSERT_EQ(B_OK, work.InitCheck()) << work.Problem();
	// A missing archive is no error in itself, since a tool may be about to create it.
	// RequireArchive is for changes that need one: it returns false and leaves the problem that
	// Failure reports.
	EXPECT_FALSE(work.CopyExists());
	EXPECT_FALSE(Exists(work.Path()));
	EXPECT_FALSE(work.RequireArchive()) << "a change that must not create one";
	EXPECT_EQ(RESULT_ERRORS_FOUND, work.Failure(fArchiver));
	EXPECT_STREQ("arj: the archive is missing\n", fArchiver.ErrorText());

	WriteFile(work.Path(), "made by the tool");
	// The answer follows the file as it is now, and the earlier refusal does not stand in the way
	// of the commit.
	EXPECT_TRUE(work.RequireArchive());
	ASSERT_EQ(B_OK, work.Commit(nullptr)) << work.Problem();
	EXPECT_EQ("made by the tool", ReadFile(archive));

}

TEST_F(WorkCopyTest, WhatIsNoPlainFileIsNotCopied)
{
	std::string pipe = fDir / "pipe.arj";
	ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
	MakeDirs(fDir / "folder.arj");
	for (const std::string& archive : {pipe, fDir / "folder.arj"}) {
		// Reading a pipe without a writer would wait forever.
		auto made = std::async(std::launch::async, [&] {
			WorkCopy work(archive.c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
			return std::make_pair(work.InitCheck(), work.Problem());
		});
		bool ready = made.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
		// If the other thread does hang in opening or reading the pipe, a writer that comes and
		// goes gives it an end of file. This has to happen before the assertion returns, because
		// the destructor of a future from std::async waits for its thread. With no reader the open
		// fails at once and close(-1) does nothing.
		if (!ready)
			close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));	// lets a waiting reader go
		ASSERT_TRUE(ready) << archive << " was read";
		auto [status, problem] = made.get();
		EXPECT_EQ(B_ERROR, status) << archive;
		EXPECT_EQ("the archive is not a plain file", problem) << archive;
	}
	// The pipe is removed before the listing, which gives the contents of files and could wait on
	// it.
	unlink(pipe.c_str());
	EXPECT_EQ((std::map<std::string, std::string>{{"folder.arj", "<dir>"},
		{"my archive.arj", "old archive"}}), ListTree(fDir.Path())) << "no work folder left";
}

TEST_F(WorkCopyTest, AFolderThatTakesNoNewEntryUsesTheFallbackFolder)
{
	TempDir fallback;
	// Noted before the mounts change, to show later that the commit wrote into this very file.
	ino_t node = StatOf(Archive()).st_ino;
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		// The folder is made read-only and then the archive alone writable again. No entry can be
		// made or renamed beside it, but its bytes can still be written.
		std::string failed = BindReadOnly(fDir.Path());
		if (failed.empty())
			failed = BindWritable(Archive());
		if (!failed.empty())
			return failed;
		{
			// First without a fallback folder: the work copy has to fail, with a message that
			// begins by naming the reason.
			WorkCopy work(Archive().c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
			if (work.InitCheck() == B_OK)
				return "a work folder in a read-only folder";
			if (work.Problem().find("cannot make a work folder beside the archive") != 0)
				return "problem: " + work.Problem();
		}
		WorkCopy work(Archive().c_str(), WorkCopyNames::Fixed("rar", "work.rar"),
			fallback.Path().c_str());
		if (work.InitCheck() != B_OK)
			return "with a fallback: " + work.Problem();
		if (FolderOf(work.Folder()) != fallback.Path())
			return "the work folder is " + work.Folder();
		WriteFile(work.Path(), "written in place");
		if (work.Commit(nullptr) != B_OK)
			return "commit: " + work.Problem();
		struct stat info;
		if (stat(Archive().c_str(), &info) != 0 || info.st_ino != node)
			return "the archive is another file";
		return ReadFile(Archive()) == "written in place" ? "" : "the archive was not written";
	});
	// Where private mounts cannot be had, the body has not run and there is nothing to judge.
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
	EXPECT_EQ("written in place", ReadFile(Archive()));
	EXPECT_TRUE(ListTree(fallback.Path()).empty()) << "the fallback folder is left clean";
}

// The copy is made by a clone, the kernel or by hand, as the file systems allow: whichever it
// was, it holds the archive's bytes, all of them, and is the copier's alone.
TEST_F(WorkCopyTest, TheCopyIsTheArchiveByteForByteWhereverItLies)
{
	// The pattern begins 0, 138, 25 and repeats after 251 bytes. As 251 is a prime and no block
	// size is a multiple of it, a block that was dropped, doubled or put in the wrong place
	// changes the data.
	auto bytes = [](size_t size) {
		std::string data(size, '\0');
		for (size_t i = 0; i < size; i++)
			data[i] = (char)(i * 7919 % 251);
		return data;
	};
	// Nothing, a single byte, and 3 MiB plus 7 bytes, which leaves a rest after the last full
	// block.
	for (size_t size : {(size_t)0, (size_t)1, ((size_t)3 << 20) + 7}) {
		std::string data = bytes(size);
		WriteFile(Archive(), data);
		WorkCopy work(Archive().c_str(), WorkCopyNames::Fixed("arj", "work.arj"));
		ASSERT_EQ(B_OK, work.InitCheck()) << size << ": " << work.Problem();
		// Compared with EXPECT_TRUE, so that a failure does not print megabytes of data.
		EXPECT_TRUE(ReadFile(work.Path()) == data) << size << " bytes beside the archive";
		EXPECT_EQ(0600u, StatOf(work.Path()).st_mode & 07777) << size;
	}

	// From a tmpfs whose folder takes no work folder into a fallback folder on another file
	// system, where the kernel does not copy.
	TempDir fallback;
	std::string data = bytes(((size_t)3 << 20) + 7);
	ChildOutcome outcome = InPrivateMounts([&]() -> std::string {
		std::string folder = fDir / "tmpfs";
		MakeDirs(folder);
		std::string failed = MountTmpfs(folder, "8m");
		std::string archive = folder + "/a.arj";
		// The archive has to be written before the folder becomes read-only. It is not made
		// writable again, as this test only copies and never commits.
		if (failed.empty()) {
			WriteFile(archive, data);
			failed = BindReadOnly(folder);
		}
		if (!failed.empty())
			return failed;
		WorkCopy work(archive.c_str(), WorkCopyNames::Fixed("arj", "work.arj"),
			fallback.Path().c_str());
		if (work.InitCheck() != B_OK)
			return "no copy: " + work.Problem();
		if (FolderOf(work.Folder()) != fallback.Path())
			return "the work folder is " + work.Folder();
		if (ReadFile(work.Path()) != data)
			return "the copy is not the archive";
		return (StatOf(work.Path()).st_mode & 07777) == 0600 ? "" : "the copy is not private";
	});
	if (!outcome.ran)
		GTEST_SKIP() << outcome.skipReason;
	EXPECT_EQ("", outcome.failure);
	EXPECT_TRUE(ListTree(fallback.Path()).empty()) << "the fallback folder is left clean";
}

// A host killed at any moment of a change leaves nothing beside the archive that the next host
// to start does not remove: each scratch entry is noted from before it exists.
TEST_F(WorkCopyTest, AKilledHostLeavesNothingTheNextHostDoesNotRemove)
{
	std::string archive = Archive();
	struct Case {
		const char* what;
		// True for a host that dies by the filter at its first symbolic link, false for one that
		// kills itself inside make. Either way no destructor runs, so nothing is tidied up on the
		// way out.
		bool atTheNote;
		std::function<void()> make;
	} cases[] = {
		{"killed as it notes the work folder", true, [&] {
			WorkCopy work(archive.c_str(), WorkCopyNames::AfterArchive("zip", "archive.zip"));
		}},
		{"killed while the tool works on the copy", false, [&] {
			WorkCopy work(archive.c_str(), WorkCopyNames::AfterArchive("zip", "archive.zip"));
			WriteFile(work.Folder() + "/zi12345", "half written by the tool");
			kill(getpid(), SIGKILL);
		}},
		{"killed as it notes the new file", true, [&] {
			ReplacementFile file(archive.c_str(), true);
		}},
		{"killed before the new file is put in place", false, [&] {
			ReplacementFile file(archive.c_str(), true);
			WriteFile(file.Path(), "new archive");
			kill(getpid(), SIGKILL);
		}},
	};
	for (const Case& c : cases) {
		// Status 2 is kept for a filter that could not be set, apart from the -1 of a killed host
		// and the 0 of a make that returned.
		int ended = DiesIn([&] {
			if (c.atTheNote && !DieAtTheFirstLink())
				_exit(2);
			c.make();
		});
		if (ended == 2)
			GTEST_SKIP() << "no system call filter here";
		EXPECT_EQ(-1, ended) << c.what << ": the host was not killed";
		// The next host to start sweeps what dead hosts left.
		EXPECT_EQ(0, DiesIn([] { Archiver next; })) << c.what;
		// None of the cases reaches the point where the archive is changed, so its old contents
		// must be there, and alone, once the next Archiver has been made.
		EXPECT_EQ((std::map<std::string, std::string>{{"my archive.arj", "old archive"}}),
			ListTree(fDir.Path())) << c.what;
	}
}
