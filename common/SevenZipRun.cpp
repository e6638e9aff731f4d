#include "SevenZipRun.h"

#include "ArchiverCodes.h"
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
	BString errors;
	int exitStatus = -1;
	bool parsedOutput = false;
	status_t parsed = RESULT_DONE;
	ToolRun run;
	if (parser) {
		run.parser = [&](FILE* output) {
			parsedOutput = true;
			return parsed = parser(output);
		};
	}
	run.runToEnd = runToEnd;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(archiver, run);
	if (result == RESULT_CANCELLED || (result == -1 && (!parser || !parsedOutput)))
		return result;
	if (moreErrors != nullptr)
		errors.Prepend(moreErrors->String());
	return CombineResults(parsed, JudgeOutcome(archiver, errors, exitStatus));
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
