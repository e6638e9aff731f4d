/*
 * Keeps a tree of menus and items. A menu owns its items, and an item owns its message and its
 * submenu, so deleting the top menu frees everything below it. Back pointers lead the other way:
 * fMenu from an item to its menu, fSuperitem from a submenu to the item that holds it. Marks pass
 * through ItemMarked, where radio mode clears the other items.
 */
#include <Menu.h>
#include <MenuItem.h>

#include <string.h>

#include <algorithm>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: fLabel(label), fMessage(message), fShortcut(shortcut)
{
	(void)modifiers;
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: fLabel(submenu ? submenu->Name() : ""), fMessage(message), fSubmenu(submenu)
{
	if (submenu)
		submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	// The item does not take itself out of fMenu, so it must be detached before it is deleted, as
	// RemoveItem does.
	delete fMessage;
	delete fSubmenu;
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	if (marked && fMenu)
		fMenu->ItemMarked(this);
}

void BMenuItem::SetMessage(BMessage* message)
{
	// Setting the message the item already has must not free it.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
}

BMenu::BMenu(const char* title, menu_layout layout)
	: fName(title), fLayout(layout)
{
}

BMenu::~BMenu()
{
	for (BMenuItem* item : fItems) {
		item->fMenu = nullptr;
		delete item;
	}
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item sits in one menu at a time. On false nothing has changed and the caller still owns
	// the item. An index equal to the count appends.
	if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	if (item->fMarked)
		ItemMarked(item);
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	return AddItem(new BMenuItem(submenu));
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	// Ownership passes back to the caller, unlike the overload below, which deletes the item.
	BMenuItem* item = ItemAt(index);
	if (item) {
		fItems.erase(fItems.begin() + index);
		item->fMenu = nullptr;
	}
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	delete item;
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	return index < 0 || index >= CountItems() ? nullptr : fItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : (int32)(found - fItems.begin());
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	for (size_t i = 0; i < fItems.size(); i++)
		if (fItems[i]->Submenu() == submenu)
			return (int32)i;
	return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	// Depth first: with items A (holding X) and X, the X inside A is returned.
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0)
			return item;
		if (item->Submenu()) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems)
		if (item->IsMarked())
			return item;
	return nullptr;
}

int32 BMenu::FindMarkedIndex() const
{
	// Without a mark this looks up null, which AddItem refuses to store, so the result is -1.
	return IndexOf(FindMarked());
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	if (on) {
		// Keep the first mark only.
		BMenuItem* marked = FindMarked();
		if (marked)
			ItemMarked(marked);
	}
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem ? fSuperitem->Menu() : nullptr;
}

void BMenu::ItemMarked(BMenuItem* item)
{
	if (!fRadioMode)
		return;
	for (BMenuItem* other : fItems)
		if (other != item)
			other->fMarked = false;
}
