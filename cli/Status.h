// Exit statuses and the one line every failure prints.
#ifndef _STATUS_H
#define _STATUS_H

#include "StatusText.h"

#include <SupportDefs.h>

#include <string>

enum {
	kExitDone = 0,
	kExitFailed = 1,
	kExitUsage = 2,
	kExitCancelled = 130
};

// 0 for RESULT_DONE, 130 for RESULT_CANCELLED, 1 for any other status.
int ExitStatusFor(status_t result);
// "archive: errors found (errf)", then ": detail" when given; returns the exit status.
int ReportFailure(status_t result, const std::string& detail = "");
// Lines of a tool's error text, indented under the failure line.
void ReportToolText(const char* text);
// A usage error: the message and where to find help; returns 2.
int ReportUsage(const std::string& message, const std::string& command = "");

#endif
