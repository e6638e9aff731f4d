// The add-on's settings menu (a BMenu of submenus: radio groups and switches) as a menu of the
// window, and the marks remembered per format between sessions.
#ifndef _SETTINGS_MENU_H
#define _SETTINGS_MENU_H

#include <Menu.h>

#include <QString>

class QMenu;

namespace SettingsMenu {

// Fills menu with the submenus of settings, each item checkable as its mark says; choosing an
// item marks it in settings (a radio item unmarks its neighbours) and remembers the marks for
// the format. An empty settings menu gives one disabled "No settings" item.
void Fill(QMenu* menu, BMenu* settings, const QString& format);
// Marks what was remembered for the format; items the add-on no longer has are passed over.
void ApplyRemembered(BMenu* settings, const QString& format);
void Remember(BMenu* settings, const QString& format);

}	// namespace SettingsMenu

#endif
