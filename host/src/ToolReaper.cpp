// The reaper of a tool run: it reads how the supervisor ended and leaves nothing of the tool's
// process group behind.
#include "ToolProcess.h"

#include "Descriptors.h"
#include "ToolGroups.h"

#include <PipeMgr.h>

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How many milliseconds a swept group's last members may take to come back to this process.
const int kSweepSettleRounds = 100;

}	// namespace

// Reads how the supervisor ended, then sweeps its group: whatever the tool left running is
// killed and reaped with the supervisor, before the run counts as ended. The supervisor is
// read without being reaped, so that its zombie keeps its process id, and with it the
// group's, from going to another process while the group is swept: reaped at once, the
// id could go to a run started meanwhile, whose tool the sweep would kill and whose exit
// it would take.
void ToolProcess::Reap()
{
	siginfo_t info = {};
	int waited;
	while ((waited = waitid(P_PID, fPid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
	}
	status_t exitValue = TOOL_END_UNKNOWN;	// someone else reaped it (ECHILD)
	if (waited == 0 && info.si_pid == fPid) {
		if (info.si_code == CLD_EXITED)
			exitValue = info.si_status;
		else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
			exitValue = 128 + info.si_status;
	}
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return fStarted; });
	}
	if (ExecFailed())
		exitValue = TOOL_NOT_STARTED;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fSweeping = true;
	}
	SweepGroup();
	std::lock_guard<std::mutex> lock(fLock);
	fExited = true;
	fExitValue = exitValue;
	fChanged.notify_all();
	Wake();
}

// Leaves nothing of the tool's process group behind, running or as a zombie.
void ToolProcess::SweepGroup()
{
	kill(-fPid, SIGKILL);
	mark_group_sweeping(fPid);
	for (int settle = 0; settle < kSweepSettleRounds;) {
		if (waitpid(-fPid, nullptr, 0) > 0 || errno == EINTR)
			continue;
		// No child of ours is left in the group; one still in it is on its way to us
		// (its parent has just died), and its membership keeps the group's id ours.
		if (kill(-fPid, 0) != 0)
			break;
		usleep(1000);
		settle++;
	}
	forget_group(fPid);
}

// The child reports on its report pipe why it did not run the program; a program that
// started closed the pipe at exec without a word.
bool ToolProcess::ExecFailed()
{
	int error = 0;
	ssize_t got;
	while ((got = read(fReport, &error, sizeof(error))) < 0 && errno == EINTR) {
	}
	close_fd(fReport);
	return got == (ssize_t)sizeof(error);
}
