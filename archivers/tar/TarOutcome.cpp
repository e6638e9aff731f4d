#include "TarOutcome.h"

#include "ArchiverAddon.h"
#include "ToolRun.h"

#include <string.h>

#include <string>

namespace {

const char* const kTarFailed = "Exiting with failure status due to previous errors";
const char* const kTarGaveUp = "Error is not recoverable: exiting now";
const char* const kTarRemovedLeading = ": Removing leading `";

// Whether every line of the text is one of tar's warnings about names it stores changed.
bool OnlyNameWarnings(const BString& complaints)
{
	const char* line = complaints.String();
	while (*line != '\0') {
		const char* end = strchr(line, '\n');
		size_t length = end != nullptr ? (size_t)(end - line) : strlen(line);
		std::string text(line, length);
		if (text.find_first_not_of(" \t\r") != std::string::npos
			&& text.find(kTarRemovedLeading) == std::string::npos)
			return false;
		line += length;
		if (*line == '\n')
			line++;
	}
	return true;
}

}	// namespace

BString ToolEndText(const char* tool, int exitStatus)
{
	BString text;
	if (exitStatus == 0)
		return text;
	text << tool << ": ";
	if (exitStatus < 0)
		text << "its end was not seen";
	else if (exitStatus > 128)
		text << "killed by signal " << exitStatus - 128;
	else
		text << "ended with status " << exitStatus;
	return text << "\n";
}

status_t CheckToolEnd(Archiver& archiver, status_t result, const char* tool, int exitStatus)
{
	if (result != RESULT_DONE || exitStatus == 0)
		return result;
	ReadErrorText(archiver, ToolEndText(tool, exitStatus));
	return RESULT_ERRORS_FOUND;
}

status_t TarWarningsOrFailure(Archiver& archiver, status_t result, const BString& complaints,
	int exitStatus)
{
	if (result != RESULT_DONE)
		return result;
	bool failed = complaints.FindFirst(kTarFailed) >= 0 || complaints.FindFirst(kTarGaveUp) >= 0;
	if (!complaints.IsEmpty())
		ReadErrorText(archiver, complaints);
	if (failed)
		return RESULT_ERRORS_FOUND;
	// Without such a line only a death by signal, or an end never seen, says the run failed.
	bool silentFailure = exitStatus < 0 || exitStatus > 128;
	return silentFailure ? CheckToolEnd(archiver, result, "tar", exitStatus) : result;
}

status_t TarChangeEnd(Archiver& archiver, status_t result, const BString& complaints,
	int exitStatus)
{
	if (result != RESULT_DONE)
		return result;
	if (!complaints.IsEmpty()) {
		status_t read = ReadErrorText(archiver, complaints);
		if (!OnlyNameWarnings(complaints))
			return read;
	}
	return CheckToolEnd(archiver, result, "tar", exitStatus);
}
