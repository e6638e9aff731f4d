/*
 * Checks an operation's inputs before it runs and reads the path names out of its messages. The
 * checks stop at the first condition that fails and return its code, so their order decides which
 * error the caller sees. A null message passes CheckPathField and yields no names; CheckAdd
 * refuses one beforehand, since adding needs files.
 */
#include "Requests.h"

#include "ArchiverAddon.h"

#include <algorithm>

status_t CheckPathField(const BMessage* message)
{
	if (message == nullptr)
		return RESULT_DONE;
	type_code type = 0;
	if (message->GetInfo("path", &type) != B_OK || type != B_STRING_TYPE)
		return RESULT_UNKNOWN_ERROR;
	return RESULT_DONE;
}

void AppendPaths(PipeMgr& arguments, const BMessage* message, PathEscape escape, bool lastFirst)
{
	std::vector<std::string> paths = PathStrings(message);
	// Paths a, a/b are then appended as a/b, a.
	if (lastFirst)
		std::reverse(paths.begin(), paths.end());
	for (const std::string& path : paths) {
		if (escape)
			arguments << escape(path.c_str());
		else
			arguments << path.c_str();
	}
}

std::vector<std::string> PathStrings(const BMessage* message)
{
	std::vector<std::string> paths;
	type_code type;
	int32 count = 0;
	if (message == nullptr || message->GetInfo("path", &type, &count) != B_OK)
		return paths;
	for (int32 i = 0; i < count; i++) {
		const char* path;
		// The text is copied, so the list stays valid after the message is gone.
		if (message->FindString("path", i, &path) == B_OK)
			paths.push_back(path);
	}
	return paths;
}

bool ArchiveExists(const Archiver& archiver)
{
	BEntry entry(&archiver.fArchiveRef, true);
	return entry.Exists();
}

status_t CheckExtract(const Archiver& archiver, const entry_ref* destination,
	const BMessage* request, const BMessenger* progress)
{
	if (progress != nullptr) {
		BEntry folder(destination, false);
		if (!folder.Exists() || !folder.IsDirectory())
			return RESULT_DEST_MISSING;
	}
	if (!ArchiveExists(archiver))
		return RESULT_ARCHIVE_MISSING;
	return CheckPathField(request);
}

status_t CheckAdd(const Archiver& archiver, bool creating, const BMessage* files)
{
	if (!creating && !ArchiveExists(archiver))
		return RESULT_ARCHIVE_MISSING;
	if (files == nullptr)
		return RESULT_UNKNOWN_ERROR;
	return CheckPathField(files);
}

status_t CheckDelete(const Archiver& archiver, const BMessage* request, char*& report)
{
	if (!ArchiveExists(archiver)) {
		report = nullptr;
		return RESULT_ARCHIVE_MISSING;
	}
	return CheckPathField(request);
}

status_t CreateByAdding(Archiver& archiver, BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	if (archive == nullptr || archive->InitCheck() != B_OK)
		return RESULT_ARCHIVE_MISSING;
	// Add receives no archive path as an argument, so it must be set here first.
	archiver.fArchivePath.SetTo(archive->Path(), nullptr, true);
	status_t result = archiver.Add(true, folder, files, added, progress, cancel);
	// After a failed Add, or when no file is there, fArchiveRef is not touched here.
	if (result == RESULT_DONE) {
		BEntry entry(archiver.fArchivePath.Path(), true);
		if (entry.Exists())
			entry.GetRef(&archiver.fArchiveRef);
	}
	return result;
}
