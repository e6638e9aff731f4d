#ifndef _MIME_STAMP_H
#define _MIME_STAMP_H

#include <Archiver.h>

// Sets the file type of the archive at fArchivePath to the add-on's first MIME type; a node
// that cannot be opened, or already has a type (the user's or another program's), is left alone,
// and nothing is reported.
void StampMimeType(const Archiver& archiver);

#endif
