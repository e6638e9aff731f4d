// Building the settings menu and reading its marks. Labels are the keys: items are found by
// their exact label anywhere in the menu.
#ifndef _SETTINGS_MENU_H
#define _SETTINGS_MENU_H

#include <Menu.h>
#include <MenuItem.h>

#include <initializer_list>

struct CheckItem {
	const char* label;
	bool marked;
};

// A menu titled so, items in a column.
BMenu* NewSettingsMenu(const char* title);
// Radio mode, items without messages, the item at markedIndex marked.
BMenu* NewRadioSubmenu(const char* title, std::initializer_list<const char*> labels,
	int32 markedIndex);
// Radio mode off, each item with a MSG_MENU_ITEM message of its own.
BMenu* NewCheckSubmenu(const char* title, std::initializer_list<CheckItem> items);

// Of the submenu holding the item labelled anyLabel: the marked item's index, or -1.
int32 MarkedIndex(const BMenu* settings, const char* anyLabel);
// ... and its label, or null.
const char* MarkedLabel(const BMenu* settings, const char* anyLabel);
// Whether the item labelled so is marked (false when there is no such item).
bool IsMarked(const BMenu* settings, const char* label);

#endif
