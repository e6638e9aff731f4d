/*
 * Sets up the 7za add-on, answers what it can do, and holds the steps its operations share around
 * a run. ToolArchive picks the file to read before 7za starts, RefuseVolumeSet stops a change
 * before it begins, and JudgeVolumes looks at the result afterwards. These three look up the
 * volumes from fArchivePath on each call and explain a failure through the error text.
 */
#include "z7Archiver.h"
#include "z7Volumes.h"

#include "ArchiverAddon.h"
#include "Requests.h"
#include "SevenZipRun.h"

#include <string.h>

z7Archiver::z7Archiver()
{
	f7zaPath[0] = '\0';
	for (const char* type : {"application/x-7z-compressed", "application/x-7zip-compressed",
			"application/x-7zip", "application/7zip"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("7zip");
	SetArchiveExtension(".7z");

	fError = RESULT_DONE;
	if (!IsBinaryFound(f7zaPath, "7za"))
		fError = RESULT_BINARY_MISSING;
}

z7Archiver::~z7Archiver()
{
}

bool z7Archiver::SupportsFolderEntity() const
{
	return true;
}

bool z7Archiver::CanReplaceFiles() const
{
	return true;
}

bool z7Archiver::CanPartiallyOpen() const
{
	return false;
}

bool z7Archiver::SupportsPassword() const
{
	return true;
}

bool z7Archiver::CanDeleteFiles() const
{
	// With no archive path set the answer is true, and FindVolumes is not handed a null path.
	return fArchivePath.Path() == nullptr || !FindVolumes(fArchivePath.Path()).isVolume;
}

bool z7Archiver::CanAddFiles() const
{
	return CanDeleteFiles();
}

// A volume set made is known by its first volume from then on (z7Modify.cpp).
status_t z7Archiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

status_t z7Archiver::RunSevenZip(const ToolRun::Parser& parser, bool runToEnd, int prompts,
	const BString* moreErrors)
{
	// Without the leading :: the name would find this member, which hides the free function of the
	// same name.
	return ::RunSevenZip(*this, parser, runToEnd, prompts, moreErrors);
}

void z7Archiver::AppendErrorText(char*& report) const
{
	AppendSevenZipErrors(*this, report);
}

status_t z7Archiver::ToolArchive(std::string& path)
{
	path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	VolumeSet set = FindVolumes(path);
	if (!set.isVolume)
		return RESULT_DONE;
	if (!set.missing.empty()) {
		ClearErrorText();
		ReadErrorText(*this, BString("7za: the volume ") << set.missing.c_str()
			<< " is missing\n");
		return RESULT_ARCHIVE_MISSING;
	}
	path = set.first;
	return RESULT_DONE;
}

status_t z7Archiver::JudgeVolumes(status_t result)
{
	// A run that succeeded or was cancelled keeps its result, so only a failure can turn into
	// RESULT_ARCHIVE_MISSING.
	if (result == RESULT_DONE || result == RESULT_CANCELLED || fArchivePath.Path() == nullptr)
		return result;
	VolumeSet set = FindVolumes(fArchivePath.Path());
	// The finished run's complaints are weighed here, so the error text must not be cleared
	// between the run and this call.
	if (!EndsShort(set, ErrorText()))
		return result;
	ReadErrorText(*this, BString("7za: the volume ") << set.Next().c_str()
		<< " is missing: the set ends short after " << LeafFromPath(set.present.back().c_str())
		<< "\n");
	return RESULT_ARCHIVE_MISSING;
}

status_t z7Archiver::RefuseVolumeSet()
{
	if (CanAddFiles())
		return RESULT_DONE;
	ClearErrorText();
	ReadErrorText(*this, BString("7za: ") << fArchivePath.Path()
		<< " is a volume of a set, and 7za changes no volume set\n");
	return RESULT_NOT_SUPPORTED;
}
