// What the add-ons that make volume sets share: the size a files message asks for, and putting
// the volumes a tool wrote in its work folder beside the archive.
#ifndef _VOLUME_FILES_H
#define _VOLUME_FILES_H

#include <SupportDefs.h>

#include <string>
#include <utility>
#include <vector>

class BMessage;

// The "volume size" (int64, bytes) of a files message: 0 when the field is absent, -1 when it
// is there but no int64 above 0.
int64 RequestedVolumeSize(const BMessage* files);

// Moves each file (from, to) in order, never over a file that is there: a hard link, or a
// rename where the file system takes no link and nothing is in the way. False when one cannot
// be moved, with those moved already taken back and why in problem (naming the leaf).
bool PlaceNewFiles(const std::vector<std::pair<std::string, std::string>>& moves,
	std::string& problem);

#endif
