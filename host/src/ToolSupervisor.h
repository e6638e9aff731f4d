// The forked child of a tool run: it makes a session of its own, waits for its start signal,
// starts the tool and then supervises it until it ends or the host is gone. Private to the
// host side.
#ifndef _TOOL_SUPERVISOR_H
#define _TOOL_SUPERVISOR_H

#pragma GCC visibility push(hidden)

// The child tells its parent on the report pipe: one byte once it leads a session of its own,
// then, if the program does not run, the errno that stopped it.
const char kSessionReady = 's';

// In the child between fork and exec, and in the supervisor: only async-signal-safe calls.
// input, output and error become the tool's streams; go is the start signal's read end, report
// the report pipe's write end, lifeline the host's (Lifeline.h).
[[noreturn]] void run_child(int input, int output, int error, int go, int report, int lifeline,
	const char* program, char* const* argv, char* const* envp);

#pragma GCC visibility pop

#endif
