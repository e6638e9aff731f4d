#include "SevenZipOutcome.h"

#include "ArchiverCodes.h"
#include "ToolRun.h"

namespace {

const int kExitWarning = 1;

bool asked_for_password(const BString& errors)
{
	// "Wrong password?" after a 7z member's data error, "Wrong password : NAME" for a zip
	// member; "Break signaled" where the prompt met the end of its input.
	return errors.FindFirst("Wrong password") >= 0 || errors.FindFirst("Break signaled") >= 0;
}

// "ERROR: x.7z : Can not open the file as archive" / "Open ERROR: Cannot open the file as [7z]
// archive" and "Is not archive": the file is no 7z archive, or one too damaged to read.
bool not_an_archive(const BString& errors)
{
	return errors.FindFirst("open the file as") >= 0 || errors.FindFirst("Is not archive") >= 0;
}

}	// namespace

status_t JudgeOutcome(Archiver& archiver, const BString& errors, int exitStatus)
{
	status_t counted = ReadErrorText(archiver, errors);
	if (asked_for_password(errors))
		return RESULT_PASSWORD_ERROR;
	if (not_an_archive(errors))
		return RESULT_ARCHIVE_ERROR;
	if (exitStatus < 0 || exitStatus > kExitWarning)
		return RESULT_ERRORS_FOUND;
	// 7za is a shell script that starts the real program: the shell's own complaints (a
	// working directory that has gone) are no failure of 7za's.
	if (exitStatus == 0)
		return RESULT_DONE;
	// A warning ("WARNING: ...", exit 1) keeps its text and lets the run succeed; where it
	// meant that nothing was done, the parser found no success line.
	if (exitStatus == kExitWarning && errors.FindFirst("ERROR") < 0)
		return RESULT_DONE;
	return counted;
}

status_t CombineResults(status_t parsed, status_t outcome)
{
	if (parsed == RESULT_CANCELLED)
		return parsed;
	if (outcome == RESULT_PASSWORD_ERROR || outcome == RESULT_ARCHIVE_ERROR)
		return outcome;
	return parsed != RESULT_DONE ? parsed : outcome;
}
