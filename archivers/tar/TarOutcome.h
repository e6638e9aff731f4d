// What a tool's exit says where its text says nothing: a run that did not end with status 0
// (a fatal status, a signal, or an end that was never seen) is no success.
#ifndef _TAR_OUTCOME_H
#define _TAR_OUTCOME_H

#include <Archiver.h>

// "tar: ended with status 2", "tar: killed by signal 9", "tar: its end was not seen", with a
// line end; empty for status 0.
BString ToolEndText(const char* tool, int exitStatus);

// result unless it is RESULT_DONE and the run did not end with status 0: then
// RESULT_ERRORS_FOUND, with the way it ended added to the archiver's error text.
status_t CheckToolEnd(Archiver& archiver, status_t result, const char* tool, int exitStatus);

// For tar, which warns on its error stream without failing (a leading "/" or "../" removed, a
// lone zero block, an unknown pax keyword) and ends every failed run with a line saying so: a
// run with such a line, killed by a signal or never seen to end is RESULT_ERRORS_FOUND; a sound
// run's warnings are kept in the error text and the result stays. All tar said is error text.
status_t TarWarningsOrFailure(Archiver& archiver, status_t result, const BString& complaints,
	int exitStatus);

// For a change (tar -r, tar --delete), which must not pass a complaint as success: lines that
// are tar's known warnings ("Removing leading `/' from member names", from hard link targets
// too, and "../") are kept in the error text without failing; any other line, or an end other
// than status 0, is RESULT_ERRORS_FOUND.
status_t TarChangeEnd(Archiver& archiver, status_t result, const BString& complaints,
	int exitStatus);

#endif
