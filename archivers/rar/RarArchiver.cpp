#include "RarArchiver.h"

#include "AddonExport.h"
#include "ArchiverCodes.h"
#include "MimeStamp.h"
#include "Requests.h"

#include <string.h>

DEFINE_ARCHIVER_FACTORY(RarArchiver)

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

void RarArchiver::SetMimeType()
{
	StampMimeType(*this);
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
