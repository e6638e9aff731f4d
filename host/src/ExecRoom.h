// What an exec takes besides the program: the environment every tool gets, and whether an
// argument list fits the room the kernel gives. Private to the host side.
#ifndef _EXEC_ROOM_H
#define _EXEC_ROOM_H

#include <stddef.h>

#include <string>
#include <vector>

#pragma GCC visibility push(hidden)

// The host's environment with LC_ALL=C.UTF-8 (and no LANGUAGE).
std::vector<std::string> tool_environment();
// Room the kernel gives a program's arguments and environment together.
size_t exec_room();
// False where execve would fail with E2BIG.
bool fits_exec_limit(const std::string& program, const std::vector<std::string>& arguments,
	const std::vector<std::string>& environment);

#pragma GCC visibility pop

#endif
