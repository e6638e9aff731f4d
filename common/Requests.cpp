#include "Requests.h"

#include "ArchiverCodes.h"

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
	if (message == nullptr)
		return;
	type_code type;
	int32 count = 0;
	if (message->GetInfo("path", &type, &count) != B_OK)
		return;
	for (int32 step = 0; step < count; step++) {
		int32 index = lastFirst ? count - 1 - step : step;
		const char* path;
		if (message->FindString("path", index, &path) != B_OK)
			continue;
		if (escape)
			arguments << escape(path);
		else
			arguments << path;
	}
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
	archiver.fArchivePath.SetTo(archive->Path(), nullptr, true);
	status_t result = archiver.Add(true, folder, files, added, progress, cancel);
	if (result == RESULT_DONE) {
		BEntry entry(archiver.fArchivePath.Path(), true);
		if (entry.Exists())
			entry.GetRef(&archiver.fArchiveRef);
	}
	return result;
}
