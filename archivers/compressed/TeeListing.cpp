#include "TeeListing.h"

#include "ArchiverCodes.h"
#include "CompressedArchiver.h"
#include "ShellCommand.h"
#include "ToolEnd.h"
#include "ToolRun.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

const char* const kPipelineShell = "/bin/bash";
const char* const kEndsReport = "pipeline ends:";

// Whether the temporary tar holds the whole decompressed archive: the decompressor ended well
// (or with its warning status) and tee wrote every byte. If not, the error text says what was
// being done, and how the stages ended when none of them said why.
bool WholeTempTar(Archiver& archiver, const CompressedFormat& format, const PipelineEnds& ends,
	bool stagesComplained, const BString& doing)
{
	bool decompressed = ends.decompressor == 0
		|| (format.warningStatus != 0 && ends.decompressor == format.warningStatus);
	if (decompressed && ends.tee == 0)
		return true;
	BString text;
	text << format.toolName << ": failed " << doing << "\n";
	if (!stagesComplained)
		text << ToolEndText(format.toolName, ends.decompressor) << ToolEndText("tee", ends.tee);
	ReadErrorText(archiver, text);
	return false;
}

}	// namespace

BString TeeListingCommand(const BString& decompress, const char* tee, const char* tempTar,
	const char* tar)
{
	BString text(decompress);
	text << " | " << ShellQuote(tee) << " -p -- " << ShellQuote(tempTar) << " | "
		<< ShellQuote(tar) << " -tv -f -\n"
		<< "printf '\\n" << kEndsReport << " %s %s %s\\n' \"${PIPESTATUS[@]}\" >&2";
	return text;
}

BString TwiceAtOnceCommand(const BString& decompress, const char* tempTar, const char* tar)
{
	BString text(decompress);
	text << " > " << ShellQuote(tempTar) << " &\n"
		<< decompress << " 2>/dev/null | " << ShellQuote(tar) << " -tv -f -\n"
		<< "listed=${PIPESTATUS[1]}\n"
		<< "wait $!\n"
		<< "printf '\\n" << kEndsReport << " %s 0 %s\\n' \"$?\" \"$listed\" >&2";
	return text;
}

PipelineEnds TakePipelineEnds(BString& complaints)
{
	PipelineEnds ends;
	BString start("\n");
	start << kEndsReport;
	int32 at = complaints.FindLast(start.String());
	if (at < 0)
		return ends;
	const char* numbers = complaints.String() + at + start.Length();
	PipelineEnds read;
	int length = 0;
	if (sscanf(numbers, " %d %d %d%n", &read.decompressor, &read.tee, &read.tar, &length) != 3
		|| strcmp(numbers + length, "\n") != 0)
		return ends;
	complaints.Truncate(at);
	return read;
}

bool CompressedArchiver::CanListWhileDecompressing(char* tee) const
{
	if (fFormat.tarOpening == OPEN_IN_TWO_STEPS || fTarPath[0] == '\0'
		|| access(kPipelineShell, X_OK) != 0)
		return false;
	tee[0] = '\0';
	return fFormat.tarOpening == OPEN_TWICE_AT_ONCE || IsBinaryFound(tee, "tee");
}

status_t CompressedArchiver::ListWhileDecompressing(const char* tee)
{
	fIsTar = true;
	CopyPath(fCompressedPath, fArchivePath.Path());
	// As for a decompression alone: the archive as it was before the run, a fresh file.
	fArchiveStamp = FileStamp::Of(fArchivePath.Path(), true);
	unlink(fTempTarPath);

	fPipeMgr.FlushArgs();
	BString archive = ArchiveOperand();
	bool twice = fFormat.tarOpening == OPEN_TWICE_AT_ONCE;
	BString decompress = ShellText(DecompressArguments(fCompressorPath, archive.String(),
		twice ? fFormat.threadsSwitch : nullptr));
	fPipeMgr << kPipelineShell << "--posix" << "-c" << (twice
		? TwiceAtOnceCommand(decompress, fTempTarPath, fTarPath)
		: TeeListingCommand(decompress, tee, fTempTarPath, fTarPath));
	BString complaints;
	int shellEnd = -1;	// the stages' own ends are judged instead
	ToolRun run;
	run.parser = [this](FILE* listing) { return TarArchiver::ReadOpen(listing); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &complaints;
	run.exitStatus = &shellEnd;
	run.flushAfter = true;
	status_t result = RunTool(*this, run);

	PipelineEnds ends = TakePipelineEnds(complaints);
	// Everything the stages said is error text; tar's part and its end decide the listing.
	result = TarWarningsOrFailure(*this, result, complaints, ends.tar);
	BString doing;
	doing << "decompressing " << fArchivePath.Path() << " into " << fTempTarPath;
	bool whole = WholeTempTar(*this, fFormat, ends, !complaints.IsEmpty(), doing);
	TempTarWritten(whole);
	// Damaged data lists what came before the damage, but not as a success.
	return result == RESULT_DONE && !whole ? RESULT_ERRORS_FOUND : result;
}
