/*
 * Gives the add-on tests a scripted tool to run and reads back what its runs recorded, loads an
 * add-on library, and answers the progress messages the add-on sends. Scripts, tool links and
 * recorded calls live in one temporary folder that STANDIN_DIR names, so a StandIn has to be built
 * before the code that looks for the tool on PATH. Progress records are shared between a looper
 * thread and the test's thread under a lock. The process helpers read /proc, which ties them to
 * Linux's layout there.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
	// remove() takes files, links and empty folders alike. Returning 0 keeps the walk going past
	// an entry that would not go.
	remove(path);
	return 0;
}

}	// namespace

TempDir::TempDir()
{
	const char* base = getenv("TMPDIR");
	// An unset and an empty TMPDIR both fall back to /tmp. mkdtemp() replaces the X's in place, so
	// the pattern must be writable and holds the real path afterwards.
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/addon-test-XXXXXX";
	if (mkdtemp(&pattern[0]) == nullptr)
		abort();
	fPath = pattern;
}

TempDir::~TempDir()
{
	// FTW_DEPTH visits a folder after its contents, when it is empty and can go. FTW_PHYS does not
	// follow links, so a link is removed and its target outside the folder stays. The 32 limits
	// open descriptors, not the depth.
	nftw(fPath.c_str(), remove_entry, 32, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFile(const std::string& path)
{
	// A missing file reads as an empty string, the same as an empty file. The process helpers
	// below rely on this when a process ends before its stat file is read.
	std::ifstream in(path, std::ios::binary);
	std::stringstream data;
	data << in.rdbuf();
	return data.str();
}

void WriteFile(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << data;
}

void MakeDirs(const std::string& path)
{
	std::string partial;
	size_t start = 0;
	// Makes one prefix after the other: "/a/b" gives "" (skipped), "/a" and "/a/b". The result of
	// mkdir() is not looked at, so folders that already exist do no harm.
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		partial = path.substr(0, end);
		if (!partial.empty())
			mkdir(partial.c_str(), 0755);
		start = end + 1;
	}
}

bool Exists(const std::string& path)
{
	struct stat info;
	// lstat() looks at the link itself, so a link whose target is gone still exists here.
	return lstat(path.c_str(), &info) == 0;
}

namespace {

void list_tree(const std::string& root, const std::string& relative,
	std::map<std::string, std::string>& into)
{
	std::string folder = relative.empty() ? root : root + "/" + relative;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		std::string path = relative.empty() ? name : relative + "/" + name;
		std::string full = root + "/" + path;
		struct stat info;
		if (lstat(full.c_str(), &info) != 0)
			continue;
		// Links are tested on lstat() data and recorded without being entered, so a link back to a
		// parent folder cannot make the recursion endless.
		if (S_ISLNK(info.st_mode)) {
			char target[4096];
			ssize_t length = readlink(full.c_str(), target, sizeof(target) - 1);
			// readlink() writes no terminator, which is why one byte was held back above. A failed
			// call leaves an empty target.
			target[length < 0 ? 0 : length] = '\0';
			into[path] = std::string("-> ") + target;
		} else if (S_ISDIR(info.st_mode)) {
			into[path] = "<dir>";
			list_tree(root, path, into);
		} else
			into[path] = ReadFile(full);
	}
	closedir(dir);
}

}	// namespace

std::map<std::string, std::string> ListTree(const std::string& root)
{
	std::map<std::string, std::string> tree;
	list_tree(root, "", tree);
	return tree;
}

int Shell(const std::string& command)
{
	int status = system(command.c_str());
	// A shell that ended by a signal gives -1, which cannot be mistaken for an exit status because
	// those are 0 to 255.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text) {
		// Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
		// added and a new one opened: it's becomes 'it'\''s'.
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

// #pragma mark - StandIn

StandIn::StandIn(const std::vector<std::string>& tools)
{
	// The links below need their folder to exist first.
	MakeDirs(BinDir());
	for (const std::string& tool : tools)
		symlink(STANDIN_PATH, ToolPath(tool).c_str());
	const char* path = getenv("PATH");
	fOldPath = path ? path : "";
	const char* dir = getenv("STANDIN_DIR");
	fOldStandinDir = dir ? dir : "";
	// The old PATH stays behind the bin folder, so tools without a link here are still found.
	setenv("PATH", (BinDir() + ":" + fOldPath).c_str(), 1);
	setenv("STANDIN_DIR", fDir.Path().c_str(), 1);
}

StandIn::~StandIn()
{
	// Puts back the values saved at construction, so objects with overlapping lifetimes must end
	// in the reverse order of their creation.
	setenv("PATH", fOldPath.c_str(), 1);
	if (fOldStandinDir.empty())
		unsetenv("STANDIN_DIR");
	else
		setenv("STANDIN_DIR", fOldStandinDir.c_str(), 1);
}

void StandIn::Script(const std::string& tool, const std::string& script)
{
	// An empty tool name writes "script", while "tar" writes "tar.script". The file is truncated,
	// so a new script replaces the earlier one.
	WriteFile(fDir / (tool.empty() ? std::string("script") : tool + ".script"), script);
}

std::vector<StandInCall> StandIn::Calls() const
{
	std::vector<StandInCall> calls;
	// Runs are numbered from 1 without gaps; the first number that has no folder ends the list.
	for (int n = 1;; n++) {
		std::string call = fDir / ("calls/" + std::to_string(n));
		if (!Exists(call))
			break;
		StandInCall record;
		record.tool = ReadFile(call + "/tool");
		std::string args = ReadFile(call + "/args");
		size_t start = 0;
		// Splitting at the NUL behind each argument keeps blanks, newlines and empty arguments:
		// "tar\0a b\0\0" gives "tar", "a b" and "".
		while (start < args.size()) {
			size_t end = args.find('\0', start);
			record.args.push_back(args.substr(start, end - start));
			start = end + 1;
		}
		record.cwd = ReadFile(call + "/cwd");
		record.input = ReadFile(call + "/stdin");
		record.lcAll = ReadFile(call + "/lc_all");
		// The pid and child files are optional; without them the record keeps its -1.
		if (Exists(call + "/pid"))
			record.pid = atoi(ReadFile(call + "/pid").c_str());
		if (Exists(call + "/child"))
			record.child = atoi(ReadFile(call + "/child").c_str());
		calls.push_back(record);
	}
	return calls;
}

std::vector<StandInCall> CallsWithArgument(const std::vector<StandInCall>& calls,
	const std::string& argument)
{
	std::vector<StandInCall> chosen;
	// The search starts behind the program path, so a tool's own path cannot match. The test for
	// empty args must come first, since begin() + 1 needs an element.
	for (const StandInCall& call : calls)
		if (!call.args.empty()
			&& std::find(call.args.begin() + 1, call.args.end(), argument) != call.args.end())
			chosen.push_back(call);
	return chosen;
}

StandInCall StandIn::LastCall() const
{
	// Without any call the result is a blank record, whose empty args fail a comparison with an
	// expected list.
	std::vector<StandInCall> calls = Calls();
	return calls.empty() ? StandInCall() : calls.back();
}

// #pragma mark - ProgressRecorder

class ProgressRecorder::Receiver : public BLooper {
public:
	explicit Receiver(int delayMs) : BLooper("progress"), fDelayMs(delayMs) {}

	void MessageReceived(BMessage* message) override
	{
		Record record;
		record.what = message->what;
		const char* text = nullptr;
		// Tells a message without a text from one with an empty text, which both leave record.text
		// empty.
		record.hasText = message->FindString("text", &text) == B_OK;
		record.text = text ? text : "";
		type_code type;
		record.textCount = 0;
		// FindString() reads the first text alone; the count shows whether one message carried
		// several.
		message->GetInfo("text", &type, &record.textCount);
		record.delta = 0;
		message->FindFloat("delta", &record.delta);
		const char* error = nullptr;
		if (message->FindString("error", &error) == B_OK)
			record.error = error;
		// The wait is outside the lock, so Records() is not held up by a slow answer.
		if (fDelayMs > 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(fDelayMs));
		{
			std::lock_guard<std::mutex> lock(fLock);
			fRecords.push_back(record);
		}
		// The answer goes out after the record is stored, so a sender that waits for it finds its
		// message in Records() afterwards.
		BMessage reply('repl');
		message->SendReply(&reply);
	}

	mutable std::mutex fLock;
	std::vector<Record> fRecords;
	int fDelayMs;
};

ProgressRecorder::ProgressRecorder(int replyDelayMs)
	: fReceiver(new Receiver(replyDelayMs))
{
	fReceiver->Run();
	fMessenger = BMessenger(fReceiver);
}

ProgressRecorder::~ProgressRecorder()
{
	fReceiver->Quit();
}

std::vector<ProgressRecorder::Record> ProgressRecorder::Records() const
{
	// The looper thread may still be appending, so the caller gets a copy made under the lock.
	std::lock_guard<std::mutex> lock(fReceiver->fLock);
	return fReceiver->fRecords;
}

std::vector<std::string> ProgressRecorder::Texts() const
{
	std::vector<std::string> texts;
	for (const Record& record : Records())
		texts.push_back(record.text);
	return texts;
}

// #pragma mark - LoadedAddon

LoadedAddon::LoadedAddon(const std::string& name)
{
	std::string path = std::string(ADDON_DIR) + "/" + name + ".so";
	// RTLD_NOW makes unresolved functions fail here rather than at their first call, and
	// RTLD_LOCAL keeps the library's symbols, such as load_archiver, from serving other libraries.
	fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (fHandle == nullptr) {
		fError = dlerror();
		return;
	}
	typedef Archiver* (*Factory)();
	Factory factory = reinterpret_cast<Factory>(dlsym(fHandle, "load_archiver"));
	if (factory == nullptr) {
		fError = "no load_archiver";
		return;
	}
	fArchiver = factory();
	if (fArchiver)
		fArchiver->BuildDefaultMenu();
}

LoadedAddon::~LoadedAddon()
{
	// The archiver's destructor is code inside the library, so the object must go before
	// dlclose().
	delete fArchiver;
	if (fHandle)
		dlclose(fHandle);
}

// #pragma mark - small helpers

BMessage PathsMessage(const std::vector<std::string>& paths, uint32 what)
{
	BMessage message(what);
	for (const std::string& path : paths)
		message.AddString("path", path.c_str());
	return message;
}

entry_ref RefFor(const std::string& path)
{
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	return ref;
}

time_t LocalTime(int year, int month, int day, int hour, int minute)
{
	// struct tm counts years from 1900 and months from 0, so May 2009 is 109 and 4. With tm_isdst
	// at -1, mktime() works out from the local zone whether summer time applied.
	struct tm broken = {};
	broken.tm_year = year - 1900;
	broken.tm_mon = month - 1;
	broken.tm_mday = day;
	broken.tm_hour = hour;
	broken.tm_min = minute;
	broken.tm_isdst = -1;
	return mktime(&broken);
}

std::vector<std::string> StringsOf(const BMessage& message, const char* field)
{
	std::vector<std::string> strings;
	const char* text;
	// Stops at the first index without a string, so a missing field or one of another type gives
	// an empty list.
	for (int32 i = 0; message.FindString(field, i, &text) == B_OK; i++)
		strings.push_back(text);
	return strings;
}

std::vector<std::pair<std::string, bool>> EntryNames(Archiver* archiver)
{
	std::vector<std::pair<std::string, bool>> names;
	for (int32 i = 0; i < archiver->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(archiver->fEntriesList.ItemAt(i));
		names.emplace_back(entry->fPathStr, entry->fIsDir);
	}
	return names;
}

int CountOpenDescriptors()
{
	int count = 0;
	DIR* dir = opendir("/proc/self/fd");
	while (dirent* entry = readdir(dir))
		if (entry->d_name[0] != '.')
			count++;
	closedir(dir);
	return count - 1;	// the one opendir holds
}

char ProcessState(pid_t pid)
{
	std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
	// The command name stands in brackets and may itself hold blanks or ")", so the last ")" is
	// the one that ends it. In "7 (a) b) S 1" the state S is two characters behind it.
	size_t close = stat.rfind(')');
	if (close == std::string::npos || close + 2 >= stat.size())
		return 0;
	return stat[close + 2];
}

bool ProcessAlive(pid_t pid)
{
	return ProcessState(pid) != 0;
}

std::vector<std::pair<pid_t, char>> ChildProcesses()
{
	std::vector<std::pair<pid_t, char>> children;
	DIR* dir = opendir("/proc");
	pid_t self = getpid();
	while (dirent* entry = readdir(dir)) {
		// Names that are not numbers, such as "self", give 0 and are passed over.
		pid_t pid = atoi(entry->d_name);
		if (pid <= 0)
			continue;
		std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
		size_t close = stat.rfind(')');
		if (close == std::string::npos)
			continue;
		char state;
		int parent;
		// The state is followed by the parent's pid. Zombies still have a stat line, so a child
		// that has ended but was not waited for is listed too.
		if (sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent) == 2 && parent == self)
			children.emplace_back(pid, state);
	}
	closedir(dir);
	return children;
}
