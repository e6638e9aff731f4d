#include "LhaArchiver.h"

#include "AddonExport.h"
#include "ArchiverCodes.h"
#include "LhaLines.h"
#include "LhaListing.h"
#include "MimeStamp.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

DEFINE_ARCHIVER_FACTORY(LhaArchiver)

LhaArchiver::LhaArchiver()
{
	fLhaPath[0] = '\0';
	for (const char* type : {"application/x-lzh", "application/x-lharc", "application/lzh",
			"application/lharc"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("lha");
	SetArchiveExtension(".lzh");

	fError = RESULT_DONE;
	if (!IsBinaryFound(fLhaPath, "lha"))
		fError = RESULT_BINARY_MISSING;
}

LhaArchiver::~LhaArchiver()
{
}

bool LhaArchiver::SupportsFolderEntity() const
{
	return false;
}

bool LhaArchiver::CanPartiallyOpen() const
{
	return false;
}

int8 LhaArchiver::MonthStrToNum(const char* month) const
{
	return LhaMonthNumber(month);
}

void LhaArchiver::SetMimeType()
{
	StampMimeType(*this);
}

status_t LhaArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	status_t result = CreateByAdding(*this, archive, folder, files, added, progress, cancel);
	if (result == RESULT_DONE)
		SetMimeType();
	return result;
}

// Without arguments both programs print their usage: lhasa's begins "Lhasa v", jlha's "jLHA".
LhaTool LhaArchiver::Tool()
{
	if (fTool != LHA_TOOL_UNKNOWN)
		return fTool;
	fPipeMgr.FlushArgs();
	fPipeMgr << fLhaPath;
	bool lhasa = false;
	ToolRun run;
	run.parser = [&](FILE* output) {
		WholeLineReader reader(output, LineReader::kReadSize);
		while (reader.Next())
			lhasa = lhasa || IsLhasaUsage(reader.Line());
		return RESULT_DONE;
	};
	run.flushAfter = true;
	if (RunTool(*this, run) == -1)
		return LHA_TOOL_UNKNOWN;
	fTool = lhasa ? LHA_TOOL_LHASA : LHA_TOOL_JLHA;
	return fTool;
}

// A failure found before or instead of running the tool, told in the error text.
status_t LhaArchiver::Refused(const BString& text)
{
	ReadErrorText(*this, text);
	return RESULT_ERRORS_FOUND;
}

// jlha is a Java program: the Java VM notes on the error stream each options variable it was
// given ("Picked up JAVA_TOOL_OPTIONS: ..."), which says nothing of the archive.
BString WithoutJavaNotes(const BString& errors)
{
	if (errors.FindFirst("Picked up ") < 0)
		return errors;
	BString kept;
	int32 start = 0;
	while (start < errors.Length()) {
		int32 end = errors.FindFirst('\n', start);
		int32 next = end < 0 ? errors.Length() : end + 1;
		BString line(errors.String() + start, next - start);
		if (!(line.StartsWith("Picked up ") && line.FindFirst("_OPTIONS: ") > 0))
			kept << line;
		start = next;
	}
	return kept;
}

// What a run's output, its error stream and its exit status say together. Neither program
// reports every failure in the same place: jlha writes "SEVERE:" lines on its error stream and
// always exits 0; lhasa marks a failed member on standard output and exits 1, or 255 when it
// cannot read the archive.
status_t LhaArchiver::CheckedResult(status_t result, int exitStatus, const BString& errors)
{
	if (result == RESULT_CANCELLED || result == -1)
		return result;
	if (!fProblems.IsEmpty() && ReadErrorText(*this, fProblems) != RESULT_DONE)
		result = RESULT_ERRORS_FOUND;
	if (ReadErrorText(*this, WithoutJavaNotes(errors)) != RESULT_DONE)
		result = RESULT_ERRORS_FOUND;
	if (exitStatus != 0 && result == RESULT_DONE) {
		BString text;
		text << "lha: the tool ended with status " << (int32)exitStatus << "\n";
		ReadErrorText(*this, text);
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}
