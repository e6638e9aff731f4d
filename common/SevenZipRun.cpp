#include "SevenZipRun.h"

#include "ArchiverAddon.h"
#include "HandedText.h"
#include "SevenZipOutcome.h"

#include <string.h>

status_t RunSevenZip(Archiver& archiver, const ToolRun::Parser& parser, bool runToEnd,
	int prompts, const BString* moreErrors)
{
	// The password goes to 7za's prompt, never into the argument list, where any local user
	// could read it. Without one, standard input is empty: 7za's prompt then meets the end of
	// its input and gives up at once.
	BString password = archiver.Password();
	if (password.Length() > 0) {
		BString answers;
		for (int i = 0; i < prompts; i++)
			answers << password << "\n";
		archiver.fPipeMgr.SetStandardInput(answers.String());
		explicit_bzero(const_cast<char*>(answers.String()), answers.Length());
		explicit_bzero(const_cast<char*>(password.String()), password.Length());
	}

	archiver.ClearErrorText();
	ToolRun run;
	run.parser = parser;
	run.runToEnd = runToEnd;
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	ToolOutcome ran = RunTool(archiver, run);
	// A 7za that could not be executed after its output was read is judged by its end.
	if (ran.result == RESULT_CANCELLED || (ran.result == -1 && !ran.read))
		return ran.result;
	if (moreErrors != nullptr)
		ran.errors.Prepend(moreErrors->String());
	return Judge(archiver, kSevenZipProfile, ran, ran.parsed);
}

void AppendSevenZipErrors(const Archiver& archiver, char*& report)
{
	if (report == nullptr || archiver.ErrorText()[0] == '\0')
		return;
	BString whole(report);
	whole << archiver.ErrorText();
	delete[] report;
	report = NewHandedText(whole);
}
