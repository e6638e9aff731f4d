// What "lha -p" prints: every file member of the archive, in the order of its listing, as a
// line "::::::::", a line with its name, another "::::::::" and then its data.
#ifndef _LHA_PRINTED_H
#define _LHA_PRINTED_H

#include <List.h>
#include <String.h>

#include <stdio.h>

// Reads printed to its end and checks each file member of listing (ArchiveEntry*, as the
// verbose listing gave them) against its listed size and CRC. True when all of them came whole
// and sound; otherwise problems names each one that did not, a line each.
bool CheckPrintedMembers(FILE* printed, const BList& listing, BString& problems);

#endif
