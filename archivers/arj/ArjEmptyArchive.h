// arj removes an archive once its last member is deleted ("Deleting empty archive NAME"), and
// reads an archive without members as a failure of its own: "0 file(s)", then
// "Found 1 error(s)!" and exit status 1. The add-on keeps such an archive in arj's own form,
// the main header of the archive it was followed by the end mark, and lists it as empty.
// No arj command leaves such a file (arj 3.10: "d" of the last member removes the archive, "a"
// with nothing to add writes none, -k and -jk keep nothing): so these few bytes are the one
// place an add-on writes archive data itself.
#ifndef _ARJ_EMPTY_ARCHIVE_H
#define _ARJ_EMPTY_ARCHIVE_H

#include <SupportDefs.h>

// Writes to path (created, or emptied) an archive without members that keeps the main header
// of the archive at original. B_ERROR when original has no sound main header or path cannot
// be written.
status_t WriteEmptyArchive(const char* original, const char* path);

#endif
