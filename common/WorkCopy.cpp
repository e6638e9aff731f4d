#include "WorkCopy.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "ReplacementFile.h"
#include "ToolRun.h"

#include <ScratchFiles.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// A leaf longer than this leaves no room for the folder's stem and random characters.
const size_t kLongestLeaf = 200;

std::string without_line_end(std::string text)
{
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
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
	if (exists && !CopyFileData(fTarget, fCopy, O_CREAT | O_EXCL)) {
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
	fFolder = MakePrivateFolder(parent, stem);
	int error = errno;
	if (fFolder.empty() && !fFallback.empty() && IsRefusal(error))
		fFolder = MakePrivateFolder(fFallback, stem);
	if (fFolder.empty()) {
		fProblem = std::string("cannot make a work folder beside the archive: ")
			+ strerror(error);
		return false;
	}
	// A host killed while its tool works leaves the folder (a whole copy of the archive) behind:
	// noted, it is removed by the next host to start.
	NoteScratchFile(fFolder);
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
