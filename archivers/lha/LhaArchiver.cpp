#include "LhaArchiver.h"

#include "ArchiverAddon.h"
#include "LhaLines.h"
#include "LhaListing.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

LhaArchiver::LhaArchiver()
{
	fLhaPath[0] = '\0';
	for (const char* type : {"application/x-lzh", "application/x-lharc", "application/lzh",
			"application/lharc"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("lha");
	SetArchiveExtension(".lzh");

	fLhasaPath[0] = '\0';
	fError = RESULT_DONE;
	if (!IsBinaryFound(fLhaPath, "lha"))
		fError = RESULT_BINARY_MISSING;
	else if (!IsBinaryFound(fLhasaPath, "lhasa"))
		fLhasaPath[0] = '\0';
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

// The add's change stamps the new archive's file type.
status_t LhaArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}

// Debian installs either program as lha through a link to /usr/bin/jlha or /usr/bin/lhasa.
// Otherwise, without arguments both print their usage: lhasa's begins "Lhasa v", jlha's "jLHA".
LhaTool LhaArchiver::Tool()
{
	if (fTool != LHA_TOOL_UNKNOWN)
		return fTool;
	char real[PATH_MAX];
	if (realpath(fLhaPath, real) != nullptr) {
		const char* leaf = strrchr(real, '/');
		leaf = leaf != nullptr ? leaf + 1 : real;
		if (strcmp(leaf, "jlha") == 0)
			return fTool = LHA_TOOL_JLHA;
		if (strcmp(leaf, "lhasa") == 0)
			return fTool = LHA_TOOL_LHASA;
	}
	StartArguments(fLhaPath);
	bool lhasa = false;
	ToolRun run;
	run.parser = [&](FILE* output) {
		WholeLineReader reader(output, LineReader::kReadSize);
		while (reader.Next())
			lhasa = lhasa || IsLhasaUsage(reader.Line());
		return RESULT_DONE;
	};
	run.flushAfter = true;
	if (!Run(run).started)
		return LHA_TOOL_UNKNOWN;
	fTool = lhasa ? LHA_TOOL_LHASA : LHA_TOOL_JLHA;
	return fTool;
}

bool LhaArchiver::ReadsWithLhasa()
{
	return (fLhasaPath[0] != '\0' && !fReadWithJlha) || Tool() == LHA_TOOL_LHASA;
}

// jlha runs in a Java VM, which keeps its performance data in /tmp/hsperfdata_USER/PID
// whatever TMPDIR says; without it the VM writes no file at all. The VM notes the variable on
// its error stream ("Picked up JAVA_TOOL_OPTIONS: ..."), which kLhaProfile tolerates. lha is
// given it whichever program it is (before Tool() knows): no other program reads it.
void LhaArchiver::StartArguments(const char* program)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << program;
	if (strcmp(program, fLhaPath) != 0)
		return;
	const char* kNoPerfData = "-XX:-UsePerfData";
	const char* given = getenv("JAVA_TOOL_OPTIONS");
	BString options(given != nullptr ? given : "");
	if (options.FindFirst(kNoPerfData) < 0) {
		if (!options.IsEmpty())
			options << " ";
		options << kNoPerfData;
	}
	fPipeMgr.SetEnvironment("JAVA_TOOL_OPTIONS", options.String());
}

ToolOutcome LhaArchiver::Run(const ToolRun& run)
{
	PendingRun pending;
	StartRun(pending, run);
	return FinishRun(pending);
}

void LhaArchiver::StartRun(PendingRun& pending, const ToolRun& run)
{
	// What the start needs is measured before: a failed start flushes the list.
	pending.program = fPipeMgr.ArgAt(0) != nullptr ? fPipeMgr.ArgAt(0) : "lha";
	pending.needed = 0;
	for (int32 i = 0; i < fPipeMgr.CountArgs(); i++)
		pending.needed += strlen(fPipeMgr.ArgAt(i)) + 1 + sizeof(char*);
	pending.tool.Start(*this, run);
}

ToolOutcome LhaArchiver::FinishRun(PendingRun& pending)
{
	ToolOutcome ran = pending.tool.Finish(*this);
	if (ran.started)
		return ran;
	BString text;
	text << "lha: " << pending.program << " did not start: ";
	size_t room = PipeMgr::ArgumentSpace();
	if (access(pending.program.String(), X_OK) != 0)
		text << strerror(errno) << "\n";
	else if (pending.needed > room)
		text << "its argument list (" << (int64)pending.needed
			<< " bytes) is beyond the system's limit (" << (int64)room << " bytes)\n";
	else
		text << "the system could not start another process\n";
	ReadErrorText(*this, text);
	return ran;
}

// A failure found before or instead of running the tool, told in the error text.
status_t LhaArchiver::Refused(const BString& text)
{
	ReadErrorText(*this, text);
	return RESULT_ERRORS_FOUND;
}

// Neither program reports every failure in the same place: jlha writes "SEVERE:" lines on its
// error stream and always exits 0; lhasa marks a failed member on standard output and exits
// 1, or 255 when it cannot read the archive.
const ToolProfile kLhaProfile = {
	"lha",
	{
		{-1, -1, END_FAILURE, "how the tool ended is not known"},
		{0, 0, END_DONE, "done"},
		{1, 1, END_FAILURE, "a member could not be read or written"},
		{255, 255, END_FAILURE, "the archive could not be read"},
		{2, 128, END_FAILURE, "an error"},
	},
	COMPLAINTS_ON_OUTPUT | COMPLAINTS_ON_ERRORS,
	// jlha is a Java program: the Java VM notes on the error stream each options variable it
	// was given.
	{{"Picked up ", "_OPTIONS: "}},
	{},
	{},
	{},
	nullptr,
	false,
};

// What a run's output, its error stream and its exit status say together.
status_t LhaArchiver::CheckedResult(const ToolOutcome& run, status_t result)
{
	if (result == RESULT_CANCELLED || result == -1)
		return result;
	if (!fProblems.IsEmpty() && ReadErrorText(*this, fProblems) != RESULT_DONE)
		result = RESULT_ERRORS_FOUND;
	return Judge(*this, kLhaProfile, run, result);
}
