#ifndef _B_MENU_ITEM_H
#define _B_MENU_ITEM_H

#include <Message.h>
#include <String.h>

class BMenu;

class BMenuItem {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens a submenu; the item owns it and takes its name as label.
	explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	virtual ~BMenuItem();	// deletes its message and submenu

	const char* Label() const { return fLabel.String(); }
	void SetLabel(const char* label) { fLabel.SetTo(label); }
	// In a radio menu, marking an item unmarks the others.
	void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }
	BMessage* Message() const { return fMessage; }
	void SetMessage(BMessage* message);
	uint32 Command() const { return fMessage ? fMessage->what : 0; }
	char Shortcut() const { return fShortcut; }

	BMenu* Menu() const { return fMenu; }	// the menu holding this item
	BMenu* Submenu() const { return fSubmenu; }

private:
	friend class BMenu;
	BString fLabel;
	BMessage* fMessage = nullptr;
	char fShortcut = 0;
	bool fMarked = false;
	bool fEnabled = true;
	bool fSeparator = false;
	BMenu* fMenu = nullptr;
	BMenu* fSubmenu = nullptr;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem() : BMenuItem("", nullptr) {}
};

#endif
