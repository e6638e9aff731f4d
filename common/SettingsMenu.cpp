/*
 * Builds settings submenus and reads the choices back by label. The readers find any one item of a
 * submenu, go from it to the menu that holds it, and ask that menu for its marked item, so callers
 * need not keep pointers to the submenus. A null settings menu or an unknown label gives -1, null
 * or false.
 */
#include "SettingsMenu.h"

#include "ArchiverAddon.h"

#include <Message.h>

BMenu* NewSettingsMenu(const char* title)
{
	return new BMenu(title, B_ITEMS_IN_COLUMN);
}

BMenu* NewRadioSubmenu(const char* title, std::initializer_list<const char*> labels,
	int32 markedIndex)
{
	BMenu* menu = new BMenu(title, B_ITEMS_IN_COLUMN);
	menu->SetRadioMode(true);
	int32 index = 0;
	for (const char* label : labels) {
		BMenuItem* item = new BMenuItem(label, nullptr);
		// Index 1 marks the second label; an index outside the list, such as -1, marks none.
		item->SetMarked(index++ == markedIndex);
		menu->AddItem(item);
	}
	return menu;
}

BMenu* NewCheckSubmenu(const char* title, std::initializer_list<CheckItem> items)
{
	BMenu* menu = new BMenu(title, B_ITEMS_IN_COLUMN);
	menu->SetRadioMode(false);
	for (const CheckItem& check : items) {
		BMenuItem* item = new BMenuItem(check.label, new BMessage(MSG_MENU_ITEM));
		item->SetMarked(check.marked);
		menu->AddItem(item);
	}
	return menu;
}

namespace {

BMenuItem* marked_item(const BMenu* settings, const char* anyLabel)
{
	BMenuItem* item = settings ? settings->FindItem(anyLabel) : nullptr;
	// Where several items are marked, FindMarked returns the first.
	return item && item->Menu() ? item->Menu()->FindMarked() : nullptr;
}

}	// namespace

int32 MarkedIndex(const BMenu* settings, const char* anyLabel)
{
	BMenuItem* marked = marked_item(settings, anyLabel);
	return marked ? marked->Menu()->IndexOf(marked) : -1;
}

const char* MarkedLabel(const BMenu* settings, const char* anyLabel)
{
	BMenuItem* marked = marked_item(settings, anyLabel);
	return marked ? marked->Label() : nullptr;
}

bool IsMarked(const BMenu* settings, const char* label)
{
	BMenuItem* item = settings ? settings->FindItem(label) : nullptr;
	return item != nullptr && item->IsMarked();
}
