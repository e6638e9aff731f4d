#include "TarOutcome.h"

#include "ToolRun.h"

#include <string.h>

namespace {

// The lines of errors that the profile tolerates, each with its line end.
BString ToleratedLines(const ToolProfile& profile, const BString& errors)
{
	BString tolerated;
	const char* text = errors.String();
	while (*text != '\0') {
		const char* end = strchr(text, '\n');
		int32 length = end != nullptr ? (int32)(end - text) : (int32)strlen(text);
		BString line(text, length);
		line << "\n";
		if (ComplaintsOf(profile, line).IsEmpty() && BString(line).Trim().Length() > 0)
			tolerated << line;
		text += end != nullptr ? length + 1 : length;
	}
	return tolerated;
}

}	// namespace

const ToolProfile kTarReadingProfile = {
	"tar",
	{
		{0, 0, END_DONE, "success"},
		{1, 1, END_WARNING, "some files differ"},
		{2, 2, END_FAILURE, "fatal error", "Exiting with failure status due to previous errors"},
		{2, 2, END_FAILURE, "fatal error", "Error is not recoverable: exiting now"},
		// Without its closing line tar read on: its lines tell what it could not.
		{1, 128, END_WARNING, "an error tar's own lines judge"},
	},
	ERRORS_KEPT,
	{},
	{},
	{},
	{},
	nullptr,
	false,
	true,
};

const ToolProfile kTarChangeProfile = {
	"tar",
	{
		{0, 0, END_DONE, "success"},
		// For an append: a file changed while tar read it, as tar said.
		{1, 1, END_WARNING, "some files differ", ": file changed as we read it"},
		{1, 1, END_FAILURE, "some files differ"},
		{2, 2, END_FAILURE, "fatal error"},
	},
	COMPLAINTS_ON_ERRORS,
	{{nullptr, ": Removing leading `"}, {nullptr, ": file changed as we read it"}},
	{},
	{},
	{},
	nullptr,
	false,
	true,
};

status_t JudgeTarReading(Archiver& archiver, const ToolOutcome& run)
{
	return Judge(archiver, kTarReadingProfile, run, run.result);
}

status_t JudgeTarChange(Archiver& archiver, const ToolOutcome& run)
{
	// What the profile tolerates is a warning, whose text is kept.
	if (!run.cancelled)
		ReadErrorText(archiver, ToleratedLines(kTarChangeProfile, run.errors));
	return Judge(archiver, kTarChangeProfile, run, run.result);
}
