#include "RarOutcome.h"
#include "RarLines.h"

#include "ArchiverAddon.h"

#include <string.h>

// The exit statuses of rar's manual; 255 is also what either tool gives up with at a question
// it could not ask.
const ToolProfile kRarProfile = {
	"rar",
	{
		{-1, -1, END_FAILURE, "how the tool ended is not known"},
		{0, 0, END_DONE, "done"},
		{1, 1, END_FAILURE, "non-fatal errors"},
		{2, 2, END_FAILURE, "a fatal error"},
		{3, 3, END_DAMAGE, "a checksum error or damaged data"},
		{4, 4, END_FAILURE, "the archive is locked"},
		{5, 5, END_DISK_FULL, "a write error"},
		{6, 6, END_FAILURE, "a file could not be opened"},
		{7, 7, END_FAILURE, "a switch was not taken"},
		{8, 8, END_FAILURE, "not enough memory"},
		{9, 9, END_FAILURE, "a file could not be created"},
		{10, 10, END_FAILURE, "no file matched"},
		{11, 11, END_PASSWORD, "the password is wrong"},
		{12, 128, END_FAILURE, "an error"},
		{255, 255, END_FAILURE, "stopped at a question it could not ask"},
	},
	COMPLAINTS_ON_OUTPUT | COMPLAINTS_ON_ERRORS,
	// unrar shows its password prompt on the error stream when the password comes on
	// standard input.
	{{nullptr, "Enter password (will not be echoed)"}, {nullptr, "Reenter password"}},
	{},
	{},
	// "Write error in the file NAME [R]etry, [A]bort": a full disk, most often; the tool's own
	// reason before it may be that of another call.
	{{"Write error in the file ", " [R]etry"}},
	// The password's words, today's and older unrar's: they need a look at where they stand.
	IsRarPasswordComplaint,
	false,
};

BString RarComplaints(const BString& errorStream, const char* tolerated)
{
	return ComplaintsOf(tolerated != nullptr
		? kRarProfile.AlsoTolerating({nullptr, tolerated}) : kRarProfile, errorStream);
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
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	fOutcome = RunTool(archiver, run);
	return fOutcome.result;
}

status_t RarRun::Judge(Archiver& archiver, status_t textResult, const char* tolerated) const
{
	ToolProfile profile = kRarProfile;
	if (tolerated != nullptr)
		profile = profile.AlsoTolerating({nullptr, tolerated});
	if (fTolerated != 0)
		profile = profile.Tolerating(fTolerated, "nothing to do: no failure in this run");
	// 255 is any question the tool could not ask: the end of a run that was handed no
	// password is a password error only after a password prompt. A table entry with a
	// condition on the text says it; whether the run may ask is in its argument list.
	if (fMayAskPassword)
		profile.exits.insert(profile.exits.begin(), ExitMeaning{255, 255, END_PASSWORD,
			"stopped at a password prompt it could not answer", "Enter password"});
	return ::Judge(archiver, profile, fOutcome, textResult);
}
