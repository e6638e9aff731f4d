// Extract, Test, Create, Add, Delete, and the recompression of the temporary tar.
#include "CompressedArchiver.h"

#include "ArchiverCodes.h"
#include "HandedText.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "ShellCommand.h"
#include "ToolRun.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the tar step got as far as running tar on the temporary tar (so that it may have
// changed it); the checks before it and a tool that never started change nothing.
bool IsSameFile(const char* one, const char* other)
{
	struct stat oneInfo, otherInfo;
	return stat(one, &oneInfo) == 0 && stat(other, &otherInfo) == 0
		&& oneInfo.st_dev == otherInfo.st_dev && oneInfo.st_ino == otherInfo.st_ino;
}

bool TarStepRan(status_t result)
{
	return result != -1 && result != RESULT_ARCHIVE_MISSING && result != RESULT_UNKNOWN_ERROR
		&& result != RESULT_CANCELLED;
}

}	// namespace

template<typename Step>
status_t CompressedArchiver::OnTempTar(Step step)
{
	fArchivePath.SetTo(fTempTarPath);
	status_t result = step();
	fArchivePath.SetTo(fCompressedPath);
	return result;
}

status_t CompressedArchiver::Extract(entry_ref* destination, BMessage* request,
	BMessenger* progress, volatile bool* cancel)
{
	if (!fIsTar)
		return ExtractSingleFile(destination, progress);
	// Damaged data still gives up the members before the damage, but not as a success.
	bool complete = !ArchiveExists(*this) || EnsureTempTar() == RESULT_DONE;
	status_t result = OnTempTar([&]() {
		return TarArchiver::Extract(destination, request, progress, cancel);
	});
	return result == RESULT_DONE && !complete ? RESULT_ERRORS_FOUND : result;
}

status_t CompressedArchiver::ExtractSingleFile(entry_ref* destination, BMessenger* progress)
{
	BPath folder(destination);
	// The host's own extraction for viewing: Open left the member there already.
	if (folder.Path() != nullptr && strcmp(folder.Path(), TempDirectoryPath()) == 0
		&& fTempTarCurrent && FileStamp::Of(fTempTarPath) == fTempTarStamp)
		return RESULT_DONE;

	status_t checked = CheckExtract(*this, destination, nullptr, progress);
	if (checked != RESULT_DONE)
		return checked;
	BString output(folder.Path());
	output << "/" << OutputFileName(fArchiveRef.name);
	// A name without a known suffix stays as it is: extracted into its own folder, the member
	// would replace the archive it comes from.
	if (IsSameFile(output.String(), fArchivePath.Path()))
		return RESULT_ERRORS_FOUND;

	// A file already at the output keeps its content unless the decompression succeeds.
	ReplacementFile file(output.String(), false);
	status_t result = RESULT_ERRORS_FOUND;
	if (file.InitCheck() == B_OK
		&& RunShellInto(fPipeMgr, DecompressCommand(fCompressorPath, fArchivePath.Path()),
			file.Path()) == B_OK
		&& file.Commit() == B_OK)
		result = RESULT_DONE;
	if (result == RESULT_DONE && strcmp(output.String(), fTempTarPath) == 0)
		TempTarWritten(true);
	if (progress != nullptr)
		SendProgressMessage(progress);
	return result;
}

status_t CompressedArchiver::Test(char*& report, BMessenger* progress, volatile bool*)
{
	if (!ArchiveExists(*this)) {
		report = nullptr;
		return RESULT_ARCHIVE_MISSING;
	}
	fPipeMgr.FlushArgs();
	fPipeMgr << fCompressorPath << "-t" << fArchivePath.Path();

	BString complaints;
	ToolRun run;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &complaints;
	if (RunTool(*this, run) == -1) {
		report = nullptr;
		return -1;
	}
	status_t result = RESULT_DONE;
	if (!complaints.IsEmpty()) {
		result = RESULT_ERRORS_FOUND;
		report = NewHandedText(complaints);
	}
	if (progress != nullptr)
		SendProgressMessage(progress);
	return result;
}

status_t CompressedArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	if (archive == nullptr || archive->InitCheck() != B_OK)
		return RESULT_ARCHIVE_MISSING;
	fIsTar = true;
	CopyPath(fCompressedPath, archive->Path());
	if (InitTarFilePath(archive->Leaf()).IsEmpty())
		return RESULT_ERRORS_FOUND;
	// A new archive starts from an empty tar, never from what an earlier Open left there.
	unlink(fTempTarPath);
	TempTarWritten(true);
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

status_t CompressedArchiver::Add(bool creating, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	if (!fIsTar)
		return RESULT_NOT_SUPPORTED;
	if (!creating && ArchiveExists(*this) && EnsureTempTar() != RESULT_DONE)
		return RESULT_ERRORS_FOUND;
	status_t result = OnTempTar([&]() {
		return TarArchiver::Add(creating, folder, files, added, progress, cancel);
	});
	return FinishChange(result);
}

status_t CompressedArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	if (!fIsTar)
		return RESULT_NOT_SUPPORTED;
	if (ArchiveExists(*this) && EnsureTempTar() != RESULT_DONE)
		return RESULT_ERRORS_FOUND;
	status_t result = OnTempTar([&]() {
		return TarArchiver::Delete(report, request, progress, cancel);
	});
	return FinishChange(result);
}

status_t CompressedArchiver::FinishChange(status_t tarResult)
{
	if (tarResult == RESULT_CANCELLED) {
		// tar was stopped part-way: the archive stays as it was, and so must its
		// decompressed form.
		TempTarWritten(DecompressToTemp());
		return tarResult;
	}
	if (!TarStepRan(tarResult))
		return tarResult;
	if (CompressFromTemp() != RESULT_DONE) {
		// The change is not in the archive; neither may it stay in the temporary tar.
		if (BEntry(fArchivePath.Path(), true).Exists())
			TempTarWritten(DecompressToTemp());
		else
			TempTarWritten(false);
		return RESULT_ERRORS_FOUND;
	}
	TempTarWritten(true);
	return tarResult;
}

status_t CompressedArchiver::CompressFromTemp()
{
	ReplacementFile file(fArchivePath.Path(), true);
	if (file.InitCheck() != B_OK)
		return RESULT_ERRORS_FOUND;
	if (RunShellInto(fPipeMgr, CompressCommand(fCompressorPath, CompressionLevel(),
			fTempTarPath), file.Path()) != B_OK)
		return RESULT_ERRORS_FOUND;
	// Even an empty tar compresses to a header: an empty result is no archive.
	off_t size = 0;
	if (BEntry(file.Path()).GetSize(&size) != B_OK || size == 0)
		return RESULT_ERRORS_FOUND;
	return file.Commit() == B_OK ? RESULT_DONE : RESULT_ERRORS_FOUND;
}
