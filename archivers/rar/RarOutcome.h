// What a run of rar or unrar came to, from its text on both streams and how it ended.
#ifndef _RAR_OUTCOME_H
#define _RAR_OUTCOME_H

#include "ToolRun.h"

#include <Archiver.h>

// The error stream without what unrar writes there on a sound run: the password prompt it
// shows when the password comes on standard input, and blank lines; and without the lines
// holding tolerated, when given.
BString RarComplaints(const BString& errorStream, const char* tolerated = nullptr);

// The result of a run. textResult is what the parser made of standard output; errorStream
// what the tool wrote on standard error (its complaints go to ErrorText); exitStatus
// ToolRun's. A
// password complaint or exit 11 is RESULT_PASSWORD_ERROR; other complaints, or an exit status
// other than 0 that the text did not explain, RESULT_ERRORS_FOUND with a line telling why (a
// write error: which file, and that the disk may be full).
// rar's exit statuses: 0 done, 1 non-fatal errors, 2 fatal error, 3 CRC error or damaged
// data, 4 locked archive, 5 write error, 6 open error, 7 wrong switch, 8 out of memory,
// 9 cannot create, 10 nothing matched, 11 wrong password, 255 stopped (at a prompt it could
// not ask).
status_t JudgeRarRun(Archiver& archiver, status_t textResult, const BString& errorStream,
	int exitStatus, const char* tolerated = nullptr);

// One run of rar or unrar through the frame's RunTool (its argument list in fPipeMgr, flushed
// afterwards) that keeps what the judgement needs: the error stream and the exit status.
class RarRun {
public:
	// The parser's result, -1 when the tool did not start, RESULT_CANCELLED.
	status_t Run(Archiver& archiver, ToolRun::Parser parser, bool runToEnd = false);
	// JudgeRarRun of the run. A tool that was handed no password ("-p" or "-p-") asks for one
	// when the archive's headers are encrypted, and with nothing to read on standard input
	// gives up (255): that is a missing password. Any other question it gives up at (255 after
	// "Write error ... [R]etry, [A]bort" on a full disk) is not.
	status_t Judge(Archiver& archiver, status_t textResult, const char* tolerated = nullptr) const;
	// An exit status that is no failure in this run.
	void Tolerate(int exitStatus) { fTolerated = exitStatus; }
	const BString& Errors() const { return fErrors; }
	int ExitStatus() const { return fExitStatus; }

private:
	BString fErrors;
	int fExitStatus = -1;
	bool fMayAskPassword = false;
	int fTolerated = 0;
};

#endif
