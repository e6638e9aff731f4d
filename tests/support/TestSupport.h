// What the tests share: temporary folders, the stand-in tool, a progress receiver running on a
// thread of its own, loading add-ons, and looks at the process table.
#ifndef _TEST_SUPPORT_H
#define _TEST_SUPPORT_H

#include <Archiver.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// A private folder, removed with all it holds.
class TempDir {
public:
	TempDir();
	~TempDir();
	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& relative) const { return fPath + "/" + relative; }

private:
	std::string fPath;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);
// Every file below root: relative path -> content ("<dir>" for folders, "-> target" for links).
std::map<std::string, std::string> ListTree(const std::string& root);
// Runs a shell command line for test setup (the real tools); returns its exit status.
int Shell(const std::string& command);
// Single-quotes a text for Shell.
std::string Quote(const std::string& text);

// One recorded run of the stand-in tool.
struct StandInCall {
	std::string tool;
	std::vector<std::string> args;	// the program path first
	std::string cwd;
	std::string input;
	std::string lcAll;
	pid_t child = -1;				// from "spawn"
	pid_t pid = -1;					// the stand-in's own
};

// The calls, in order, one of whose arguments is argument: one kind of run among runs that may
// start in either order.
std::vector<StandInCall> CallsWithArgument(const std::vector<StandInCall>& calls,
	const std::string& argument);

// The stand-in tool installed under the given names in a folder put first on PATH for the
// lifetime of the object.
class StandIn {
public:
	explicit StandIn(const std::vector<std::string>& tools);
	~StandIn();

	// Script for one tool (see standin.cpp), or for every tool without a script of its own.
	void Script(const std::string& tool, const std::string& script);
	void Script(const std::string& script) { Script("", script); }
	std::vector<StandInCall> Calls() const;
	StandInCall LastCall() const;
	std::string BinDir() const { return fDir / "bin"; }
	std::string ToolPath(const std::string& tool) const { return BinDir() + "/" + tool; }
	const TempDir& Dir() const { return fDir; }

private:
	TempDir fDir;
	std::string fOldPath;
	std::string fOldStandinDir;
};

// Receives progress messages on its own thread, records them, and answers each.
class ProgressRecorder {
public:
	struct Record {
		uint32 what;
		std::string text;
		float delta;
		bool hasText;
		int32 textCount;
		std::string error;
	};

	// Each answer waits replyDelayMs first.
	explicit ProgressRecorder(int replyDelayMs = 0);
	~ProgressRecorder();

	BMessenger* Messenger() { return &fMessenger; }
	std::vector<Record> Records() const;
	std::vector<std::string> Texts() const;

private:
	class Receiver;
	Receiver* fReceiver;
	BMessenger fMessenger;
};

// An add-on loaded from the build's add-on folder as the host loads it.
class LoadedAddon {
public:
	explicit LoadedAddon(const std::string& name);	// "fmt_tar"
	~LoadedAddon();
	Archiver* Get() const { return fArchiver; }
	Archiver* operator->() const { return fArchiver; }
	const std::string& Error() const { return fError; }

private:
	void* fHandle = nullptr;
	Archiver* fArchiver = nullptr;
	std::string fError;
};

BMessage PathsMessage(const std::vector<std::string>& paths, uint32 what = 'list');
entry_ref RefFor(const std::string& path);
// The moment a tool's listing date stands for, in local time, seconds zero.
time_t LocalTime(int year, int month, int day, int hour, int minute);
std::vector<std::string> StringsOf(const BMessage& message, const char* field = "path");
// Entries of the add-on's listing as (path, isFolder).
std::vector<std::pair<std::string, bool>> EntryNames(Archiver* archiver);

// Process table of this process: open descriptors, and children (with their state letter).
int CountOpenDescriptors();
std::vector<std::pair<pid_t, char>> ChildProcesses();
bool ProcessAlive(pid_t pid);	// running, or a zombie
char ProcessState(pid_t pid);	// 0 when gone

#endif
