/*
 * Reads and changes a settings menu made of submenus of items. ApplySetting splits a trailing on
 * or off from the setting, has Find resolve the rest to an item, and lets the submenu's radio mode
 * decide whether that value is refused or required. MenuText, MenuJson and the list in an error
 * message share one walk, ForEachSubmenu. No state is kept here: the marks live in the menu's own
 * items.
 */
#include "MenuSettings.h"

#include "Json.h"

#include <MenuItem.h>

#include <vector>

namespace {

struct Choice {
	BMenu* submenu;
	BMenuItem* item;
};

BMenu* SubmenuNamed(const BMenu* menu, const std::string& title)
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenu* submenu = menu->SubmenuAt(i);
		if (submenu != nullptr && title == submenu->Name())
			return submenu;
	}
	return nullptr;
}

// Takes the first match in menu order. Items that open a submenu are passed over even when their
// label fits, since they cannot be set.
BMenuItem* ItemLabelled(const BMenu* menu, const std::string& label)
{
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		if (item != nullptr && item->Submenu() == nullptr && label == item->Label())
			return item;
	}
	return nullptr;
}

// "SUBMENU/ITEM": labels may hold "/" themselves, so every split is tried. A label alone is
// taken when exactly one item of all submenus carries it.
bool Find(const BMenu* menu, const std::string& path, Choice& choice)
{
	// For "A/B/C" this tries item "B/C" in submenu "A", then item "C" in submenu "A/B". The first
	// split that names a real item wins.
	for (size_t slash = path.find('/'); slash != std::string::npos;
		slash = path.find('/', slash + 1)) {
		BMenu* submenu = SubmenuNamed(menu, path.substr(0, slash));
		BMenuItem* item = submenu ? ItemLabelled(submenu, path.substr(slash + 1)) : nullptr;
		if (item != nullptr) {
			choice = {submenu, item};
			return true;
		}
	}
	int found = 0;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenu* submenu = menu->SubmenuAt(i);
		BMenuItem* item = submenu ? ItemLabelled(submenu, path) : nullptr;
		if (item != nullptr) {
			choice = {submenu, item};
			found++;
		}
	}
	// With several matches choice holds the last one although the result is false, so a caller
	// must go by the result and not by choice.
	return found == 1;
}

// Calls visit(submenu, items) for each submenu, with the items a user can set there: the
// labelled items that open no submenu.
template<typename Visit>
void ForEachSubmenu(const BMenu* menu, Visit visit)
{
	for (int32 i = 0; menu != nullptr && i < menu->CountItems(); i++) {
		BMenu* submenu = menu->SubmenuAt(i);
		if (submenu == nullptr)
			continue;
		std::vector<BMenuItem*> items;
		for (int32 k = 0; k < submenu->CountItems(); k++) {
			BMenuItem* item = submenu->ItemAt(k);
			if (item != nullptr && item->Submenu() == nullptr && *item->Label() != '\0')
				items.push_back(item);
		}
		visit(submenu, items);
	}
}

std::string Choices(const BMenu* menu)
{
	std::string text;
	ForEachSubmenu(menu, [&](BMenu* submenu, const std::vector<BMenuItem*>& items) {
		for (BMenuItem* item : items)
			text += "\n  \"" + std::string(submenu->Name()) + "/" + item->Label() + "\""
				+ (submenu->IsRadioMode() ? "" : "=on|off");
	});
	return text;
}

}	// namespace

bool ApplySetting(BMenu* menu, const std::string& setting, std::string& error)
{
	if (menu == nullptr || menu->CountItems() == 0) {
		error = "this format has no settings";
		return false;
	}
	std::string path = setting;
	std::string value;
	// Only the last "=" counts, and only before on or off: "Level=5=on" gives the path "Level=5"
	// and the value "on", while "Level=5" stays whole as a path.
	size_t equals = setting.rfind('=');
	if (equals != std::string::npos) {
		std::string tail = setting.substr(equals + 1);
		if (tail == "on" || tail == "off") {
			path = setting.substr(0, equals);
			value = tail;
		}
	}
	Choice choice;
	if (!Find(menu, path, choice)) {
		// "...=on" may be part of a label after all.
		if (!value.empty() && Find(menu, setting, choice)) {
			path = setting;
			// The "=on" was part of the label, so no value was given: a radio item is marked
			// below, a check item still gets the message asking for one.
			value.clear();
		} else {
			error = "no setting \"" + path + "\"; the settings are:" + Choices(menu);
			return false;
		}
	}
	// A radio item accepts no value or "on". Marking it makes the menu unmark its siblings,
	// whereas "off" would leave the group without a choice.
	if (choice.submenu->IsRadioMode()) {
		if (value == "off") {
			error = "\"" + path + "\" is one of a choice: mark another item instead of =off";
			return false;
		}
		choice.item->SetMarked(true);
		return true;
	}
	if (value.empty()) {
		error = "\"" + path + "\" is an on/off setting: add =on or =off";
		return false;
	}
	choice.item->SetMarked(value == "on");
	return true;
}

std::string MenuText(const BMenu* menu, const char* typeName)
{
	if (menu == nullptr || menu->CountItems() == 0)
		return std::string(typeName) + ": no settings\n";
	std::string text = std::string(typeName) + " settings:\n";
	ForEachSubmenu(menu, [&](BMenu* submenu, const std::vector<BMenuItem*>& items) {
		bool radio = submenu->IsRadioMode();
		text += std::string(submenu->Name()) + (radio ? " (one of):\n" : " (each on or off):\n");
		for (BMenuItem* item : items) {
			const char* mark = radio ? (item->IsMarked() ? "(*)" : "( )")
				: (item->IsMarked() ? "[x]" : "[ ]");
			text += std::string("  ") + mark + " " + item->Label() + "\n";
		}
	});
	return text;
}

std::string MenuJson(const BMenu* menu, const char* typeName)
{
	// A null menu needs no check of its own here: ForEachSubmenu then visits nothing and the list
	// stays empty.
	std::vector<std::string> submenus;
	ForEachSubmenu(menu, [&](BMenu* submenu, const std::vector<BMenuItem*>& items) {
		std::vector<std::string> objects;
		for (BMenuItem* item : items)
			objects.push_back(JsonObject().AddString("label", item->Label())
				.Add("marked", JsonBool(item->IsMarked())).Text(3));
		submenus.push_back(JsonObject().AddString("title", submenu->Name())
			.Add("radio", JsonBool(submenu->IsRadioMode())).Add("items", JsonArray(objects, 3))
			.Text(1));
	});
	return JsonObject().AddString("format", typeName).Add("menus", JsonArray(submenus, 1))
		.Text() + "\n";
}
