// The host process's private temporary folder, the notes of its scratch files, and the sweep
// that removes what hosts that no longer run left behind.
#include "TempFolder.h"

#include <ScratchFiles.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <new>
#include <string>

namespace {

// Never destroyed: add-ons may still ask for it on other threads while the process exits.
std::mutex& sTempLock = *new std::mutex;
std::string& sTempFolder = *new std::string;
pid_t sTempOwner = 0;
pid_t sSweptBy = 0;

// A copy of the process made by fork while another thread held this lock would find it held
// for ever: it starts it anew.
const int sForkHandler = pthread_atfork(nullptr, nullptr, [] {
	new (&sTempLock) std::mutex;
});

// The folder's lock file: held for the owner's lifetime, so the kernel lets it go however the
// owner ends. It is made under another name and renamed once locked, so that no sweep ever
// sees it unlocked while its owner lives.
const char* const kOwnerFile = ".owner";
const char* const kFolderPrefix = "archive-addons-";

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
	remove(path);
	return 0;
}

void remove_tree(const std::string& path)
{
	nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void remove_temp_folder()
{
	std::lock_guard<std::mutex> lock(sTempLock);
	if (getpid() == sTempOwner && !sTempFolder.empty())
		remove_tree(sTempFolder);
}

std::string temp_base()
{
	const char* base = getenv("TMPDIR");
	return base != nullptr && *base == '/' ? base : "/tmp";
}

// The notes of a host's scratch files: one symbolic link each, named after its path, whose
// target is the path.
const char* const kScratchNotes = ".scratch";

std::string scratch_note(const std::string& folder, const std::string& path)
{
	char name[32];
	snprintf(name, sizeof(name), "%016zx", std::hash<std::string>()(path));
	return folder + "/" + kScratchNotes + "/" + name;
}

// Only what a ReplacementFile makes, ".LEAF.new-XXXXXXXX", a regular file, and a work copy's
// private folder, ".NAME-XXXXXX" as mkdtemp makes it; either of this user. Also a new archive
// that was still being made under the name the archive command gives it, ".archive-PID-N-LEAF",
// a regular file, once no process PID runs (one that got the dead host's id may be making its
// own).
enum scratch_kind { NOT_SCRATCH, SCRATCH_FILE, SCRATCH_FOLDER };

// No process pid runs: none is there, or only what is left of it until its parent waits for
// it (a killed host that was not waited for yet is as dead as one that was).
bool process_gone(long pid)
{
	if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
		return true;
	FILE* stat = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
	if (stat == nullptr)
		return false;
	char text[512] = {};
	size_t got = fread(text, 1, sizeof(text) - 1, stat);
	fclose(stat);
	const char* close = got > 0 ? strrchr(text, ')') : nullptr;
	return close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

// The id of the process that makes a new archive under the command's name for it,
// ".archive-PID-N-LEAF"; 0 for another name.
long new_archive_maker(const std::string& leaf)
{
	const char* const prefix = ".archive-";
	if (leaf.compare(0, strlen(prefix), prefix) != 0)
		return 0;
	size_t at = strlen(prefix);
	long pid = 0;
	for (int number = 0; number < 2; number++) {
		size_t digits = at;
		while (at < leaf.size() && leaf[at] >= '0' && leaf[at] <= '9' && at - digits < 9)
			at++;
		if (at == digits || at >= leaf.size() || leaf[at] != '-')
			return 0;
		if (number == 0)
			pid = atol(leaf.substr(digits, at - digits).c_str());
		at++;
	}
	return at < leaf.size() ? pid : 0;
}

bool is_dead_hosts_new_archive(const std::string& leaf)
{
	long pid = new_archive_maker(leaf);
	return pid > 0 && process_gone(pid);
}

// A new archive under the command's name that is still there.
bool is_new_archive_name(const std::string& path)
{
	struct stat info;
	return new_archive_maker(path.substr(path.rfind('/') + 1)) > 0
		&& lstat(path.c_str(), &info) == 0;
}

scratch_kind scratch_kind_of(const std::string& path)
{
	std::string leaf = path.substr(path.rfind('/') + 1);
	struct stat info;
	if (path[0] != '/' || leaf[0] != '.' || lstat(path.c_str(), &info) != 0
		|| info.st_uid != geteuid())
		return NOT_SCRATCH;
	if (S_ISREG(info.st_mode)
		&& (leaf.find(".new-") != std::string::npos || is_dead_hosts_new_archive(leaf)))
		return SCRATCH_FILE;
	if (S_ISDIR(info.st_mode) && leaf.size() > 8 && leaf[leaf.size() - 7] == '-')
		return SCRATCH_FOLDER;
	return NOT_SCRATCH;
}

// False when a noted file had to stay because its maker may still be at work: then the notes,
// and the folder that holds them, stay for a later sweep.
bool remove_noted_scratch_files(const std::string& folder)
{
	std::string notes = folder + "/" + kScratchNotes;
	DIR* dir = opendir(notes.c_str());
	if (dir == nullptr)
		return true;
	bool all = true;
	while (dirent* entry = readdir(dir)) {
		char target[4096];
		ssize_t length = readlink((notes + "/" + entry->d_name).c_str(), target,
			sizeof(target) - 1);
		if (length <= 0)
			continue;
		target[length] = '\0';
		switch (scratch_kind_of(target)) {
			case SCRATCH_FILE:
				unlink(target);
				break;
			case SCRATCH_FOLDER:
				remove_tree(target);
				break;
			case NOT_SCRATCH:
				all = all && !is_new_archive_name(target);
				break;
		}
	}
	closedir(dir);
	return all;
}

// Removes the temporary folders of hosts that no longer run: folders of ours whose lock file
// nobody holds, with the scratch files noted there. A folder without one, or another user's,
// is left alone.
void sweep_folders_in(const std::string& base)
{
	DIR* dir = opendir(base.c_str());
	if (dir == nullptr)
		return;
	while (dirent* entry = readdir(dir)) {
		if (strncmp(entry->d_name, kFolderPrefix, strlen(kFolderPrefix)) != 0)
			continue;
		std::string folder = base + "/" + entry->d_name;
		struct stat info;
		if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
			|| info.st_uid != geteuid() || folder == sTempFolder)
			continue;
		int owner = open((folder + "/" + kOwnerFile).c_str(),
			O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		if (owner < 0)
			continue;
		if (flock(owner, LOCK_EX | LOCK_NB) == 0 && remove_noted_scratch_files(folder))
			remove_tree(folder);
		close(owner);
	}
	closedir(dir);
}

bool make_folder_in(const std::string& base)
{
	std::string pattern = base + "/" + kFolderPrefix + "XXXXXX";
	if (mkdtemp(&pattern[0]) == nullptr)
		return false;
	std::string making = pattern + "/.owner-making";
	int owner = open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (owner < 0 || flock(owner, LOCK_EX) != 0
		|| rename(making.c_str(), (pattern + "/" + kOwnerFile).c_str()) != 0) {
		if (owner >= 0)
			close(owner);
		remove_tree(pattern);
		return false;
	}
	// owner stays open, and locked, for the life of the process.
	sTempFolder = pattern;
	return true;
}

}	// namespace

void sweep_dead_temp_folders()
{
	std::lock_guard<std::mutex> lock(sTempLock);
	if (sSweptBy == getpid())
		return;
	sSweptBy = getpid();
	std::string base = temp_base();
	sweep_folders_in(base);
	if (base != "/tmp")
		sweep_folders_in("/tmp");
}

// Each process its own folder: a forked copy of the host makes one too.
const char* temp_folder()
{
	std::lock_guard<std::mutex> lock(sTempLock);
	if (sTempOwner == getpid())
		return sTempFolder.c_str();
	static bool sCleanupSet = false;
	sTempOwner = getpid();
	if (!make_folder_in(temp_base()) && !make_folder_in("/tmp")) {
		// Nothing can be created below a plain file, so no operation writes anywhere else.
		sTempFolder = "/dev/null/archive-addons";
		return sTempFolder.c_str();
	}
	if (!sCleanupSet)
		atexit(remove_temp_folder);
	sCleanupSet = true;
	return sTempFolder.c_str();
}

void NoteScratchFile(const std::string& path)
{
	std::string folder = temp_folder();
	mkdir((folder + "/" + kScratchNotes).c_str(), 0700);
	// Unnoted when the link cannot be made: the file then stays only if this host is killed.
	int noted = symlink(path.c_str(), scratch_note(folder, path).c_str());
	(void)noted;
}

void ForgetScratchFile(const std::string& path)
{
	unlink(scratch_note(temp_folder(), path).c_str());
}
