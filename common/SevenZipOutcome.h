// How a 7za run ended, as Judge reads it. Today's 7za tells of failures on standard error
// ("ERROR: ...") and through its exit status: 0 done, 1 warning, 2 fatal (damaged data, wrong
// password), 7 a command-line error, 8 out of memory, 255 broken off (also on end of input at
// its password prompt: "Break signaled").
#ifndef _SEVEN_ZIP_OUTCOME_H
#define _SEVEN_ZIP_OUTCOME_H

#include "ToolProfile.h"

// RESULT_PASSWORD_ERROR when 7za wanted a password it was not given or found it wrong;
// RESULT_ARCHIVE_ERROR when it could not read the file as an archive; RESULT_ERRORS_FOUND for
// an exit status above 1 (or an unknown one), and for an "ERROR" on standard error with exit
// status 1; else what the parser found. Text on standard error is kept in ErrorText, and
// counts only as the exit status says.
extern const ToolProfile kSevenZipProfile;

#endif
