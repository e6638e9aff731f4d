// The settings menu's labels (the keys the operations look items up by) and the switches its
// marks give.
#ifndef _Z7_MENU_H
#define _Z7_MENU_H

#include <Menu.h>
#include <String.h>

#define Z7_LEVEL_NONE "0 (None)"
#define Z7_LEVEL_DEFAULT "5 (Default)"
#define Z7_SOLID "Use solid blocks"
#define Z7_MULTITHREAD "Use multi-threading (for multi CPU PCs)"
#define Z7_ALWAYS_OVERWRITE "Always overwrite (Default)"
#define Z7_NEVER_OVERWRITE "Never overwrite existing files"
#define Z7_RENAME_EXISTING "Rename existing files"
#define Z7_RENAME_EXTRACTED "Rename extracted files"

BMenu* Build7zSettingsMenu(const char* title);

// "-mx" and the first character of the marked level's label; "-mx5" when none is marked.
BString LevelSwitch(const BMenu* settings);
// "-aos", "-aot", "-aou" for the first marked of never / rename existing / rename extracted,
// else "-aoa".
const char* OverwriteSwitch(const BMenu* settings);

#endif
