// Extract, Test, Create, Add, Delete, and the recompression of the temporary tar.
#include "CompressedArchiver.h"

#include "ArchiveLock.h"
#include "ArchiverAddon.h"
#include "HandedText.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "ShellCommand.h"
#include "ToolRun.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Whether the tar step got as far as running tar on the temporary tar (so that it may have
// changed it); the checks before it and a tool that never started change nothing.
bool TarStepRan(status_t result)
{
	return result != -1 && result != RESULT_ARCHIVE_MISSING && result != RESULT_UNKNOWN_ERROR;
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
	// A temporary tar that a change left is read as it is; else the archive is read through
	// a pipe.
	if (!TempTarIsCurrent() && CanStream())
		return ExtractStreamed(destination, request, progress, cancel);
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
	BString doing;
	doing << "decompressing " << fArchivePath.Path() << " into " << file.Path();
	if (file.InitCheck() == B_OK
		&& CompressorSucceeded(RunInto(*this, DecompressArguments(fCompressorPath,
			ArchiveOperand().String()), file.Path()), doing)) {
		status_t committed = file.Commit();
		result = committed == B_OK ? RESULT_DONE
			: committed == B_NOT_ALLOWED ? RESULT_CANCELLED : RESULT_ERRORS_FOUND;
	}
	if (!file.Error().empty())
		ReadErrorText(*this, file.Error().c_str());
	if (result == RESULT_DONE && strcmp(output.String(), fTempTarPath) == 0)
		TempTarWritten(true);
	if (progress != nullptr)
		SendProgressMessage(progress);
	return result;
}

// What the compressors' tests say of data that decompressed whole: something after the stream
// (gzip's exit 2, bzip2's exit 0), or a check xz does not know and so did not verify (exit 2).
// These are warnings: the test passes and its report keeps them.
static bool OnlyTestWarnings(const BString& complaints)
{
	const char* const warnings[] = {"decompression OK, trailing garbage ignored",
		"trailing garbage after EOF ignored",
		"Unsupported type of integrity check; not verifying file integrity"};
	for (const char* line = complaints.String(); *line != '\0';) {
		const char* end = strchr(line, '\n');
		std::string one(line, end != nullptr ? end - line : strlen(line));
		bool warning = one.empty();
		for (const char* text : warnings)
			warning = warning || one.find(text) != std::string::npos;
		if (!warning)
			return false;
		line += one.size() + (end != nullptr ? 1 : 0);
	}
	return true;
}

status_t CompressedArchiver::Test(char*& report, BMessenger* progress, volatile bool*)
{
	if (!ArchiveExists(*this)) {
		report = nullptr;
		return RESULT_ARCHIVE_MISSING;
	}
	fPipeMgr.FlushArgs();
	fPipeMgr << fCompressorPath;
	if (fFormat.quietSwitch != nullptr)
		fPipeMgr << fFormat.quietSwitch;
	fPipeMgr << "-t" << ArchiveOperand();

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
		result = OnlyTestWarnings(complaints) ? RESULT_DONE : RESULT_ERRORS_FOUND;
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
	if (InitTarFilePath(archive->Leaf()).IsEmpty() || !KeepTempTarOffArchive(fCompressedPath))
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
	// A request the tar step would refuse decompresses nothing.
	status_t checked = CheckAdd(*this, creating, files);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();
	if (!creating && ArchiveExists(*this) && EnsureTempTar() != RESULT_DONE)
		return RESULT_ERRORS_FOUND;
	status_t result = OnTempTar([&]() {
		return TarArchiver::Add(creating, folder, files, added, progress, cancel);
	});
	return FinishChange(result, cancel);
}

status_t CompressedArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	if (!fIsTar)
		return RESULT_NOT_SUPPORTED;
	status_t checked = CheckDelete(*this, request, report);
	if (checked != RESULT_DONE)
		return checked;
	ArchiveLock lock(*this, cancel);
	if (lock.Result() != RESULT_DONE)
		return lock.Result();
	if (ArchiveExists(*this) && EnsureTempTar() != RESULT_DONE)
		return RESULT_ERRORS_FOUND;
	status_t result = OnTempTar([&]() {
		return TarArchiver::Delete(report, request, progress, cancel);
	});
	return FinishChange(result, cancel);
}

status_t CompressedArchiver::FinishChange(status_t tarResult, volatile bool* cancel)
{
	// Checks that failed before tar ran, or a tool that never started, changed nothing.
	if (!TarStepRan(tarResult))
		return tarResult;
	status_t result = tarResult;
	if (result == RESULT_DONE && !MayCommit(cancel))
		result = RESULT_CANCELLED;
	if (result == RESULT_DONE)
		result = CompressFromTemp(cancel);
	if (result == RESULT_DONE) {
		TempTarWritten(true);
		fArchiveStamp = FileStamp::Of(fArchivePath.Path(), true);
		return result;
	}
	// The archive stays as it was (a failed or stopped tar step, a cancel, a failed
	// recompression), and so must its decompressed form: tar may have changed it part-way.
	if (BEntry(fArchivePath.Path(), true).Exists())
		TempTarWritten(DecompressToTemp());
	else
		TempTarWritten(false);
	return result;
}

status_t CompressedArchiver::CompressFromTemp()
{
	return CompressFromTemp(nullptr);
}

status_t CompressedArchiver::CompressFromTemp(volatile bool* cancel)
{
	BString fallback = FallbackFolder();
	ReplacementFile file(fArchivePath.Path(), true, fallback.String());
	if (file.InitCheck() != B_OK) {
		ReadErrorText(*this, file.Error().c_str());
		return RESULT_ERRORS_FOUND;
	}
	BString doing;
	doing << "compressing " << fTempTarPath << " into " << file.Path();
	if (!CompressorSucceeded(RunInto(*this, CompressArguments(fCompressorPath,
			CompressionLevel(), fTempTarPath, fFormat.compressSwitch), file.Path()), doing))
		return RESULT_ERRORS_FOUND;
	// Even an empty tar compresses to a header: an empty result is no archive.
	off_t size = 0;
	if (BEntry(file.Path()).GetSize(&size) != B_OK || size == 0)
		return RESULT_ERRORS_FOUND;
	status_t committed = file.Commit(cancel);
	if (committed == B_NOT_ALLOWED)
		return RESULT_CANCELLED;
	if (committed != B_OK) {
		ReadErrorText(*this, file.Error().c_str());
		return RESULT_ERRORS_FOUND;
	}
	return RESULT_DONE;
}

BString CompressedArchiver::FallbackFolder() const
{
	BString folder(TempDirectoryPath());
	int32 slash = folder.FindLast('/');
	return slash > 0 ? folder.Truncate(slash) : BString("/tmp");
}
