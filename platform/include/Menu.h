// Menus of labelled items; a radio menu keeps exactly one item marked.
#ifndef _B_MENU_H
#define _B_MENU_H

#include <String.h>
#include <SupportDefs.h>

#include <vector>

class BMenuItem;

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX
};

class BMenu {
public:
	explicit BMenu(const char* title, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();	// deletes its items, and so their submenus

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds the submenu inside a new item labelled with the submenu's name.
	bool AddItem(BMenu* submenu);
	bool AddSeparatorItem();
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// Searches this menu and all its submenus, depth first.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindMarked() const;
	int32 FindMarkedIndex() const;

	void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	const char* Name() const { return fName.String(); }
	menu_layout Layout() const { return fLayout; }
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

private:
	friend class BMenuItem;
	void ItemMarked(BMenuItem* item);

	BString fName;
	menu_layout fLayout;
	bool fRadioMode = false;
	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem = nullptr;
};

#endif
