// The settings menu's labels (they are the keys the operations look items up by) and what its
// marks turn into on rar's and unrar's command lines.
#ifndef _RAR_MENU_H
#define _RAR_MENU_H

#include <Menu.h>
#include <String.h>

#define RAR_LEVEL_NONE "0 (None)"
#define RAR_DISABLE_SOLID "Disable solid archive"
#define RAR_RECOVERY_RECORD "Add recovery record"
#define RAR_RECURSE "Recurse into folders"
#define RAR_MULTIMEDIA "Multimedia compression"
#define RAR_ALWAYS_OVERWRITE "Always overwrite (Default)"
#define RAR_NEVER_OVERWRITE "Never overwrite existing files"
#define RAR_UPDATE "Update files, create if needed"
#define RAR_FRESHEN "Freshen existing files, create none"
#define RAR_ATTRIBUTES "Process attributes"
#define RAR_KEEP_BROKEN "Keep broken extracted files"

BMenu* BuildRarSettingsMenu(const char* title);

// rar's level switch, "-m0" to "-m5", from the position of the marked level.
BString RarLevelSwitch(const BMenu* settings);
// unrar's overwrite switch: the first marked of never / update / freshen, else "-o+".
const char* UnrarOverwriteSwitch(const BMenu* settings);

#endif
