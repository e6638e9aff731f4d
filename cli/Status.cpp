/*
 * Turns result codes into exit statuses and prints failures, tool text and usage errors on stderr.
 * ReportFailure and ReportUsage also return the status, so a caller can report and exit in one
 * step.
 */
#include "Status.h"

#include "ArchiverAddon.h"
#include "Printable.h"

#include <stdio.h>

int ExitStatusFor(status_t result)
{
	if (result == RESULT_DONE)
		return kExitDone;
	if (result == RESULT_CANCELLED)
		return kExitCancelled;
	return kExitFailed;
}

int ReportFailure(status_t result, const std::string& detail)
{
	fprintf(stderr, "archive: %s (%s)%s%s\n", ResultText(result), StatusCode(result).c_str(),
		detail.empty() ? "" : ": ", detail.c_str());
	int status = ExitStatusFor(result);
	// Even a RESULT_DONE passed here gives 1, while a cancel keeps its 130.
	return status == kExitDone ? kExitFailed : status;
}

void ReportToolText(const char* text)
{
	if (text == nullptr)
		return;
	std::string printable = Printable(text, true);
	const char* line = printable.c_str();
	while (*line) {
		const char* end = line;
		while (*end && *end != '\n')
			end++;
		// Empty lines are dropped; a last line without a newline still prints.
		if (end > line)
			fprintf(stderr, "  %.*s\n", (int)(end - line), line);
		line = *end ? end + 1 : end;
	}
}

int ReportUsage(const std::string& message, const std::string& command)
{
	fprintf(stderr, "archive: %s\n", message.c_str());
	fprintf(stderr, "Try 'archive %s%s--help'.\n", command.c_str(), command.empty() ? "" : " ");
	return kExitUsage;
}
