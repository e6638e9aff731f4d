// Extract, Test, Create, Add, Delete, and the recompression of the temporary tar.
//
// A change goes through ArchiveChange on the compressed archive: under its lock the archive is
// decompressed into the temporary tar (unless that is its decompressed form already), the tar
// step changes the temporary tar in place, and the recompression is the commit: a new file
// beside the archive (ReplacementFile) that takes the archive's place once complete. A change
// that fails or is cancelled leaves the archive as it was; its undo decompresses the
// temporary tar, which tar may have changed part-way, from it again. A change that no Open of
// the archive came before finds the temporary tar's path itself, and refuses what Open would
// have shown to hold no tar: one compressed file (RESULT_NOT_SUPPORTED), or data under a tar's
// name that tar does not read (RESULT_ERRORS_FOUND).
#include "CompressedArchiver.h"

#include "ArchiveChange.h"
#include "ArchiverAddon.h"
#include "HandedText.h"
#include "ReplacementFile.h"
#include "Requests.h"
#include "ShellCommand.h"
#include "TarBlocks.h"
#include "ToolRun.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

template<typename Step>
status_t CompressedArchiver::OnTempTar(Step step)
{
	BPath archive(fArchivePath);
	fArchivePath.SetTo(fTempTarPath);
	status_t result = step();
	fArchivePath = archive;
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

	ToolRun run;
	run.errors = ERRORS_AS_TEXT;
	ToolOutcome ran = RunTool(*this, run);
	if (ran.result == -1) {
		report = nullptr;
		return -1;
	}
	// The text decides: a warning lets the test pass (see kCompressedTestWarnings).
	status_t result = ran.result;
	if (!ran.errors.IsEmpty()) {
		if (result == RESULT_DONE && !ComplaintsOf(kCompressedTestWarnings, ran.errors).IsEmpty())
			result = RESULT_ERRORS_FOUND;
		report = NewHandedText(ran.errors);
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
	fArchivePath.SetTo(archive->Path());
	if (!FindTempTarPath())
		return RESULT_ERRORS_FOUND;
	// A new archive starts from an empty tar, never from what an earlier Open left there.
	unlink(fTempTarPath);
	TempTarWritten(true);
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

status_t CompressedArchiver::Add(bool creating, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	if (!fIsTar && FormsAreOfArchive())
		return RESULT_NOT_SUPPORTED;
	ArchiveChange change(*this, cancel, added);
	// A request the tar step would refuse decompresses nothing; a new archive starts from the
	// empty temporary tar Create left.
	return Change(change, CheckAdd(*this, creating, files), creating, cancel, [&]() {
		return AddInPlace(folder, files, change.Reported(), progress, cancel);
	});
}

status_t CompressedArchiver::Delete(char*& report, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	if (!fIsTar && FormsAreOfArchive())
		return RESULT_NOT_SUPPORTED;
	ArchiveChange change(*this, cancel);
	return Change(change, CheckDelete(*this, request, report), false, cancel, [&]() {
		status_t result = RunDelete(fArchivePath.Path(), request, true, report, progress,
			cancel);
		if (result == -1)
			report = nullptr;
		return result;
	});
}

template<typename Step>
status_t CompressedArchiver::Change(ArchiveChange& change, status_t checked, bool creating,
	volatile bool* cancel, Step step)
{
	// The temporary tar is changed in place, and put back by decompressing the archive again.
	bool stepRan = false;
	auto undo = [&](status_t result) {
		// The archive stays as it was (a failed or stopped tar step, a cancel, a failed
		// recompression), and so must its decompressed form: tar may have changed it
		// part-way. A tar that never started changed nothing.
		if (stepRan && result != -1)
			TempTarWritten(BEntry(fArchivePath.Path(), true).Exists() && DecompressToTemp());
		return result;
	};
	if (change.BeginInPlace(checked, undo) != RESULT_DONE)
		return change.Result();
	if (!creating) {
		status_t made = TempTarForChange();
		if (made != RESULT_DONE)
			return change.Finish(made);
	}
	stepRan = true;
	status_t result = change.FinishWriting(OnTempTar(step), [&]() {
		return Recompress(cancel);
	});
	if (result == RESULT_DONE) {
		TempTarWritten(true);
		fArchiveStamp = FileStamp::Of(fArchivePath.Path(), true);
	}
	return result;
}

status_t CompressedArchiver::TempTarForChange()
{
	// Neither an Open nor a change of this archive came before: nothing has shown yet that it
	// holds a tar.
	bool unlisted = !FormsAreOfArchive();
	if (unlisted && !FindTempTarPath())
		return RESULT_ERRORS_FOUND;
	if (TempTarIsCurrent())
		return fIsTar ? RESULT_DONE : RESULT_NOT_SUPPORTED;
	bool decompressed = DecompressToTemp();
	// As at Open: a name that does not say tar leaves it to the data. Sniffing writes the
	// file's type, so the temporary tar's stamp is taken after it.
	if (decompressed)
		fIsTar = DecompressedIsTar();
	TempTarWritten(decompressed);
	if (!decompressed)
		return RESULT_ERRORS_FOUND;
	if (!fIsTar)
		return RESULT_NOT_SUPPORTED;
	// tar's listing says that a file shorter than one block is no tar, where tar -r takes it
	// for an empty archive and appends behind what it holds. A longer one tar -r refuses.
	if (unlisted && fTempTarStamp.Size() < kTarBlockBytes)
		return NoTarArchive(*this, fArchivePath.Path());
	return RESULT_DONE;
}

status_t CompressedArchiver::Recompress(volatile bool* cancel)
{
	if (!MayCommit(cancel))
		return RESULT_CANCELLED;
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
