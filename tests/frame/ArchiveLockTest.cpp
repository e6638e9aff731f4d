// The writers' lock on an archive: held against another process, through a commit by rename,
// for an archive not made yet, nested in one thread, and given up on a cancel.
#include "TestSupport.h"

#include "ArchiveLock.h"
#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A second process that holds the lock on path until told to let go.
class OtherWriter {
public:
	explicit OtherWriter(const std::string& path, bool renameBeforeRelease = false)
	{
		int toParent[2], toChild[2];
		if (pipe(toParent) != 0 || pipe(toChild) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			close(toParent[0]);
			close(toChild[1]);
			{
				ArchiveLock lock(path.c_str());
				char c = lock.Result() == RESULT_DONE ? 'y' : 'n';
				if (write(toParent[1], &c, 1) != 1)
					_exit(1);
				if (read(toChild[0], &c, 1) < 0)
					_exit(1);
				// A commit by rename puts a new file in the archive's place.
				if (renameBeforeRelease) {
					std::string fresh = path + ".fresh";
					FILE* file = fopen(fresh.c_str(), "w");
					if (file != nullptr) {
						fputs("new", file);
						fclose(file);
					}
					if (rename(fresh.c_str(), path.c_str()) != 0)
						_exit(1);
				}
			}
			_exit(0);
		}
		close(toParent[1]);
		close(toChild[0]);
		fToChild = toChild[1];
		char c = 0;
		fHolding = read(toParent[0], &c, 1) == 1 && c == 'y';
		close(toParent[0]);
	}

	~OtherWriter()
	{
		Release();
		if (fPid > 0)
			waitpid(fPid, nullptr, 0);
	}

	bool Holding() const { return fHolding; }

	void Release()
	{
		if (fToChild >= 0)
			close(fToChild);
		fToChild = -1;
	}

private:
	pid_t fPid = -1;
	int fToChild = -1;
	bool fHolding = false;
};

// Takes the lock on a thread of its own and notes when it had it.
class Taker {
public:
	Taker(const std::string& path, volatile bool* cancel)
		: fThread([=] {
			ArchiveLock lock(path.c_str(), cancel);
			fResult = lock.Result();
			fHeld = true;
			// Held a moment, so that a second taker would show up.
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		})
	{
	}
	~Taker() { Join(); }
	void Join()
	{
		if (fThread.joinable())
			fThread.join();
	}
	bool Held() const { return fHeld; }
	status_t Result() const { return fResult; }

private:
	std::atomic<bool> fHeld{false};
	std::atomic<status_t> fResult{0};
	std::thread fThread;
};

void WaitFor(const Taker& taker, int milliseconds)
{
	auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
	while (!taker.Held() && Clock::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(ArchiveLockTest, SecondWriterWaitsForTheFirstProcess)
{
	TempDir dir;
	WriteFile(dir / "a.tar", "old");
	for (bool renamed : {false, true}) {
		OtherWriter other(dir / "a.tar", renamed);
		ASSERT_TRUE(other.Holding());
		Taker taker(dir / "a.tar", nullptr);
		WaitFor(taker, 300);
		EXPECT_FALSE(taker.Held()) << "taken while another process held it";
		other.Release();
		WaitFor(taker, 5000);
		EXPECT_TRUE(taker.Held());
		EXPECT_EQ(RESULT_DONE, taker.Result());
	}
}

TEST(ArchiveLockTest, WriterOfTheFileRenamedInPlaceIsNotLetIn)
{
	// A waits, B commits by rename; C comes after the commit. A and C must not hold at once.
	TempDir dir;
	WriteFile(dir / "a.tar", "old");
	OtherWriter first(dir / "a.tar", true);
	ASSERT_TRUE(first.Holding());
	Taker waiting(dir / "a.tar", nullptr);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	first.Release();
	WaitFor(waiting, 5000);
	ASSERT_TRUE(waiting.Held());
	// The waiting writer holds the new file; a third writer finds it taken.
	std::atomic<bool> thirdHeld{false};
	pid_t third = fork();
	if (third == 0) {
		bool cancel = false;
		std::thread stop([&] {
			std::this_thread::sleep_for(std::chrono::milliseconds(30));
			cancel = true;
		});
		ArchiveLock lock((dir / "a.tar").c_str(), &cancel);
		stop.join();
		_exit(lock.Result() == RESULT_CANCELLED ? 0 : 1);
	}
	int status = -1;
	waitpid(third, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "a third writer took the new file while the waiting one held it";
}

TEST(ArchiveLockTest, ArchiveNotMadeYetIsHeldThroughItsFolder)
{
	TempDir dir;
	OtherWriter creator(dir / "new.tar");
	ASSERT_TRUE(creator.Holding());
	// The creating writer's file appears part-way: another writer must still wait.
	WriteFile(dir / "new.tar", "half");
	Taker taker(dir / "new.tar", nullptr);
	WaitFor(taker, 300);
	EXPECT_FALSE(taker.Held());
	creator.Release();
	WaitFor(taker, 5000);
	EXPECT_TRUE(taker.Held());
	EXPECT_FALSE(Exists(dir / "new.tar.lock")) << "no lock file is left";
}

TEST(ArchiveLockTest, NestedHoldsInOneThreadDoNotWait)
{
	TempDir dir;
	WriteFile(dir / "a.tar", "old");
	for (const char* leaf : {"a.tar", "new.tar"}) {
		auto start = Clock::now();
		ArchiveLock outer((dir / leaf).c_str());
		ArchiveLock inner((dir / leaf).c_str());
		ArchiveLock other((dir / "other.tar").c_str());
		EXPECT_EQ(RESULT_DONE, outer.Result());
		EXPECT_EQ(RESULT_DONE, inner.Result());
		EXPECT_EQ(RESULT_DONE, other.Result());
		EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << leaf;
	}
	// All released: another process takes it at once.
	OtherWriter after(dir / "a.tar");
	EXPECT_TRUE(after.Holding());
}

// The cancel flag ends a wait only: the operation itself answers a cancel, after its checks.
TEST(ArchiveLockTest, AFreeArchiveIsTakenWhateverTheCancelFlagSays)
{
	TempDir dir;
	WriteFile(dir / "a.tar", "old");
	volatile bool cancel = true;
	ArchiveLock lock((dir / "a.tar").c_str(), &cancel);
	EXPECT_EQ(RESULT_DONE, lock.Result());
}

TEST(ArchiveLockTest, CancelEndsTheWait)
{
	TempDir dir;
	WriteFile(dir / "a.tar", "old");
	OtherWriter other(dir / "a.tar");
	ASSERT_TRUE(other.Holding());
	volatile bool cancel = false;
	Taker taker(dir / "a.tar", &cancel);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	cancel = true;
	WaitFor(taker, 2000);
	EXPECT_TRUE(taker.Held());
	EXPECT_EQ(RESULT_CANCELLED, taker.Result());
}

}	// namespace
