// Where a host finds the add-ons: from the program's own place.
#ifndef _ADDON_FOLDER_H
#define _ADDON_FOLDER_H

#include <string>

// PREFIX/lib/archive/addons for an installed PREFIX/bin/PROGRAM (installedFromBin: that folder
// relative to bin/, null where the build names none), else the build's addons/ beside its bin/.
std::string DefaultAddonFolder(const char* installedFromBin);

#endif
