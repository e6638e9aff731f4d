// The process groups of the tool runs not yet reaped, for KillAllTools, and what brings a
// killed tool's children back to this process to be reaped. Private to the host side.
#ifndef _TOOL_GROUPS_H
#define _TOOL_GROUPS_H

#include <sys/types.h>

#include <chrono>

#pragma GCC visibility push(hidden)

// How long a tool asked to stop with SIGTERM may take before it is killed.
const auto kTermGrace = std::chrono::milliseconds(500);

void add_live_group(pid_t group);
// Killed by its run, which is reaping it: no signal may reach it now.
void mark_group_sweeping(pid_t group);
// The group is gone and reaped: KillAllTools leaves it alone from now on.
void forget_group(pid_t group);

// Makes this process the one that what a killed tool started comes back to.
void become_subreaper();

#pragma GCC visibility pop

#endif
