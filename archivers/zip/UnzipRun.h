// What the installed unzip says beyond its text: how it ended, and which switches it knows.
#ifndef _UNZIP_RUN_H
#define _UNZIP_RUN_H

#include "ToolProfile.h"

#include <Archiver.h>

// unzip's ends, read by Judge: its exit statuses, and the notes on its error stream that are
// no complaint.
extern const ToolProfile kUnzipProfile;

// Whether this unzip takes "-J" (keep no file attributes): only some builds have it, and one
// without prints its usage and does nothing. Asked of the tool once per add-on object.
bool UnzipTakesJunkAttributes(Archiver& archiver);

#endif
