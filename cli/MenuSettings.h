// The add-on's settings menu as the user sees and changes it: --set "SUBMENU/ITEM" marks a
// radio item, --set "SUBMENU/ITEM=on|off" a check item, by the menu's own labels.
#ifndef _MENU_SETTINGS_H
#define _MENU_SETTINGS_H

#include <Menu.h>

#include <string>

// False with a message when the setting names no item or gives the wrong kind of value.
bool ApplySetting(BMenu* menu, const std::string& setting, std::string& error);
// The menu with its marks, for people; "no settings" when there is no menu.
std::string MenuText(const BMenu* menu, const char* typeName);
std::string MenuJson(const BMenu* menu, const char* typeName);

#endif
