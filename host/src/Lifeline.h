// The host's lifeline: a pipe nobody writes. Every supervisor holds its read end, only the host
// process its write end, so the read end reaches end of file the moment the host is gone.
// One per process: a forked copy of the host makes its own and lets go of its parent's.
// Private to the host side.
#ifndef _LIFELINE_H
#define _LIFELINE_H

#pragma GCC visibility push(hidden)

// Makes this process's lifeline if it has none yet.
bool ensure_lifeline();
// A copy of the read end for one child to keep; -1 if there is no lifeline.
int lifeline_for_child();

#pragma GCC visibility pop

#endif
