#include "Interrupts.h"

#include "AddonCatalog.h"

#include <Archiver.h>
#include <CommitGuard.h>
#include <PipeMgr.h>

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

volatile bool sCancel = false;
std::atomic<bool> sCancellable(false);
std::atomic<bool> sLeaving(false);
std::mutex sLock;
std::function<void()> sRestore;
const AddonCatalog* sCatalog = nullptr;
std::string sLeftover;
std::string sLeftoverVolumes;

// How long a leaving command waits for the running operation to return once its tools are
// ended: it returns at once then, and its own cleanup (an add-on's new file beside the
// archive, the locks it holds) runs before the process ends.
const auto kOperationReturnWait = std::chrono::milliseconds(3000);
std::mutex sOperationLock;
std::condition_variable sOperationReturned;
bool sOperationRunning = false;

void WaitForTheOperation()
{
	std::unique_lock<std::mutex> lock(sOperationLock);
	sOperationReturned.wait_for(lock, kOperationReturnWait, [] { return !sOperationRunning; });
}

void OperationReturned()
{
	std::lock_guard<std::mutex> lock(sOperationLock);
	sOperationRunning = false;
	sOperationReturned.notify_all();
}

void Say(const char* text)
{
	ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
	(void)ignored;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
	remove(path);
	return 0;
}

[[noreturn]] void LeaveNow(int status, const char* line)
{
	// Before any tool is asked to end: from here on no run starts or counts, and no step
	// commits a replacement.
	SetHostLeaving();
	// So that no thread reports the failures that follow.
	sLeaving = true;
	std::lock_guard<std::mutex> lock(sLock);
	if (sRestore)
		sRestore();
	// SIGTERM first (zip then removes its temporary file), SIGKILL after a short grace. Each
	// run's own thread reaps its tool: nothing here waits for a child, so that no run's exit
	// is taken from it.
	PipeMgr::KillAllTools();
	// The operation's runs now fail and no new tool starts: it returns and cleans up after
	// itself. A tool it started just before leaving began is ended too.
	WaitForTheOperation();
	PipeMgr::KillAllTools();
	// A new archive being copied over the old one in place is finished first: cut short, it
	// would leave neither.
	WaitForCommits();
	if (!sLeftover.empty())
		unlink(sLeftover.c_str());
	if (!sLeftover.empty() && !sLeftoverVolumes.empty()) {
		std::string folder = sLeftover.substr(0, sLeftover.find_last_of('/') + 1);
		if (DIR* dir = opendir(folder.c_str())) {
			while (dirent* entry = readdir(dir))
				if (strncmp(entry->d_name, sLeftoverVolumes.c_str(), sLeftoverVolumes.size()) == 0)
					unlink((folder + entry->d_name).c_str());
			closedir(dir);
		}
	}
	// The temporary folder is the host's, the same for every add-on: any loaded one names it.
	// With none loaded yet, none has made it.
	Archiver* loaded = sCatalog != nullptr ? sCatalog->AnyLoaded() : nullptr;
	if (loaded != nullptr && sCatalog->AnyNeedsTempDirectory())
		nftw(loaded->TempDirectoryPath(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
	Say(line);
	_exit(status);
}

void WaitForSignals(sigset_t signals)
{
	int interrupts = 0;
	for (;;) {
		int signal = 0;
		if (sigwait(&signals, &signal) != 0)
			continue;
		if (signal == SIGINT) {
			interrupts++;
			if (interrupts == 1 && sCancellable) {
				sCancel = true;
				Say("\narchive: stopping after the current member (Ctrl-C again to quit now)\n");
				continue;
			}
			LeaveNow(130, "\narchive: cancelled (cana): every tool ended at once\n");
		}
		LeaveNow(128 + signal, signal == SIGTERM ? "\narchive: terminated\n"
			: "\narchive: hung up\n");
	}
}

}	// namespace

namespace Interrupts {

void Start()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGHUP);
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	std::thread(WaitForSignals, signals).detach();
}

volatile bool* CancelFlag()
{
	return &sCancel;
}

void SetRunning(bool running)
{
	std::lock_guard<std::mutex> lock(sOperationLock);
	sOperationRunning = running;
	sOperationReturned.notify_all();
}

void SetCancellable(bool cancellable)
{
	SetRunning(cancellable);
	sCancellable = cancellable;
}

void SetRestore(std::function<void()> restore)
{
	std::lock_guard<std::mutex> lock(sLock);
	sRestore = std::move(restore);
}

void SetCatalog(const AddonCatalog* catalog)
{
	std::lock_guard<std::mutex> lock(sLock);
	sCatalog = catalog;
}

void SetLeftover(const std::string& path, const std::string& volumes)
{
	std::lock_guard<std::mutex> lock(sLock);
	sLeftover = path;
	sLeftoverVolumes = volumes;
}

void HoldIfLeaving()
{
	if (!sLeaving)
		return;
	OperationReturned();
	while (sLeaving)
		pause();	// the signals are blocked here: only the signal thread's _exit ends this
}

}	// namespace Interrupts
