// The add-on's settings menu as the user sees and changes it: --set "SUBMENU/ITEM" marks a
// radio item, --set "SUBMENU/ITEM=on|off" a check item, by the menu's own labels.
#ifndef _MENU_SETTINGS_H
#define _MENU_SETTINGS_H

#include <Menu.h>

#include <string>
#include <vector>

// False with a message when the setting names no item or gives the wrong kind of value. An
// item is found by its label, or by its label without the note in brackets at its end
// ("Compression Level/9" for "9 (Best, default)").
bool ApplySetting(BMenu* menu, const std::string& setting, std::string& error);
// --level: marks the item of the "Compression Level" choice that stands for the level on one
// scale for every format, 0 no compression, 1 the fastest, 9 the best. Where the format numbers
// its levels upwards within 0 to 9, the level is its own number (or the nearest it has); where
// it numbers them otherwise (zstd 1 to 19, arj's methods 4 to 1), 1 to 9 are spread over its
// levels from the fastest to the best. False with a message ("has no ...") where the format has
// no such choice or no level 0.
bool ApplyLevel(BMenu* menu, int level, std::string& error);
// The menu with its marks, for people; "no settings" when there is no menu.
std::string MenuText(const BMenu* menu, const char* typeName);
std::string MenuJson(const BMenu* menu, const char* typeName);
// Whether one of the user's --set choices is about files that exist ("Never overwrite existing
// files", "Update files", "Freshen", "Always overwrite", "Rename"): then the format's tool
// decides, and the command does not refuse.
bool SettingsDecideOverwriting(const std::vector<std::string>& settings);

#endif
