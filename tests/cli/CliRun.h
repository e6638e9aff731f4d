// Running the built archive command as a user would, and reading its JSON back.
#ifndef _CLI_RUN_H
#define _CLI_RUN_H

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

extern const char* const kArchiveCommand;	// BUILD_DIR/bin/archive
extern const char* const kProbeAddons;		// the folder of the stand-in add-on

struct CliResult {
	int status = -1;	// exit status, or 128 + signal
	std::string out;
	std::string err;
};

struct CliOptions {
	std::string input;					// standard input (a pipe, not a terminal)
	std::string cwd;					// working folder, else the test's
	std::map<std::string, std::string> env;	// variables to set (PATH, ...)
};

CliResult RunArchive(const std::vector<std::string>& args, const CliOptions& options = {});

// The command started with standard error on a pipe the caller reads; standard output and input
// are /dev/null.
struct RunningArchive {
	pid_t pid = -1;
	int err = -1;
};
RunningArchive StartArchive(const std::vector<std::string>& args, const std::string& cwd = "");
// Reads standard error up to and with the next line end; false at the end of the stream.
bool ReadLine(int fd, std::string& line);
// Reads what is left, closes the descriptor, and waits for the command: its exit status.
int FinishArchive(RunningArchive& running, std::string* rest = nullptr);

// The command run on a pseudo-terminal, its standard streams all on it: once the terminal shows
// prompt, typed is written to it, once.
struct TerminalRun {
	int status = -1;
	std::string shown;	// everything the terminal showed
	bool typed = false;
};
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& prompt,
	const std::string& typed);

// The members "archive list --json" gives, as (path, folder), in its order; a failure of the
// command or an unreadable document fails the calling test.
std::vector<std::pair<std::string, bool>> ListedMembers(const std::string& archive);

// Whether fmt_NAME was built into the build's add-on folder.
bool AddonBuilt(const std::string& format);
bool ToolInstalled(const std::string& tool);
// Why a test of the format cannot run yet: its add-on not built or a tool not installed; empty
// when it can.
std::string NotReady(const std::string& format, const std::vector<std::string>& tools);

// A JSON value as read back from the command's output.
struct Json {
	enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
	bool boolean = false;
	double number = 0;
	std::string text;
	std::vector<Json> items;
	std::vector<std::pair<std::string, Json>> fields;

	const Json& operator[](const std::string& name) const;	// a null value when absent
	const Json& operator[](size_t index) const { return items.at(index); }
	bool Has(const std::string& name) const;
	size_t Size() const { return kind == kArray ? items.size() : fields.size(); }
};

// Parses the whole text as one JSON document; false on any fault.
bool ParseJson(const std::string& text, Json& value);

#endif
