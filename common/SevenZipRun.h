// One run of 7za from the argument list built in fPipeMgr: the user's password, if any, goes
// to 7za's prompt on standard input (never into the argument list, where any local user could
// read it), and how 7za ended is judged beside what the parser found.
#ifndef _SEVEN_ZIP_RUN_H
#define _SEVEN_ZIP_RUN_H

#include "ToolRun.h"

// prompts: how many times 7za may ask (the password is written once for each); moreErrors:
// complaints the parser found on standard output (where "-bse1" sends them), judged with
// standard error's. The archiver's ErrorText is cleared first.
status_t RunSevenZip(Archiver& archiver, const ToolRun::Parser& parser, bool runToEnd = false,
	int prompts = 1, const BString* moreErrors = nullptr);

// Today's 7za names damaged members and wrong passwords on standard error: a report handed
// back from standard output gets the archiver's ErrorText at its end.
void AppendSevenZipErrors(const Archiver& archiver, char*& report);

#endif
