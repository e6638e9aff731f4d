// addon_bench: times one operation of an add-on, loaded as the host loads it, beside the bare
// tool command doing the same work, in turn within one process run, and prints the medians and
// their ratio. See README.md in this folder.
#include <Archiver.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "ArchiverAddon.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

struct Options {
	std::string addon;
	std::string op;
	std::string archive;
	std::string addonDir = ADDON_DIR;
	int runs = 5;
	// Rounds run before the counted ones; their times are dropped.
	int warmup = 1;
	std::vector<std::string> command;
};

// Does not return, and ParseOptions relies on that after each call.
void Usage()
{
	fprintf(stderr,
		"usage: addon_bench --addon NAME --op list|extract|test --archive PATH [--runs N]\n"
		"                   [--warmup N] [--addon-dir DIR] -- TOOL [ARG ...]\n"
		"In the tool command, {dest} stands for a fresh empty folder (made for each run).\n");
	exit(2);
}

Options ParseOptions(int argc, char** argv)
{
	Options options;
	int index = 1;
	for (; index < argc; index++) {
		std::string option = argv[index];
		// index stays on the "--", which the loop over the command below steps past. Without a
		// "--" the command stays empty and the usage text is shown.
		if (option == "--")
			break;
		if (index + 1 >= argc)
			Usage();
		const char* value = argv[++index];
		if (option == "--addon")
			options.addon = value;
		else if (option == "--op")
			options.op = value;
		else if (option == "--archive")
			options.archive = value;
		else if (option == "--runs")
			options.runs = atoi(value);
		else if (option == "--warmup")
			options.warmup = atoi(value);
		else if (option == "--addon-dir")
			options.addonDir = value;
		else
			Usage();
	}
	for (index++; index < argc; index++)
		options.command.push_back(argv[index]);
	// atoi gives 0 for a text that is no number, so such a --runs is refused here. At least one
	// run is needed, since Median reads an element of its list.
	if (options.addon.empty() || options.archive.empty() || options.command.empty()
		|| options.runs < 1 || options.warmup < 0
		|| (options.op != "list" && options.op != "extract" && options.op != "test"))
		Usage();
	return options;
}

// Answers every progress message at once, as a host's progress window would.
class Answerer : public BLooper {
public:
	Answerer() : BLooper("bench progress") {}

	void MessageReceived(BMessage* message) override
	{
		fCount++;
		BMessage reply(MSG_PROGRESS_REPLY);
		message->SendReply(&reply);
	}

	// Atomic because the looper's thread counts while the main thread reads.
	std::atomic<long> fCount{0};
};

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
	return remove(path);
}

void RemoveTree(const std::string& path)
{
	// FTW_DEPTH visits a folder's contents before the folder, which remove can delete only once
	// empty. FTW_PHYS keeps the walk from following links, so an extracted link is removed and its
	// target left alone.
	nftw(path.c_str(), RemoveOne, 64, FTW_DEPTH | FTW_PHYS);
}

std::string FreshFolder()
{
	const char* base = getenv("TMPDIR");
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/addon-bench-XXXXXX";
	// mkdtemp writes the final name over the X's in place, so pattern is then the folder's path.
	if (mkdtemp(&pattern[0]) == nullptr) {
		perror("mkdtemp");
		exit(1);
	}
	return pattern;
}

class AddonRunner {
public:
	explicit AddonRunner(const Options& options) : fOptions(options)
	{
		std::string path = options.addonDir + "/" + options.addon + ".so";
		// RTLD_NOW resolves the functions while loading: a missing one shows here, and no timed
		// run pays for the lookup.
		fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (fHandle == nullptr) {
			fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
			exit(1);
		}
		fFactory = reinterpret_cast<Factory>(dlsym(fHandle, "load_archiver"));
		if (fFactory == nullptr) {
			fprintf(stderr, "%s has no load_archiver\n", path.c_str());
			exit(1);
		}
		fAnswerer = new Answerer();
		// Starts the looper's own thread, so that progress messages are answered while the main
		// thread is inside Extract or Test.
		fAnswerer->Run();
		fMessenger = BMessenger(fAnswerer);
	}

	~AddonRunner()
	{
		fAnswerer->Quit();
	}

	// One timed operation on a new add-on object; setup and cleanup are not timed.
	double Run(long* entries, status_t* result)
	{
		// A new object for each run, so that nothing an earlier one holds shortens this one.
		Archiver* archiver = fFactory();
		archiver->BuildDefaultMenu();
		entry_ref archive;
		get_ref_for_path(fOptions.archive.c_str(), &archive);
		std::string destination;
		double seconds = 0;
		if (fOptions.op == "list") {
			Clock::time_point start = Clock::now();
			*result = archiver->Open(&archive, nullptr);
			seconds = std::chrono::duration<double>(Clock::now() - start).count();
		} else {
			// Extract and Test work on the archive Open named; that listing is not timed.
			archiver->Open(&archive, nullptr);
			volatile bool cancel = false;
			Clock::time_point start;
			if (fOptions.op == "extract") {
				destination = FreshFolder();
				entry_ref folder;
				get_ref_for_path(destination.c_str(), &folder);
				// The clock starts after the folder is made, as in RunCommand, so both sides leave
				// that work out.
				start = Clock::now();
				*result = archiver->Extract(&folder, nullptr, &fMessenger, &cancel);
			} else {
				char* report = nullptr;
				start = Clock::now();
				*result = archiver->Test(report, &fMessenger, &cancel);
				delete[] report;
			}
			seconds = std::chrono::duration<double>(Clock::now() - start).count();
		}
		*entries = archiver->EntriesList()->CountItems();
		delete archiver;
		if (!destination.empty())
			RemoveTree(destination);
		return seconds;
	}

	// Counts the messages of all runs so far, warm-up included.
	long Messages() const { return fAnswerer->fCount; }

private:
	typedef Archiver* (*Factory)();

	// A reference: the options must outlive the runner, which main ensures by declaring them
	// first.
	const Options& fOptions;
	void* fHandle = nullptr;
	Factory fFactory = nullptr;
	Answerer* fAnswerer = nullptr;
	BMessenger fMessenger;
};

// The bare command, its output to /dev/null, {dest} replaced by a fresh folder.
double RunCommand(const std::vector<std::string>& command, int* status)
{
	std::string destination;
	// A copy, since {dest} is replaced in it and the caller's command serves every run.
	std::vector<std::string> words = command;
	for (std::string& word : words) {
		size_t at = word.find("{dest}");
		if (at == std::string::npos)
			continue;
		// Words that name {dest} share one folder within a run; a command without it gets none.
		// One {dest} is replaced in each word.
		if (destination.empty())
			destination = FreshFolder();
		word.replace(at, 6, destination);
	}
	std::vector<char*> argv;
	// argv points into words, so words must not change from here until the child has started.
	for (std::string& word : words)
		argv.push_back(&word[0]);
	argv.push_back(nullptr);

	// Taken before the fork, so the tool's time includes starting its process, as a user of the
	// bare command would wait for it.
	Clock::time_point start = Clock::now();
	pid_t child = fork();
	if (child == 0) {
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		setenv("LC_ALL", "C.UTF-8", 1);
		execvp(argv[0], argv.data());
		// Reached only when execvp fails. 127 is the shell's status for a command not found, and
		// _exit ends the child without running the parent's exit handlers or flushing its buffers
		// a second time.
		_exit(127);
	}
	// Stores the raw wait status, which main takes apart with WIFEXITED and WEXITSTATUS.
	waitpid(child, status, 0);
	double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	if (!destination.empty())
		RemoveTree(destination);
	return seconds;
}

// Takes its own copy to sort. 3, 1, 2 give 2; 1, 2, 3, 10 give 2.5, so one slow run hardly moves
// the result.
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Joined(const std::vector<std::string>& words)
{
	std::string text;
	for (const std::string& word : words)
		text += (text.empty() ? "" : " ") + word;
	return text;
}

}	// namespace

int main(int argc, char** argv)
{
	Options options = ParseOptions(argc, argv);
	AddonRunner addon(options);

	std::vector<double> addonTimes, toolTimes, ratios;
	long entries = 0;
	status_t result = RESULT_DONE;
	int status = 0;
	// Warm-up rounds have negative numbers: with 1 warm-up and 5 runs the loop goes from -1 to 4,
	// and the rounds 0 to 4 are kept.
	for (int run = -options.warmup; run < options.runs; run++) {
		// In turn, so that a drift in the machine's speed touches both alike.
		double addonTime = addon.Run(&entries, &result);
		double toolTime = RunCommand(options.command, &status);
		if (run < 0)
			continue;
		addonTimes.push_back(addonTime);
		toolTimes.push_back(toolTime);
		// One ratio for each pair run back to back, which a slow spell touching both leaves nearly
		// unchanged.
		ratios.push_back(addonTime / toolTime);
	}

	struct rusage usage;
	// RUSAGE_SELF covers this process with the loaded add-on, not the tools run as children.
	getrusage(RUSAGE_SELF, &usage);
	double addonMedian = Median(addonTimes);
	double toolMedian = Median(toolTimes);
	printf("add-on   %s %s %s\n", options.addon.c_str(), options.op.c_str(),
		options.archive.c_str());
	printf("tool     %s\n", Joined(options.command).c_str());
	printf("runs     %d (after %d warm-up)\n", options.runs, options.warmup);
	// The result, entry count and exit status are those of the last round; -1 stands for a tool
	// ended by a signal.
	printf("result   %s, %ld entries, %ld progress messages in all, tool exit status %d\n",
		ResultText(result), entries, addon.Messages(),
		WIFEXITED(status) ? WEXITSTATUS(status) : -1);
	printf("median   add-on %.4f s   tool %.4f s\n", addonMedian, toolMedian);
	printf("ratio    %.3f (medians)   %.3f (median of run pairs)\n", addonMedian / toolMedian,
		Median(ratios));
	printf("memory   %ld KiB peak resident size of this process\n", usage.ru_maxrss);
	return 0;
}
