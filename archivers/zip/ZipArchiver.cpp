/*
 * Finds the command-line tools the zip add-on runs and records the outcome in fError and the path
 * buffers, where an empty path means that tool's feature is off.
 */
#include "ZipArchiver.h"

#include "ArchiverAddon.h"
#include "Requests.h"
#include "FileSystem.h"

#include <string.h>

ZipArchiver::ZipArchiver()
{
	// Emptied before any search, because the early return below leaves the zipnote and 7za paths
	// unsearched while SupportsComment and SupportsPassword still read them.
	fUnzipPath[0] = fZipPath[0] = fZipnotePath[0] = f7zaPath[0] = '\0';
	for (const char* type : {"application/zip", "application/x-zip",
			"application/x-zip-compressed"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("zip");
	SetArchiveExtension(".zip");

	fError = RESULT_DONE;
	if (!IsBinaryFound(fUnzipPath, "unzip") || !IsBinaryFound(fZipPath, "zip")) {
		fError = RESULT_BINARY_MISSING;
		return;
	}
	if (!IsBinaryFound(fZipnotePath, "zipnote")) {
		// Only comments are lost here, so construction goes on to look for 7za.
		fError = RESULT_OPTIONAL_BINARY_MISSING;
		fZipnotePath[0] = '\0';
	}
	// Encrypted members are read through 7za; without it they stay unreadable, nothing else.
	if (!IsBinaryFound(f7zaPath, "7za"))
		f7zaPath[0] = '\0';
}

ZipArchiver::~ZipArchiver()
{
	DropJoinedCopy();
}

bool ZipArchiver::SupportsComment() const
{
	return fZipnotePath[0] != '\0';
}

bool ZipArchiver::SupportsFolderEntity() const
{
	return false;
}

status_t ZipArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}
