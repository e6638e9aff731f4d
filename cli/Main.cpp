// archive: a command-line host for the archive add-ons.
#include "AddonFolder.h"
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

#ifdef ARCHIVE_INSTALLED_ADDONS
static const char* const kInstalledAddons = ARCHIVE_INSTALLED_ADDONS;
#else
static const char* const kInstalledAddons = nullptr;
#endif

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
	std::string addons = invocation.addonsFolder.empty() ? DefaultAddonFolder(kInstalledAddons)
		: invocation.addonsFolder;
	int status;
	{
		Session session(invocation, addons);
		status = session.Run();
	}
	fflush(stdout);
	return status;
}
