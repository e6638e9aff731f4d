// What the window decides the way the archive command does, in the window's own minimal form:
// the listing columns an add-on may hide, where the add-ons are, what an extraction would
// overwrite, the folder of its own for an archive that would spill its members, requests cut
// to fit a command line, the scratch name of a new archive, and a status in words.
#ifndef _HOST_RULES_H
#define _HOST_RULES_H

#include "EntryModel.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

class Archiver;

namespace HostRules {

// Whether the add-on hides each of the window's columns (HiddenColumns over the host's list of
// listing columns: Name, Size, Packed, Ratio, Path, Date, Method, CRC).
std::vector<bool> HiddenColumns(Archiver* archiver);

// PREFIX/lib/archive/addons for an installed PREFIX/bin/archive-manager, else the build's
// addons/ beside its bin/.
std::string AddonFolder();

// The members (listed paths; a "/" at the end for folders) whose place in destination is
// already taken: by anything for a file, by what is not a folder for a folder.
std::vector<std::string> InTheWay(const std::string& destination,
	const std::vector<std::pair<std::string, bool>>& members);

// Where a whole extraction goes: destination itself when the archive holds one thing at its
// top (topCount: a folder, or a single file), else a new folder named after the archive (its name
// without the extension, made unique with " (2)", ...), so that an archive of loose members
// does not spill them. The folder is not made here.
std::string ExtractionFolder(const std::string& destination, const std::string& archivePath,
	const char* extension, size_t topCount);

// The members in requests that each keep a tool's command line within the system's limit.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& members);

// A free name beside the archive that ends with the archive's own name, for making it there
// and renaming it into place once complete.
std::string ScratchNameFor(const std::string& archivePath);

// "errors found (errf)".
std::string StatusInWords(status_t result);

}	// namespace HostRules

#endif
