/*
 * Finds items in a format's settings menu by their labels and marks them, or lists the menu with
 * its marks. The menu itself holds the state: ApplySetting and ApplyLevel change the marks on its
 * items, and a later MenuText or MenuJson reads them back. Settings sit one level down, in
 * submenus whose radio mode decides whether an item is one of a choice or a switch of its own.
 * SettingsDecideOverwriting looks at the typed settings alone.
 */
#include "MenuSettings.h"

#include "Json.h"

#include <MenuItem.h>

#include <ctype.h>
#include <stdlib.h>

#include <vector>

namespace {

// Both pointers are borrowed from the menu and last only as long as it does.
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

// The label without a note in brackets at its end: "9" for "9 (Best, default)".
std::string WithoutNote(const std::string& label)
{
	size_t open = label.rfind(" (");
	return open != std::string::npos && open > 0 && label.back() == ')' ? label.substr(0, open)
		: label;
}

BMenuItem* ItemLabelled(const BMenu* menu, const std::string& label)
{
	BMenuItem* plain = nullptr;
	int plainCount = 0;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		if (item == nullptr || item->Submenu() != nullptr)
			continue;
		// An exact label wins at once; a shortened one counts only when it is the only one. With
		// "Fast (a)" and "Fast (b)", "Fast" finds neither.
		if (label == item->Label())
			return item;
		if (WithoutNote(item->Label()) == label) {
			plain = item;
			plainCount++;
		}
	}
	return plainCount == 1 ? plain : nullptr;
}

// "SUBMENU/ITEM": labels may hold "/" themselves, so every split is tried. A label alone is
// taken when exactly one item of all submenus carries it.
bool Find(const BMenu* menu, const std::string& path, Choice& choice)
{
	// "A/B/C" is tried as "A" with "B/C", then as "A/B" with "C"; the first split that names an
	// item wins.
	for (size_t slash = path.find('/'); slash != std::string::npos;
		slash = path.find('/', slash + 1)) {
		BMenu* submenu = SubmenuNamed(menu, path.substr(0, slash));
		BMenuItem* item = submenu ? ItemLabelled(submenu, path.substr(slash + 1)) : nullptr;
		if (item != nullptr) {
			choice = {submenu, item};
			return true;
		}
	}
	// choice is filled even when several submenus match, so it may be used only when the result is
	// true.
	int found = 0;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenu* submenu = menu->SubmenuAt(i);
		BMenuItem* item = submenu ? ItemLabelled(submenu, path) : nullptr;
		if (item != nullptr) {
			choice = {submenu, item};
			found++;
		}
	}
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
			// An item with an empty label is left out, as there is nothing to type for it.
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
	// Only a tail of exactly "on" or "off" is a value; any other "=" stays in the label.
	// "S/X=on=on" thus switches on an item labelled "X=on".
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
			value.clear();
		} else {
			error = "no setting \"" + path + "\"; the settings are:" + Choices(menu);
			return false;
		}
	}
	// A radio item takes =on or no value at all. Marking it makes the menu unmark the others,
	// while =off would not say which one to mark instead.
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

bool ApplyLevel(BMenu* menu, int level, std::string& error)
{
	BMenu* levels = menu != nullptr ? SubmenuNamed(menu, "Compression Level") : nullptr;
	if (levels == nullptr || !levels->IsRadioMode()) {
		error = "has no compression levels";
		return false;
	}
	// The levels from the fastest to the best, as the menu orders them, and the one that stores.
	BMenuItem* none = nullptr;
	std::vector<std::pair<BMenuItem*, int>> ordered;
	for (int32 i = 0; i < levels->CountItems(); i++) {
		BMenuItem* item = levels->ItemAt(i);
		if (item == nullptr || item->Submenu() != nullptr)
			continue;
		std::string label = item->Label();
		int number = isdigit((unsigned char)label[0]) ? atoi(label.c_str()) : -1;
		// The item that stores is kept out of the order, so that levels 1 to 9 are laid over the
		// others.
		if (label.find("(None") != std::string::npos || (number == 0 && none == nullptr))
			none = item;
		else
			ordered.emplace_back(item, number);
	}
	// A menu with nothing but the storing item gives that item for every level.
	if (level == 0 || ordered.empty()) {
		if (none == nullptr) {
			error = "has no level 0 (no compression)";
			return false;
		}
		none->SetMarked(true);
		return true;
	}
	// Stays true when the labels count strictly upwards within 1 to 9. A label without a number
	// has -1 and makes it false, as does a count from 4 down to 1.
	bool ownNumbers = true;
	for (size_t i = 0; i < ordered.size(); i++)
		ownNumbers = ownNumbers && ordered[i].second >= 1 && ordered[i].second <= 9
			&& (i == 0 || ordered[i].second > ordered[i - 1].second);
	size_t chosen = 0;
	// With items 1, 3, 5, 7, 9 and level 4, both 3 and 5 are one away, and the <= lets the later
	// one, 5, win. Without own numbers the position decides: level 1 gives the first item, 9 the
	// last, and the + 4 rounds to the nearest. Of 19 items, level 5 gives (4 * 18 + 4) / 8 = 9,
	// the tenth.
	if (ownNumbers) {
		// The nearest the format has; between two, the better.
		for (size_t i = 0; i < ordered.size(); i++)
			if (abs(ordered[i].second - level) <= abs(ordered[chosen].second - level))
				chosen = i;
	} else
		chosen = ((size_t)(level - 1) * (ordered.size() - 1) + 4) / 8;
	ordered[chosen].first->SetMarked(true);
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
	// Built from the inside out, since Add takes finished JSON: the items, then their submenu,
	// then the whole.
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

bool SettingsDecideOverwriting(const std::vector<std::string>& settings)
{
	static const char* const kWords[] = {"overwrite", "existing", "update", "freshen",
		"rename"};
	// A word counts wherever it stands, the submenu's title included: "Existing files/Skip"
	// decides as much as "Files/Overwrite".
	for (const std::string& setting : settings) {
		std::string lower;
		for (char c : setting)
			lower += (char)tolower((unsigned char)c);
		// "SUBMENU/ITEM=off" switches a choice off: that decides nothing.
		if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, "=off") == 0)
			continue;
		for (const char* word : kWords)
			if (lower.find(word) != std::string::npos)
				return true;
	}
	return false;
}
