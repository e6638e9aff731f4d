// How tar's runs ended, read by Judge: tar's manual (RETURN VALUE) gives 0 for success, 1 for
// "some files differ" (for an append: a file changed while tar read it, the archive holding what
// it read), 2 for a fatal error; a program tar ran passes its own status on.
#ifndef _TAR_OUTCOME_H
#define _TAR_OUTCOME_H

#include "ToolProfile.h"

#include <Archiver.h>

// The reading runs (-t, -x). tar warns on its error stream without failing (a leading "/" or
// "../" removed, a lone zero block, an unknown pax keyword) and closes every failed run with a
// line saying so: all it says is kept in the error text, and a fatal status fails the run
// where that line stands, or where it died by a signal or was never seen to end.
extern const ToolProfile kTarReadingProfile;

// The changes (-r, --delete), which must not pass a complaint as success: tar's warnings about
// the names it stores ("Removing leading `/' from member names", from hard link targets too,
// and "../") and the files that changed while it read them are kept in the error text without
// failing; any other line, or an end other than these, fails.
extern const ToolProfile kTarChangeProfile;

// The run judged with kTarReadingProfile, its parser's result for what its text said.
status_t JudgeTarReading(Archiver& archiver, const ToolOutcome& run);

// The run judged with kTarChangeProfile: its warnings go to the error text first, where the
// profile tolerates them as no complaint.
status_t JudgeTarChange(Archiver& archiver, const ToolOutcome& run);

#endif
