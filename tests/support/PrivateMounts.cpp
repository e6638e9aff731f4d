/*
 * Forks a child, gives it private mounts and runs the body there, while the parent collects the
 * outcome. The body's text travels through a pipe and the exit status says how to read it: one
 * reserved value means skipped, zero means success, others mean failure. The mount helpers change
 * the mounts of the process that calls them, so they belong inside the body.
 */
#include "PrivateMounts.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit status reserved for a failed setup; the body's own results exit with 0 or 1, so the parent
// can tell them apart.
const int kNoNamespace = 99;

std::string Failed(const char* what, const std::string& path)
{
	return std::string(what) + " " + path + ": " + strerror(errno);
}

void WriteAll(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t put = write(fd, text.data() + done, text.size() - done);
		if (put <= 0)
			return;
		done += put;
	}
}

}	// namespace

ChildOutcome InPrivateMounts(const std::function<std::string()>& body)
{
	ChildOutcome outcome;
	int report[2];
	if (pipe(report) != 0) {
		outcome.skipReason = "no pipe";
		return outcome;
	}
	pid_t child = fork();
	if (child < 0) {
		close(report[0]);
		close(report[1]);
		outcome.skipReason = "no fork";
		return outcome;
	}
	if (child == 0) {
		close(report[0]);
		// The child has one thread, as a new mount namespace requires.
		if (unshare(CLONE_NEWNS) != 0
			|| mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
			WriteAll(report[1], strerror(errno));
			_exit(kNoNamespace);
		}
		std::string failure = body();
		WriteAll(report[1], failure);
		// _exit leaves without running the exit handlers or flushing the stdio buffers copied from
		// the parent.
		_exit(failure.empty() ? 0 : 1);
	}
	// While the parent held this write end open, the read loop below would never see the end of
	// the pipe.
	close(report[1]);
	std::string text;
	char buffer[4096];
	ssize_t got;
	// Reading comes before waitpid: a child with more text than the pipe holds would block in
	// write and never exit.
	while ((got = read(report[0], buffer, sizeof(buffer))) > 0)
		text.append(buffer, got);
	close(report[0]);
	int status = 0;
	waitpid(child, &status, 0);
	if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
		outcome.skipReason = "no private mount namespace (needs root): " + text;
		return outcome;
	}
	outcome.ran = true;
	if (!WIFEXITED(status))
		outcome.failure = "the child died by signal " + std::to_string(WTERMSIG(status));
	else if (WEXITSTATUS(status) != 0)
		outcome.failure = text.empty() ? "the child failed" : text;
	return outcome;
}

std::string MountTmpfs(const std::string& folder, const char* size)
{
	std::string options = std::string("size=") + size;
	if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
		return Failed("cannot mount a tmpfs on", folder);
	return std::string();
}

std::string BindReadOnly(const std::string& folder)
{
	// Two calls are needed, since the kernel ignores the read-only flag on the first bind and
	// applies it on the remount.
	if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
		|| mount("none", folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
			!= 0)
		return Failed("cannot bind read-only", folder);
	return std::string();
}

std::string BindWritable(const std::string& file)
{
	// A bind takes the flags of the mount it comes from: make it writable again.
	if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0
		|| mount("none", file.c_str(), nullptr, MS_BIND | MS_REMOUNT, nullptr) != 0)
		return Failed("cannot bind", file);
	return std::string();
}
