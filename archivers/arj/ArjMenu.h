// The settings menu's labels (they are the keys the operations look items up by) and what its
// marks turn into on arj's command lines.
#ifndef _ARJ_MENU_H
#define _ARJ_MENU_H

#include <Menu.h>

#define ARJ_LEVEL_NONE "0 (None)"
#define ARJ_LEVEL_FASTEST "4 (Fastest)"
#define ARJ_LEVEL_BEST "1 (Best, Default)"
#define ARJ_RECURSE "Recurse into folders"
#define ARJ_UPDATE "Update files (new and newer)"
#define ARJ_FRESHEN "Freshen existing files"
#define ARJ_VOLUMES "Enable multiple volumes"

BMenu* BuildArjSettingsMenu(const char* title);

// arj's method switch from the marked level's label: "-m0" to "-m4", "-m1" for any other.
const char* ArjLevelSwitch(const BMenu* settings);
// "-u" when updating is marked, else "-f" when freshening is, else null.
const char* ArjOverwriteSwitch(const BMenu* settings);

#endif
