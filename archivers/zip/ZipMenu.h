// The settings menu's labels (they are the keys the operations look items up by) and what its
// marks turn into on the command lines.
#ifndef _ZIP_MENU_H
#define _ZIP_MENU_H

#include <Menu.h>
#include <String.h>

#define ZIP_LEVEL_NONE "0 (None)"
#define ZIP_LEVEL_BEST "9 (Best, default)"
#define ZIP_ADD_ATTRIBUTES "Add attributes"
#define ZIP_RECURSE "Recurse into folders"
#define ZIP_EXTRACT_ATTRIBUTES "Extract attributes"
#define ZIP_EXTRACT_FOLDERS "Extract folders"
#define ZIP_NEVER_OVERWRITE "Never overwrite existing files"
#define ZIP_UPDATE "Update files, create if needed"
#define ZIP_FRESHEN "Freshen existing files, create none"

BMenu* BuildZipSettingsMenu(const char* title);

// zip's level switch, "-0" to "-9" from the marked level; "-9" when none is marked.
BString ZipLevelSwitch(const BMenu* settings);
// unzip's overwrite switch: the first marked of never / update / freshen, else null.
const char* UnzipOverwriteSwitch(const BMenu* settings);

#endif
