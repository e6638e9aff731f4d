// The folder of its own that a whole extraction gets when its members would spill over the
// destination.
#ifndef _OWN_FOLDER_H
#define _OWN_FOLDER_H

#include <List.h>

#include <stddef.h>

#include <string>

// How many things the listed members put at the top of the destination, counted up to enough.
size_t TopLevelCount(const BList& entries, size_t enough = 2);

// Whether a whole extraction goes into a folder of its own: when it puts more than one thing at
// the top, or when the archive is damaged (its listing may stop short of what it holds).
bool NeedsOwnFolder(size_t topCount, bool damaged);

// The name of the folder an archive is extracted into: its name without the extension and
// without the number of a volume ("photos.tar.gz", "photos.part1.rar", "photos.7z.001" and
// "photos.r00" all give "photos").
std::string FolderNameFor(std::string leaf, const std::string& extension);

// The attempt-th choice for that folder in destination: "photos", then "photos-1", ...
std::string OwnFolderName(const std::string& destination, const std::string& archivePath,
	const char* extension, int attempt);

#endif
