#include "ExecRoom.h"

#include <PipeMgr.h>

#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <initializer_list>

extern char** environ;

namespace {

// Room the kernel gives a program's arguments and environment together: a quarter of the
// stack limit, at most 6 MiB and at least 128 KiB, less a pointer per string; a single
// string may hold at most 32 pages.
const size_t kMaxArgumentString = 32 * 4096;

// Variables the tools read as switches of their own (each one's manual): the argument list an
// add-on builds is the whole of what a tool is told. With TAR_OPTIONS=-b2048, for one, GNU
// tar's --delete drops members that were not named.
const char* const kToolSwitchVariables[] = {"TAR_OPTIONS", "GZIP", "XZ_DEFAULTS", "XZ_OPT",
	"BZIP", "BZIP2", "ZSTD_CLEVEL", "ZSTD_NBTHREADS", "ZIPOPT", "UNZIP", "UNZIPOPT", "ZIPINFO",
	"ZIPINFOOPT", "RAR", "ARJ_SW"};

bool is_tool_switch_variable(const char* entry)
{
	for (const char* name : kToolSwitchVariables) {
		size_t length = strlen(name);
		if (strncmp(entry, name, length) == 0 && entry[length] == '=')
			return true;
	}
	return false;
}

}	// namespace

std::vector<std::string> tool_environment()
{
	std::vector<std::string> environment;
	bool zoneNamed = false;
	for (char** entry = environ; entry && *entry; entry++) {
		if (strncmp(*entry, "LC_ALL=", 7) == 0 || strncmp(*entry, "LANGUAGE=", 9) == 0
			|| is_tool_switch_variable(*entry))
			continue;
		zoneNamed = zoneNamed || strncmp(*entry, "TZ=", 3) == 0;
		environment.push_back(*entry);
	}
	environment.push_back("LC_ALL=C.UTF-8");
	// Without TZ glibc looks at /etc/localtime anew for every time a tool prints (two stats
	// a listed member, most of a long listing's time); named, the same zone is read once.
	if (!zoneNamed)
		environment.push_back("TZ=:/etc/localtime");
	return environment;
}

size_t exec_room()
{
	struct rlimit stack;
	size_t room = 6 * 1024 * 1024;
	if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
		room = std::min<size_t>(room, stack.rlim_cur / 4);
	return std::max<size_t>(room, 128 * 1024);
}

bool fits_exec_limit(const std::string& program, const std::vector<std::string>& arguments,
	const std::vector<std::string>& environment)
{
	// The program's path is copied too; a page is kept for what else the kernel puts there.
	size_t needed = program.size() + 1 + 4096;
	for (const auto* list : {&arguments, &environment}) {
		for (const std::string& text : *list) {
			if (text.size() + 1 > kMaxArgumentString)
				return false;
			needed += text.size() + 1 + sizeof(char*);
		}
	}
	return needed <= exec_room();
}

size_t PipeMgr::ArgumentSpace()
{
	size_t used = 4096;
	for (const std::string& entry : tool_environment())
		used += entry.size() + 1 + sizeof(char*);
	size_t room = exec_room();
	return room > used ? room - used : 0;
}
