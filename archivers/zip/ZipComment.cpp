#include "ZipArchiver.h"
#include "ZipNames.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "HandedText.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WorkCopy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

namespace {

const char* const kCommentMarker = "@ (zip file comment below this line)";

// Where the archive comment starts in zipnote's listing: the last line that is the marker
// alone. zipnote writes each '@' of a comment as "\@", so no comment text can stand in for
// it; -1 when there is none.
int32 marker_line(const BString& listing)
{
	int32 markerLength = (int32)strlen(kCommentMarker);
	int32 found = -1;
	for (int32 at = listing.FindFirst(kCommentMarker); at >= 0;
			at = listing.FindFirst(kCommentMarker, at + 1)) {
		bool lineStart = at == 0 || listing.ByteAt(at - 1) == '\n';
		int32 end = at + markerLength;
		bool lineEnd = end == listing.Length() || listing.ByteAt(end) == '\n';
		if (lineStart && lineEnd)
			found = at;
	}
	return found;
}

// The comment as zipnote -w reads it back: a backslash there takes the next character
// literally and is dropped, and '@' would start a marker, so each '\' and '@' gets a backslash
// (as zipnote's own listing writes them); and it drops the last line end, so a comment that ends
// in one gets another.
BString comment_for_zipnote(const char* comment)
{
	BString escaped(comment);
	escaped.CharacterEscape("\\@", '\\');
	if (escaped.EndsWith("\n"))
		escaped << '\n';
	return escaped;
}

// Writes the listing to a file created anew at path: a stale file is removed first, and the
// creation fails rather than follow a link or open a file someone put there in between.
bool write_new_file(const BString& path, const BString& text)
{
	if (unlink(path.String()) != 0 && errno != ENOENT)
		return false;
	int fd = open(path.String(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
	if (fd < 0)
		return false;
	fchmod(fd, 0664);
	const char* data = text.String();
	size_t left = text.Length();
	bool written = true;
	while (left > 0) {
		ssize_t put = write(fd, data, left);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0) {
			written = false;
			break;
		}
		data += put;
		left -= put;
	}
	return close(fd) == 0 && written;
}

// Runs the argument list built in the archiver and reads all of standard output. A damaged or
// foreign archive leaves standard output empty and says so on standard error only.
status_t run_for_text(ZipArchiver& archiver, BString& text)
{
	ToolRun run;
	run.parser = [&](FILE* output) {
		archiver.ReadStream(output, text);
		return RESULT_DONE;
	};
	run.errors = ERRORS_READ_ERR_STREAM;
	return RunTool(archiver, run).result;
}

}	// namespace

status_t ZipArchiver::GetComment(char*& comment)
{
	comment = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	fPipeMgr.FlushArgs();
	// A split archive's comment is in its last volume.
	std::string listed;
	status_t volumes = ListedArchive(listed);
	if (volumes != RESULT_DONE)
		return volumes;
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-qq" << "-z" << UnzipArchiveOperand(listed.c_str());

	BString text;
	status_t result = run_for_text(*this, text);
	if (result == RESULT_DONE)
		comment = NewHandedText(text);
	return result;
}

status_t ZipArchiver::SetComment(char* comment, const char* tempFolder)
{
	if (!SupportsComment())
		return RESULT_NOT_SUPPORTED;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	status_t single = RefuseSplitSet();
	if (single != RESULT_DONE)
		return single;
	if (tempFolder == nullptr || fArchivePath.Leaf() == nullptr)
		return RESULT_ERRORS_FOUND;
	// zipnote writes the archive anew as zip does: on a copy that takes the archive's place.
	ArchiveChange change(*this, nullptr);
	if (change.Begin(single, ZipWorkCopyNames(), ArchiveChange::kExisting) != RESULT_DONE)
		return change.Result();
	BString tempPath(tempFolder);
	tempPath << "/" << fArchivePath.Leaf() << "_mvt_.txt";

	fPipeMgr.FlushArgs();
	fPipeMgr << fZipnotePath << fArchivePath.Path();
	BString listing;
	status_t listed = run_for_text(*this, listing);
	if (listed != RESULT_DONE)
		return change.Finish(listed);

	int32 marker = marker_line(listing);
	if (marker >= 0)
		listing.Truncate(marker);
	listing << kCommentMarker << "\n" << comment_for_zipnote(comment ? comment : "");
	// Without the file there is nothing safe to feed zipnote: an older file of that name may
	// belong to another archive.
	if (!write_new_file(tempPath, listing))
		return change.Finish(RESULT_ERRORS_FOUND);

	fPipeMgr.FlushArgs();
	fPipeMgr << fZipnotePath << "-w" << change.Path();
	fPipeMgr.SetStandardInput(listing.String());
	ToolRun write;
	write.runToEnd = true;
	write.errors = ERRORS_READ_ERR_STREAM;
	return change.Finish(RunTool(*this, write).result);
}
