#include "RarOutcome.h"
#include "RarLines.h"

#include "ArchiverCodes.h"
#include "ToolRun.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* exit_meaning(int status)
{
	switch (status) {
		case 1: return "non-fatal errors";
		case 2: return "a fatal error";
		case 3: return "a checksum error or damaged data";
		case 4: return "the archive is locked";
		case 5: return "a write error";
		case 6: return "a file could not be opened";
		case 7: return "a switch was not taken";
		case 8: return "not enough memory";
		case 9: return "a file could not be created";
		case 10: return "no file matched";
		case 11: return "the password is wrong";
		case 255: return "stopped at a question it could not ask";
		default: return "an error";
	}
}

}	// namespace

BString RarComplaints(const BString& errorStream, const char* tolerated)
{
	BString kept;
	const char* text = errorStream.String();
	while (*text != '\0') {
		const char* end = strchr(text, '\n');
		size_t length = end != nullptr ? (size_t)(end - text) : strlen(text);
		BString line(text, (int32)length);
		bool note = line.FindFirst("Enter password (will not be echoed)") >= 0
			|| line.FindFirst("Reenter password") >= 0
			|| (tolerated != nullptr && line.FindFirst(tolerated) >= 0);
		if (!note && line.Trim().Length() > 0)
			kept << BString(text, (int32)length) << "\n";
		text += end != nullptr ? length + 1 : length;
	}
	return kept;
}

status_t JudgeRarRun(Archiver& archiver, status_t textResult, const BString& errorStream,
	int exitStatus, const char* tolerated)
{
	if (textResult == RESULT_CANCELLED || textResult == -1)
		return textResult;
	status_t result = textResult;
	BString complaints = RarComplaints(errorStream, tolerated);
	if (!complaints.IsEmpty()) {
		ReadErrorText(archiver, complaints);
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	if (IsRarPasswordComplaint(errorStream.String()) || exitStatus == 11)
		return RESULT_PASSWORD_ERROR;
	// "Write error in the file NAME [R]etry, [A]bort": a full disk, most often; the tool's own
	// reason before it may be that of another call.
	int32 writeError = errorStream.FindFirst("Write error in the file ");
	if (writeError >= 0) {
		BString file(errorStream.String() + writeError + strlen("Write error in the file "));
		int32 question = file.FindFirst(" [R]etry");
		if (question < 0)
			question = file.FindFirst("\n");
		if (question >= 0)
			file.Truncate(question);
		BString why("rar: could not write ");
		why << file << " (is the disk full?)\n";
		ReadErrorText(archiver, why);
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	if (exitStatus != 0 && result == RESULT_DONE) {
		char text[128];
		if (exitStatus < 0)
			snprintf(text, sizeof(text), "rar: how the tool ended is not known\n");
		else if (exitStatus > 128 && exitStatus < 255)
			snprintf(text, sizeof(text), "rar: ended by signal %d\n", exitStatus - 128);
		else
			snprintf(text, sizeof(text), "rar: exit status %d: %s\n", exitStatus,
				exit_meaning(exitStatus));
		ReadErrorText(archiver, text);
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t RarRun::Run(Archiver& archiver, ToolRun::Parser parser, bool runToEnd)
{
	fMayAskPassword = true;
	for (int32 i = 0; i < archiver.fPipeMgr.CountArgs(); i++) {
		const char* argument = archiver.fPipeMgr.ArgAt(i);
		if (strcmp(argument, "-p") == 0 || strcmp(argument, "-p-") == 0)
			fMayAskPassword = false;
		if (strcmp(argument, "--") == 0)
			break;
	}
	ToolRun run;
	run.parser = parser;
	run.runToEnd = runToEnd;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &fErrors;
	run.exitStatus = &fExitStatus;
	run.flushAfter = true;
	return RunTool(archiver, run);
}

status_t RarRun::Judge(Archiver& archiver, status_t textResult, const char* tolerated) const
{
	// 255 is any question the tool could not ask; only a password prompt makes it a password.
	bool askedPassword = fErrors.FindFirst("Enter password") >= 0;
	int exitStatus = fMayAskPassword && fExitStatus == 255 && askedPassword ? 11 : fExitStatus;
	if (exitStatus == fTolerated)
		exitStatus = 0;
	return JudgeRarRun(archiver, textResult, fErrors, exitStatus, tolerated);
}
