// What a run of rar or unrar came to, from its text on both streams and how it ended.
#ifndef _RAR_OUTCOME_H
#define _RAR_OUTCOME_H

#include "ToolProfile.h"
#include "ToolRun.h"

#include <Archiver.h>

// rar's and unrar's ends: their exit statuses, the prompt lines that are no complaint, the
// words of a wrong password and of a full disk.
extern const ToolProfile kRarProfile;

// The error stream without what unrar writes there on a sound run: the password prompt it
// shows when the password comes on standard input, and blank lines; and without the lines
// holding tolerated, when given.
BString RarComplaints(const BString& errorStream, const char* tolerated = nullptr);

// One run of rar or unrar through the frame's RunTool (its argument list in fPipeMgr, flushed
// afterwards), judged with kRarProfile.
class RarRun {
public:
	// The run's result: the parser's, -1 when the tool did not start, RESULT_CANCELLED.
	status_t Run(Archiver& archiver, ToolRun::Parser parser, bool runToEnd = false);
	// The run judged with kRarProfile, textResult for what its text said (the parser's
	// result unless given), the lines holding tolerated no complaint. A tool that was handed
	// no password ("-p" or "-p-") asks for one when the archive's headers are encrypted, and
	// with nothing to read on standard input gives up (255): that is a missing password. Any
	// other question it gives up at (255 after "Write error ... [R]etry, [A]bort" on a full
	// disk) is not.
	status_t Judge(Archiver& archiver, status_t textResult, const char* tolerated = nullptr) const;
	// An exit status that is no failure in this run.
	void Tolerate(int exitStatus) { fTolerated = exitStatus; }
	const ToolOutcome& Outcome() const { return fOutcome; }
	const BString& Errors() const { return fOutcome.errors; }
	int ExitStatus() const { return fOutcome.exitStatus; }

private:
	ToolOutcome fOutcome;
	bool fMayAskPassword = false;
	int fTolerated = 0;
};

#endif
