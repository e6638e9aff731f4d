// Starting a tool: everything its child needs is made before the fork, the child becomes the
// tool's supervisor (ToolSupervisor.h), and the host's ends go to the run (ToolProcess.h).
#include <PipeMgr.h>

#include <Archiver.h>
#include "Descriptors.h"
#include "ExecRoom.h"
#include "Lifeline.h"
#include "ToolGroups.h"
#include "ToolProcess.h"
#include "ToolSearch.h"
#include "ToolSupervisor.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#elif defined(__has_feature)
const bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
	|| __has_feature(memory_sanitizer);
#else
const bool kSanitized = false;
#endif

const int kPipeSize = 256 * 1024;

}	// namespace

thread_id PipeMgr::Start(int* out, int* err) const
{
	// Once the host leaves, nothing new starts: no step after a killed one may run on.
	if (fArgs.empty() || HostIsLeaving())
		return -1;
	std::string program = FindTool(fArgs[0].c_str());
	if (program.empty())
		return -1;
	become_subreaper();

	// Everything the child needs is made before fork.
	std::vector<std::string> environment = tool_environment();
	for (const std::string& entry : fEnvironment) {
		size_t name = entry.find('=') + 1;
		for (auto it = environment.begin(); it != environment.end(); ++it) {
			if (it->compare(0, name, entry, 0, name) == 0) {
				environment.erase(it);
				break;
			}
		}
		environment.push_back(entry);
	}
	if (!fits_exec_limit(program, fArgs, environment))
		return -1;	// execve would fail with E2BIG
	std::vector<char*> argv, envp;
	for (const std::string& argument : fArgs)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	for (const std::string& entry : environment)
		envp.push_back(const_cast<char*>(entry.c_str()));
	envp.push_back(nullptr);

	auto run = std::make_shared<ToolProcess>();
	int go[2] = {-1, -1}, input[2] = {-1, -1}, toolOut[2] = {-1, -1}, toolErr[2] = {-1, -1};
	int callerOut[2] = {-1, -1}, callerErr[2] = {-1, -1}, report[2] = {-1, -1};
	int lifeline = lifeline_for_child();
	// Only what the child needs is made before fork: the rest is made while it sets up.
	bool discards = !err || (!out && fOutputFile < 0);
	int nullRead = fHasInput ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
	int nullWrite = discards ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
	int outDummy = -1, errDummy = -1;
	auto give_up = [&]() {
		for (int* fd : {&go[0], &go[1], &input[0], &input[1], &toolOut[0], &toolOut[1],
				&toolErr[0], &toolErr[1], &callerOut[0], &callerOut[1], &callerErr[0],
				&callerErr[1], &report[0], &report[1], &lifeline, &nullRead, &nullWrite,
				&outDummy, &errDummy})
			close_fd(*fd);
		return (thread_id)-1;
	};
	if (lifeline < 0 || (!fHasInput && nullRead < 0) || (discards && nullWrite < 0)
		|| !make_pipe(go) || !make_pipe(report) || (fHasInput && !make_pipe(input))
		|| (out && !make_pipe(toolOut)) || (err && !make_pipe(toolErr)))
		return give_up();

	int childIn = fHasInput ? input[0] : nullRead;
	int childOut = fOutputFile >= 0 ? fOutputFile : out ? toolOut[1] : nullWrite;
	int childErr = err ? toolErr[1] : nullWrite;

	LockWorkingDirectory();
	if (!fWorkingFolder.empty() && chdir(fWorkingFolder.c_str()) != 0) {
		UnlockWorkingDirectory();
		return give_up();
	}
	// The child makes only async-signal-safe calls until it is the supervisor: it needs no
	// fork handler, nor the library locks (the allocator's, stdio's) that fork takes before
	// the copy and resets in it, at a cost to both processes. A sanitizer keeps fork, which
	// it intercepts.
	pid_t pid = kSanitized ? fork() : _Fork();
	if (pid == 0) {
		run_child(childIn, childOut, childErr, go[0], report[1], lifeline, program.c_str(),
			argv.data(), envp.data());
	}
	UnlockWorkingDirectory();
	if (pid < 0)
		return give_up();
	// Listed at once, so that a host leaving now waits for this start to be settled.
	add_live_group(pid);
	// The child has its copies: the host keeps only its own ends.
	for (int* fd : {&report[1], &lifeline, &go[0], &input[0], &toolOut[1], &toolErr[1],
			&nullRead, &nullWrite})
		close_fd(*fd);
	// The caller's pipes, the ends the caller closes at once, and the wake pipe are the
	// host's alone.
	if (pipe2(run->fWake, O_CLOEXEC | O_NONBLOCK) != 0
		|| (out && (!make_pipe(callerOut)
			|| (outDummy = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0))
		|| (err && (!make_pipe(callerErr)
			|| (errDummy = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0))) {
		give_up();	// without its start signal the child ends unresumed
		while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
		}
		forget_group(pid);
		return -1;
	}
	run->fPid = pid;
	run->fGo = go[1];
	run->fReport = report[0];
	if (fHasInput) {
		run->fInputSink = input[1];
		set_nonblocking(input[1]);
		run->fInput = fInput;
	}
	if (out) {
		run->fOut.source = toolOut[0];
		run->fOut.sink = callerOut[1];
		fcntl(callerOut[1], F_SETPIPE_SZ, kPipeSize);
		// The relay's gathering pause must not stop a fast tool: in a pipe of 64 KiB it
		// blocks for the whole pause each time it has filled it.
		fcntl(toolOut[0], F_SETPIPE_SZ, kPipeSize);
		set_nonblocking(toolOut[0]);
		set_nonblocking(callerOut[1]);
	}
	if (err) {
		run->fErr.source = toolErr[0];
		run->fErr.sink = callerErr[1];
		set_nonblocking(toolErr[0]);
		set_nonblocking(callerErr[1]);
	}
	// The run owns these now; what is left for the caller is given only once the start holds.
	go[1] = input[1] = toolOut[0] = callerOut[1] = toolErr[0] = callerErr[1] = report[0] = -1;

	// The run's threads are made while the child sets up its session, which takes longer.
	// They only wait for it: the program runs only once resumed.
	thread_id id = register_thread(run);
	try {
		run->Start(id);
	} catch (...) {
		// No thread to watch the child: end it now rather than leave it waiting.
		unregister_thread(id);
		run->Started();	// a Reap already running may go on
		close_fd(run->fGo);
		waitpid(pid, nullptr, 0);
		forget_group(pid);
		give_up();
		return B_NO_MEMORY;
	}

	// Its group exists, and can be ended, once the child leads its own session. If leaving
	// began meanwhile, KillAllTools may have passed the group by: it is ended here, before it
	// runs the program.
	char ready = 0;
	while (read(run->fReport, &ready, 1) < 0 && errno == EINTR) {
	}
	set_nonblocking(run->fReport);
	run->Started();
	if (ready != kSessionReady || HostIsLeaving()) {
		run->Kill();	// not resumed: the child ends without running the program
		give_up();
		return -1;
	}
	if (out) {
		out[0] = callerOut[0];
		out[1] = outDummy;
	}
	if (err) {
		err[0] = callerErr[0];
		err[1] = errDummy;
	}
	return id;
}
