#include "RarArchiver.h"
#include "RarOutcome.h"
#include "RarWorkCopy.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "HandedText.h"
#include "Requests.h"
#include "ToolRun.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The comment file of an archive: its leaf name followed by "_mvt_.txt", in folder.
BString comment_path(const char* folder, const BPath& archive)
{
	BString path(folder);
	path << "/" << archive.Leaf() << "_mvt_.txt";
	return path;
}

// A file of that name left by an earlier run, or planted there, is never read or written
// through: it goes first, and the new one is created exclusively, never through a link.
bool remove_stale(const BString& path)
{
	return unlink(path.String()) == 0 || errno == ENOENT;
}

bool write_comment_file(const BString& path, const char* comment)
{
	if (!remove_stale(path))
		return false;
	int fd = open(path.String(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	bool written = WriteAll(fd, comment != nullptr ? comment : "",
		comment != nullptr ? strlen(comment) : 0);
	return close(fd) == 0 && written;
}

// The comment file's bytes; false when it is there but cannot be read.
bool read_comment_file(const BString& path, BString& text, bool& present)
{
	present = false;
	int fd = open(path.String(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return errno == ENOENT;
	present = true;
	char buffer[8192];
	ssize_t got;
	while ((got = read(fd, buffer, sizeof(buffer))) != 0) {
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0) {
			close(fd);
			return false;
		}
		text.Append(buffer, (int32)got);
	}
	close(fd);
	return true;
}

// Runs rar to its end and judges it by its complaints and exit status.
status_t run_rar(RarArchiver& archiver)
{
	RarRun run;
	status_t result = run.Run(archiver, [](FILE*) { return (status_t)RESULT_DONE; }, true);
	return run.Judge(archiver, result);
}

}	// namespace

status_t RarArchiver::GetComment(char*& comment)
{
	comment = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	BString path = comment_path(TempDirectoryPath(), fArchivePath);
	// rar writes no file for an archive without a comment: an older one must not stand in.
	if (!remove_stale(path))
		return RESULT_ERRORS_FOUND;

	fPipeMgr.FlushArgs();
	fPipeMgr << fRarPath << "cw" << "-y";
	// Encrypted headers hide the comment too.
	AppendPassword(false);
	// A set keeps its comment in its first volume.
	fPipeMgr << ToolArchive().c_str() << path;
	status_t result = run_rar(*this);
	if (result != RESULT_DONE)
		return result;
	BString text;
	bool present;
	if (!read_comment_file(path, text, present))
		return RESULT_ERRORS_FOUND;
	comment = NewHandedText(text);
	return RESULT_DONE;
}

status_t RarArchiver::SetComment(char* comment, const char* tempFolder)
{
	status_t checked = ArchiveExists(*this) ? RefuseVolumeSet() : RESULT_ARCHIVE_MISSING;
	ArchiveChange change(*this, nullptr);
	if (change.Begin(checked, RarWorkCopyNames(), ArchiveChange::kExisting, nullptr,
			TempDirectoryPath()) != RESULT_DONE)
		return change.Result();
	BString path = comment_path(tempFolder != nullptr ? tempFolder : TempDirectoryPath(),
		fArchivePath);
	if (!write_comment_file(path, comment))
		return change.Finish(RESULT_ERRORS_FOUND);

	BString commentSwitch("-z");
	commentSwitch << path;
	fPipeMgr.FlushArgs();
	fPipeMgr << fRarPath << "c" << commentSwitch << "-y";
	AppendPassword(false);
	fPipeMgr << RarWorkFolderSwitch(change.Work()).c_str() << change.Path();
	return change.Finish(run_rar(*this));
}
