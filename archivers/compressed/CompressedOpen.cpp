// Open: the temporary tar, the choice of mode, and the single-file listing.
#include "CompressedArchiver.h"

#include "ArchiverAddon.h"
#include "ListingLines.h"
#include "ShellCommand.h"
#include "ToolProfile.h"
#include "ToolRun.h"

#include <Mime.h>
#include <NodeInfo.h>

#include <inttypes.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>


namespace {

// The last ".tar", in any case, ends the path.
bool EndsWithTar(const char* path)
{
	size_t length = strlen(path);
	return length >= 4 && strcasecmp(path + length - 4, ".tar") == 0;
}

bool IsTarType(const char* path)
{
	update_mime_info(path, false, true, B_UPDATE_MIME_INFO_NO_FORCE);
	BNode node(path);
	BNodeInfo info(&node);
	char type[256];
	if (node.InitCheck() != B_OK || info.GetType(type) != B_OK)
		return false;
	return strcmp(type, "application/tar") == 0 || strcmp(type, "application/x-tar") == 0;
}

}	// namespace

status_t CompressedArchiver::Open(entry_ref* archive, BMessage* request)
{
	fArchiveRef = *archive;
	fArchivePath.SetTo(archive);
	fSpecialMembers.clear();
	if (!FindTempTarPath())
		return RESULT_ERRORS_FOUND;

	// The name decides first; the sniffer reads the file only when the name leaves it open.
	bool namedTar = EndsWithTar(fTempTarPath);
	if (namedTar && CanStream())
		return OpenStreamed(archive, request);

	// Such a name most likely stands for one compressed file: its listing goes on while the
	// archive is decompressed (the longest of the runs, started first), and is dropped if the
	// file holds a tar. A tool whose listing may not end on damaged data lists only once the
	// decompression has succeeded.
	StartedIntoFile decompression;
	StartDecompressionToTemp(decompression);
	StartedTool listing;
	bool listLater = fFormat.listsOnlyWhatDecompresses;
	if (!namedTar && !listLater)
		StartSingleFileListing(listing);
	bool decompressed = DecompressedToTemp(decompression);
	fIsTar = DecompressedIsTar();
	TempTarWritten(decompressed);
	status_t result;
	if (!fIsTar && listLater && !decompressed)
		result = ListDecompressedFile();
	else if (!fIsTar) {
		if (listLater)
			StartSingleFileListing(listing);
		result = ListSingleFile(listing);
	} else {
		listing.Abandon();
		entry_ref tempRef;
		BEntry(fTempTarPath, false).GetRef(&tempRef);
		result = TarArchiver::Open(&tempRef, request);
		fArchivePath.SetTo(archive);
		fArchiveRef = *archive;
	}
	// Damaged data lists what came before the damage, but not as a success.
	return result == RESULT_DONE && !decompressed ? RESULT_ERRORS_FOUND : result;
}

bool CompressedArchiver::FormsAreOfArchive() const
{
	return fTempTarPath[0] != '\0' && fArchivePath.Path() != nullptr
		&& fCompressedPath == fArchivePath.Path();
}

bool CompressedArchiver::FindTempTarPath()
{
	const char* archive = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	fCompressedPath = archive;
	bool found = !InitTarFilePath(LeafFromPath(archive)).IsEmpty()
		&& KeepTempTarOffArchive(archive);
	// Whatever lies at the temporary tar's path is not taken for this archive's, nor what an
	// earlier archive's data said: as a new object, this one takes it for a tar until its data
	// says otherwise.
	TempTarWritten(false);
	fIsTar = true;
	return found;
}

bool CompressedArchiver::DecompressedIsTar() const
{
	return EndsWithTar(fTempTarPath) || IsTarType(fTempTarPath);
}

bool CompressedArchiver::DecompressToTemp()
{
	StartedIntoFile decompression;
	StartDecompressionToTemp(decompression);
	return DecompressedToTemp(decompression);
}

void CompressedArchiver::StartDecompressionToTemp(StartedIntoFile& decompression)
{
	// Before the run: a change of the archive while it runs must show as one afterwards.
	fArchiveStamp = FileStamp::Of(fArchivePath.Path(), true);
	// A fresh file each time: one left by an earlier archive must not lend its sniffed type.
	unlink(fTempTarPath);
	fSmallSwitchGiven = fFormat.smallArchiveSwitch != nullptr && !fSmallSwitchRefused
		&& fArchiveStamp.Exists() && fArchiveStamp.Size() <= kSmallArchiveBytes;
	decompression.Start(*this, DecompressArguments(fCompressorPath, ArchiveOperand().String(),
		fSmallSwitchGiven ? fFormat.smallArchiveSwitch : nullptr), fTempTarPath);
}

bool CompressedArchiver::DecompressedToTemp(StartedIntoFile& decompression)
{
	IntoFileRun run = decompression.Finish(*this);
	if (fSmallSwitchGiven && run.tool.exitStatus != 0
		&& run.tool.errors.FindFirst(fFormat.smallArchiveSwitch) >= 0) {
		fSmallSwitchRefused = true;
		StartedIntoFile again;
		StartDecompressionToTemp(again);
		return DecompressedToTemp(again);
	}
	BString doing;
	doing << "decompressing " << fArchivePath.Path() << " into " << fTempTarPath;
	return CompressorSucceeded(run, doing);
}

BString CompressedArchiver::ArchiveOperand() const
{
	char resolved[PATH_MAX];
	if (fFormat.skipsLinks && realpath(fArchivePath.Path(), resolved) != nullptr)
		return BString(resolved);
	return BString(fArchivePath.Path());
}

bool CompressedArchiver::CompressorEndedWell(const ToolOutcome& run, bool piped)
{
	if (!piped)
		return Judge(*this, *fFormat.profile, run, RESULT_DONE) == RESULT_DONE;
	return Judge(*this, fFormat.profile->Tolerating(128 + SIGPIPE, "tar stopped reading"), run,
		RESULT_DONE) == RESULT_DONE;
}

bool CompressedArchiver::CompressorSucceeded(const IntoFileRun& run, const BString& doing)
{
	// The tool names the cause ("stdout: No space left on device"), or how it ended does (a
	// signal); this names the files.
	if (run.tool.started && CompressorEndedWell(run.tool))
		return true;
	BString text(run.problem);
	text << fFormat.toolName << ": failed " << doing << "\n";
	ReadErrorText(*this, text);
	return false;
}

bool CompressedArchiver::KeepTempTarOffArchive(const char* archive)
{
	if (strcmp(fTempTarPath, archive) != 0 && !IsSameFile(fTempTarPath, archive))
		return true;
	BString other(fTempTarPath);
	other << ".decompressed";
	CopyPath(fTempTarPath, other.Length() <= 1023 ? other.String() : "");
	return fTempTarPath[0] != '\0';
}

void CompressedArchiver::TempTarWritten(bool current)
{
	fTempTarCurrent = current;
	fTempTarStamp = FileStamp::Of(fTempTarPath);
}

bool CompressedArchiver::TempTarIsCurrent() const
{
	return fTempTarCurrent && FileStamp::Of(fTempTarPath) == fTempTarStamp
		&& FileStamp::Of(fArchivePath.Path(), true) == fArchiveStamp;
}

status_t CompressedArchiver::EnsureTempTar()
{
	if (TempTarIsCurrent())
		return RESULT_DONE;
	TempTarWritten(DecompressToTemp());
	return fTempTarCurrent ? RESULT_DONE : RESULT_ERRORS_FOUND;
}

void CompressedArchiver::StartSingleFileListing(StartedTool& listing)
{
	if (fFormat.singleFileListing == LISTING_FROM_FILE)
		return;
	BPath archive(ArchiveOperand().String());
	BPath folder;
	archive.GetParent(&folder);
	fPipeMgr.FlushArgs();
	fPipeMgr << fCompressorPath << "-lv";
	// A leaf such as "-v.gz" must not read as a switch.
	if (archive.Leaf()[0] == '-')
		fPipeMgr << "--";
	fPipeMgr << archive.Leaf();
	fPipeMgr.SetWorkingDirectory(folder.Path());

	ToolRun run;
	run.parser = [this](FILE* output) { return ReadOpen(output); };
	run.errors = ERRORS_READ_ERR_STREAM;
	// What the tool says on its error stream (a truncated file, a bad header) counts, but for
	// a banner it writes there every time.
	run.tolerated = fFormat.listingBanner;
	listing.Start(*this, run);
	fPipeMgr.FlushArgs();
}

status_t CompressedArchiver::ListSingleFile(StartedTool& listing)
{
	if (fFormat.singleFileListing == LISTING_FROM_FILE)
		return ListDecompressedFile();
	return listing.Finish(*this).result;
}

status_t CompressedArchiver::ListDecompressedFile()
{
	BEntry decompressed(fTempTarPath, false);
	off_t size = 0;
	if (!decompressed.Exists() || decompressed.GetSize(&size) != B_OK)
		return RESULT_ERRORS_FOUND;
	char sizeText[32];
	snprintf(sizeText, sizeof(sizeText), "%" PRId64, (int64_t)size);
	AddSingleEntry(LeafFromPath(fTempTarPath), sizeText, "-", "-", "-");
	return RESULT_DONE;
}

status_t CompressedArchiver::ReadOpen(FILE* stream)
{
	LineReader reader(stream, LineReader::kListingReadSize);
	// The first line is the table's header, or the report's name line.
	while (reader.Next() && reader.Partial()) {
	}
	SizeReport xzReport(kXzReportForm);
	SizeReport zstdReport(kZstdReportForm);
	while (reader.Next()) {
		// Pieces of an over-long line are of no known form.
		if (reader.Partial() || reader.Continuation())
			continue;
		ListingLine line;
		if (line.Parse(reader.Line()))
			AddSingleEntry(line.name, line.uncompressed, line.compressed, line.method, line.crc);
		else {
			// The two reports share no line, so each takes only its own.
			xzReport.Take(reader.Line());
			zstdReport.Take(reader.Line());
		}
	}
	BString name = OutputFileName(fArchiveRef.name);
	for (const SizeReport* report : {&xzReport, &zstdReport}) {
		if (report->Complete()) {
			AddSingleEntry(name.String(), report->Uncompressed().c_str(),
				report->Compressed().c_str(), "-", report->Check().c_str());
			break;
		}
	}
	return RESULT_DONE;
}

void CompressedArchiver::AddSingleEntry(const char* name, const char* size,
	const char* packedSize, const char* method, const char* crc)
{
	// The member is as old as the archive; the tools' own dates are not its time.
	time_t modified = 0;
	BEntry(&fArchiveRef, true).GetModificationTime(&modified);
	struct tm brokenDown;
	localtime_r(&modified, &brokenDown);
	char dateText[60];
	FormatDate(dateText, sizeof(dateText), &brokenDown);

	size_t length = strlen(name);
	bool isFolder = length > 0 && name[length - 1] == '/';
	fEntriesList.AddItem(new ArchiveEntry(isFolder, name, size, packedSize, dateText, modified,
		method, crc));
}
