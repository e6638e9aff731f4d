#include "RarArchiver.h"

#include "ArchiverAddon.h"
#include "Requests.h"

#include <string.h>

RarArchiver::RarArchiver()
{
	fRarPath[0] = fUnrarPath[0] = '\0';
	fPasswordRequired = false;
	for (const char* type : {"application/x-rar", "application/x-rar-compressed",
			"application/rar"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("rar");
	SetArchiveExtension(".rar");

	fError = RESULT_DONE;
	if (!IsBinaryFound(fRarPath, "rar") || !IsBinaryFound(fUnrarPath, "unrar"))
		fError = RESULT_BINARY_MISSING;
}

RarArchiver::~RarArchiver()
{
}

BList RarArchiver::HiddenColumns(BList* columns) const
{
	// The host's columns: name, size, packed, ratio, path, date, method, crc. Today's unrar
	// has no method column; its technical listing ("vt") tells it, at three times the output
	// and twice the time. Where the older listing filled it, it stays.
	const int32 kMethodColumn = 6;
	BList hidden;
	for (int32 i = 0; i < fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i));
		if (entry->fMethodStr != nullptr && entry->fMethodStr[0] != '\0')
			return hidden;
	}
	if (columns != nullptr && columns->CountItems() > kMethodColumn)
		hidden.AddItem(columns->ItemAt(kMethodColumn));
	return hidden;
}

bool RarArchiver::SupportsComment() const
{
	return true;
}

bool RarArchiver::CanPartiallyOpen() const
{
	return false;
}

bool RarArchiver::CanDeleteFiles() const
{
	return false;
}

bool RarArchiver::SupportsPassword() const
{
	return true;
}

bool RarArchiver::NeedsTempDirectory() const
{
	return true;
}

void RarArchiver::AppendPassword(bool noneSwitch)
{
	BString password = Password();
	if (password.IsEmpty()) {
		if (noneSwitch)
			fPipeMgr << "-p-";
		return;
	}
	// "-p" alone makes the tools read the password from standard input; rar asks twice when
	// it encrypts.
	fPipeMgr << "-p";
	BString input;
	input << password << "\n" << password << "\n";
	fPipeMgr.SetStandardInput(input.String());
}

status_t RarArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	// Add makes the archive under a name rar keeps as it is and moves it to the path asked
	// for, with or without an extension (rar would write NAME.rar for a NAME without one).
	// A volume set of its own, when asked for ("volume size" in files): Add puts it beside the
	// name asked for as NAME.part1.rar ... and points fArchivePath at its first volume.
	fVolumeSet = false;
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

status_t RarArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	(void)report;
	(void)request;
	(void)progress;
	(void)cancel;
	return RESULT_NOT_SUPPORTED;
}
