#include "WorkCopy.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "ReplacementFile.h"
#include "ToolRun.h"

#include <ScratchFiles.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A leaf longer than this leaves no room for the folder's stem and random characters.
const size_t kLongestLeaf = 200;

std::string without_line_end(std::string text)
{
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

enum KernelCopy { COPIED, NOT_IN_KERNEL, FAILED };

// Copies in the kernel, the data never passing through this process. NOT_IN_KERNEL where the
// kernel cannot copy between these files (another file system, an older kernel, a sandbox that
// refuses the call) or stopped short of size, which the by-hand copy then finds out for itself.
KernelCopy copy_in_kernel(int in, int out, off_t size)
{
	off_t copied = 0;
	for (;;) {
		size_t chunk = size > copied ? (size_t)(size - copied) : (size_t)1 << 20;
		ssize_t got = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
		if (got > 0)
			copied += got;
		else if (got == 0)
			return copied >= size ? COPIED : NOT_IN_KERNEL;
		else if (errno == EINTR)
			continue;
		else if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
				|| errno == EOPNOTSUPP || errno == EBADF || errno == EPERM))
			return NOT_IN_KERNEL;
		else
			return FAILED;
	}
}

// The archive's data into a new private file (mode 0600) at copy. Where the file system can,
// the copy shares the archive's blocks (a clone writes nothing, however large the archive);
// else the kernel copies, and where it cannot, the data is read and written here.
bool copy_archive(const std::string& archive, const std::string& copy)
{
	int in = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0)
		return false;
	int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
	struct stat info;
	KernelCopy done = FAILED;
	if (out >= 0 && fstat(in, &info) == 0)
		done = ioctl(out, FICLONE, in) == 0 ? COPIED : copy_in_kernel(in, out, info.st_size);
	int error = errno;
	close(in);
	if (out >= 0 && close(out) != 0 && done == COPIED) {
		error = errno;
		done = FAILED;
	}
	if (done == NOT_IN_KERNEL)
		return CopyFileData(archive, copy, O_TRUNC);
	errno = error;
	return done == COPIED;
}

}	// namespace

WorkCopyNames WorkCopyNames::Fixed(const char* tool, const char* leaf)
{
	WorkCopyNames names;
	names.tool = tool;
	names.leaf = leaf;
	return names;
}

WorkCopyNames WorkCopyNames::AfterArchive(const char* tool, const char* longLeaf)
{
	WorkCopyNames names = Fixed(tool, longLeaf);
	names.afterArchive = true;
	return names;
}

WorkCopy::WorkCopy(const char* archive, const WorkCopyNames& names, const char* fallbackFolder)
	: fTarget(ResolvedPath(archive != nullptr ? archive : "")),
	  fTool(names.tool),
	  fFallback(fallbackFolder != nullptr ? fallbackFolder : "")
{
	if (fTarget.empty()) {
		fProblem = "no archive is named";
		return;
	}
	std::string leaf = names.leaf;
	std::string stem = "." + fTool + "-work-";
	if (names.afterArchive) {
		std::string own = LeafOf(fTarget);
		if (!own.empty() && own.size() <= kLongestLeaf)
			leaf = own;
		stem = "." + leaf + "." + fTool + "-";
	}
	struct stat info;
	bool exists = stat(fTarget.c_str(), &info) == 0;
	// A folder, a device or a pipe is no archive to copy (reading a pipe could wait forever).
	if (exists && !S_ISREG(info.st_mode)) {
		fProblem = "the archive is not a plain file";
		return;
	}
	if (!MakeFolder(FolderOf(fTarget), stem))
		return;
	fCopy = fFolder + "/" + leaf;
	if (exists && !copy_archive(fTarget, fCopy)) {
		fProblem = std::string("cannot copy the archive: ") + strerror(errno);
		return;
	}
	fReady = true;
}

WorkCopy::~WorkCopy()
{
	if (fFolder.empty())
		return;
	RemoveTree(fFolder);
	ForgetScratchFile(fFolder);
}

bool WorkCopy::MakeFolder(const std::string& parent, const std::string& stem)
{
	// A host killed while its tool works leaves the folder (a whole copy of the archive) behind:
	// noted from before it exists, it is removed by the next host to start.
	auto make = [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; };
	fFolder = MakeScratchEntry(parent + "/" + stem, 6, make);
	int error = errno;
	if (fFolder.empty() && !fFallback.empty() && IsRefusal(error))
		fFolder = MakeScratchEntry(fFallback + "/" + stem, 6, make);
	if (fFolder.empty()) {
		fProblem = std::string("cannot make a work folder beside the archive: ")
			+ strerror(error);
		return false;
	}
	return true;
}

bool WorkCopy::CopyExists() const
{
	struct stat info;
	return fReady && stat(fCopy.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WorkCopy::RequireArchive()
{
	if (CopyExists())
		return true;
	if (fReady)
		fProblem = "the archive is missing";
	return false;
}

status_t WorkCopy::Commit(volatile bool* cancel)
{
	if (!MayCommit(cancel))
		return B_NOT_ALLOWED;
	if (!CopyExists()) {
		fProblem = "the tool wrote no archive";
		return B_ERROR;
	}
	ReplacementFile replacement(fTarget.c_str(), true,
		fFallback.empty() ? nullptr : fFallback.c_str());
	if (replacement.InitCheck() != B_OK) {
		fProblem = without_line_end(replacement.Error());
		return B_ERROR;
	}
	// The work folder lies beside the archive, so the copy moves there; else it is copied.
	if (rename(fCopy.c_str(), replacement.Path()) != 0
		&& !CopyFileData(fCopy, replacement.Path(), O_TRUNC)) {
		fProblem = std::string("cannot write the new archive: ") + strerror(errno);
		return B_ERROR;
	}
	status_t committed = replacement.Commit(cancel);
	if (committed == B_ERROR)
		fProblem = without_line_end(replacement.Error());
	return committed;
}

status_t WorkCopy::CommitFor(Archiver& archiver, volatile bool* cancel)
{
	status_t committed = Commit(cancel);
	if (committed == B_OK)
		return RESULT_DONE;
	if (committed == B_NOT_ALLOWED)
		return RESULT_CANCELLED;
	return Failure(archiver);
}

status_t WorkCopy::Finish(Archiver& archiver, status_t runResult, volatile bool* cancel)
{
	archiver.ReplaceInErrorText(fCopy.c_str(), fTarget.c_str());
	return runResult == RESULT_DONE ? CommitFor(archiver, cancel) : runResult;
}

status_t WorkCopy::Failure(Archiver& archiver) const
{
	ReadErrorText(archiver, BString(fTool.c_str()) << ": " << fProblem.c_str() << "\n");
	return RESULT_ERRORS_FOUND;
}
