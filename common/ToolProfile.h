// How a tool's run ended, read from a table per tool: its exit statuses as its manual gives
// them, which of its streams carry complaints, the lines that are none, and the words that
// tell a password, a damaged archive or a full disk. One Judge reads every tool's profile.
#ifndef _TOOL_PROFILE_H
#define _TOOL_PROFILE_H

#include "ToolRun.h"

#include <Archiver.h>

#include <vector>

enum ToolEndKind {
	END_DONE,			// the work was done
	END_WARNING,		// done, with a warning: its text is kept (see warningPasses)
	END_FAILURE,		// RESULT_ERRORS_FOUND
	END_PASSWORD,		// RESULT_PASSWORD_ERROR
	END_DAMAGE,			// RESULT_ERRORS_FOUND: the archive is damaged
	END_DISK_FULL		// RESULT_ERRORS_FOUND: a file could not be written
};

// An ExitMeaning whose "when" is kSilentText holds where the run's text said nothing.
extern const char* const kSilentText;

struct ExitMeaning {
	int first;					// a status, or a range first..last; -1: the end is unknown
	int last;
	ToolEndKind kind;
	const char* meaning;		// in the words of the tool's manual
	// When set, the entry holds only where the run's text (its error stream and the
	// archiver's ErrorText) holds this; else the next entry for the status is read.
	const char* when = nullptr;
};

// A line that is no complaint: it begins with begins (when set) and holds holds (when set).
struct ToleratedLine {
	const char* begins;
	const char* holds;
};

// A full disk in the tool's words: the line holding marker names the file it could not
// write, after marker and up to subjectEnd (or the line end).
struct DiskFullMarker {
	const char* marker;
	const char* subjectEnd;
};

enum ComplaintStreams {
	COMPLAINTS_ON_OUTPUT = 1,	// the parser reads them there (Judge is given its result)
	COMPLAINTS_ON_ERRORS = 2,	// every line of the error stream not tolerated counts
	ERRORS_KEPT = 4				// the error stream's text is kept, and how the tool ended
								// decides whether it counts
};

struct ToolProfile {
	const char* name;			// as the explanation lines name the tool
	// Read in order, the first entry that holds for a status decides. A status no entry
	// holds for is a death by signal above 128, else a failure.
	std::vector<ExitMeaning> exits;
	unsigned complaints = COMPLAINTS_ON_ERRORS;
	std::vector<ToleratedLine> tolerated;
	// In the error stream: the password was missing or wrong (RESULT_PASSWORD_ERROR); the
	// file is no archive the tool can read (RESULT_ARCHIVE_ERROR); a full disk.
	std::vector<const char*> passwordMarkers;
	std::vector<const char*> damageMarkers;
	std::vector<DiskFullMarker> diskFullMarkers;
	// A password complaint the markers cannot tell, read from the error stream.
	bool (*passwordSaid)(const char* errors) = nullptr;
	// Whether a warning lets the run pass whatever the text said (unzip's warnings come on its
	// error stream and were counted as complaints), or leaves the text's result standing.
	bool warningPasses = false;
	// How EndText words a death by signal: "NAME: killed by signal N" where set (the words
	// tar's and the compressors' runs have always used), else "NAME: ended by signal N".
	bool killedBySignal = false;

	// The profile with status read as done in this run, before any other entry.
	ToolProfile Tolerating(int status, const char* meaning) const;
	// The profile with one more tolerated line.
	ToolProfile AlsoTolerating(ToleratedLine line) const;
	// The first entry that holds for status, given the run's text; null when none does.
	const ExitMeaning* EntryFor(int status, const char* text, bool silent) const;
};

// The operation's status from a run's outcome, read with the tool's profile. textResult is
// what the text said: the parser's result, or the run's (ReadErrStream's where it read the
// error stream); RESULT_CANCELLED is returned as it is, and so is a cancelled run, and -1
// when the tool did not start. The error stream's complaints go to ErrorText, and where a failing end is not explained
// by any text a line says why, worded one way for every tool:
// "unzip: exit status 2: the archive's format is damaged".
status_t Judge(Archiver& archiver, const ToolProfile& profile, const ToolOutcome& run,
	status_t textResult);

// The error stream without its blank lines and the lines the profile tolerates.
BString ComplaintsOf(const ToolProfile& profile, const BString& errors);

// The explanation line of an end: "NAME: exit status N: MEANING", "NAME: ended by signal N",
// "NAME: how the tool ended is not known", with a line end.
BString EndText(const ToolProfile& profile, int exitStatus);

#endif
