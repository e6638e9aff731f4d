// How a 7za run ended. Today's 7za tells of failures on standard error ("ERROR: ...") and
// through its exit status: 0 done, 1 warning, 2 fatal (damaged data, wrong password), 7 a
// command-line error, 8 out of memory, 255 broken off (also on end of input at its password
// prompt: "Break signaled").
#ifndef _SEVEN_ZIP_OUTCOME_H
#define _SEVEN_ZIP_OUTCOME_H

#include <Archiver.h>

// RESULT_PASSWORD_ERROR when 7za wanted a password it was not given or found it wrong;
// RESULT_ARCHIVE_ERROR when it could not read the file as an archive; RESULT_ERRORS_FOUND for
// an exit status above 1 (or an unknown one), and for an "ERROR" on standard error with exit
// status 1; else RESULT_DONE (text on standard error after a success is kept, not counted). What counted goes to
// the archiver's ErrorText.
status_t JudgeOutcome(Archiver& archiver, const BString& errors, int exitStatus);

// The parser's result and the run's outcome as one: a password or archive error names the
// cause best, then whatever the parser found, then the outcome.
status_t CombineResults(status_t parsed, status_t outcome);

#endif
