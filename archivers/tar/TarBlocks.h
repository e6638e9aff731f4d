// Where members of an archive start, as "tar -tR" tells it ("block 12: name"), and the names
// tar would store for files to add ("tar -cv -f /dev/null", which reads no file's data):
// what a change needs to know before tar changes the archive in place.
#ifndef _TAR_BLOCKS_H
#define _TAR_BLOCKS_H

#include <Archiver.h>

#include <stdio.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

// A tar block's size. A file shorter than one is no tar archive (tar's listing says so), yet
// tar -r takes it for an empty one and writes behind what it holds.
const off_t kTarBlockBytes = 512;

// RESULT_ERRORS_FOUND, with "tar: ARCHIVE does not hold a tar archive" in the error text.
status_t NoTarArchive(Archiver& archiver, const char* archive);

struct TarBlock {
	off_t block;		// the 512-byte block where tar found the member
	std::string name;	// as tar prints it, with its escapes
};

// The members of a "tar -tR" listing, in archive order; the end-of-archive and end-of-file
// lines are no members.
std::vector<TarBlock> ReadTarBlocks(FILE* listing);

// The name tar stores for a path it is given, as it prints it: without what leads up to the
// last ".." component, and without leading slashes ("Removing leading `/' from member names").
std::string StoredName(const std::string& given);

#endif
