// archive: a command-line host for the archive add-ons.
#include "CommandLine.h"
#include "Help.h"
#include "Interrupts.h"
#include "Session.h"
#include "Status.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The add-ons' folder, found from the command's own place: PREFIX/lib/archive/addons for an
// installed PREFIX/bin/archive, else build/addons for build/bin/archive.
std::string DefaultAddonFolder()
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return "addons";
	std::string path(self, length);
	std::string bin = path.substr(0, path.find_last_of('/') + 1);
#ifdef ARCHIVE_INSTALLED_ADDONS
	std::string installed = bin + ARCHIVE_INSTALLED_ADDONS;
	char real[PATH_MAX];
	struct stat info;
	if (realpath(installed.c_str(), real) != nullptr && stat(real, &info) == 0
		&& S_ISDIR(info.st_mode))
		return real;
#endif
	std::string top = bin.substr(0, bin.find_last_of('/', bin.size() - 2) + 1);
	return top + "addons";
}

}	// namespace

int main(int argc, char** argv)
{
	// Before any thread: every thread inherits the blocked signals.
	Interrupts::Start();
	// A closed output (archive list | head) must not kill the command while a tool runs: writes
	// then fail with EPIPE instead. The tools get the default back from the launcher.
	signal(SIGPIPE, SIG_IGN);

	Invocation invocation;
	std::string error;
	if (!ParseCommandLine(argc, argv, invocation, error)) {
		std::string command = IsCommand(invocation.command) ? invocation.command : "";
		return ReportUsage(error, command);
	}
	if (invocation.version) {
		printf("archive %s\n", ARCHIVE_VERSION);
		return kExitDone;
	}
	if (invocation.help) {
		fputs(HelpText(invocation.command).c_str(), stdout);
		return kExitDone;
	}
	std::string addons = invocation.addonsFolder.empty() ? DefaultAddonFolder()
		: invocation.addonsFolder;
	int status;
	{
		Session session(invocation, addons);
		status = session.Run();
	}
	fflush(stdout);
	return status;
}
