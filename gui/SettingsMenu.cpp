#include "SettingsMenu.h"

#include <MenuItem.h>

#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QUrl>

namespace SettingsMenu {

namespace {

// A settings key of the format, submenu and label; labels may hold "/", which QSettings reads
// as a group.
QString KeyOf(const QString& format, BMenu* submenu, BMenuItem* item)
{
	auto part = [](const char* text) {
		return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(text)));
	};
	return "settings/" + part(format.toUtf8().constData()) + "/" + part(submenu->Name()) + "/"
		+ part(item->Label());
}

template<typename Visit>
void ForEachItem(BMenu* settings, Visit visit)
{
	for (int32 i = 0; settings != nullptr && i < settings->CountItems(); i++) {
		BMenu* submenu = settings->SubmenuAt(i);
		for (int32 k = 0; submenu != nullptr && k < submenu->CountItems(); k++) {
			BMenuItem* item = submenu->ItemAt(k);
			if (item != nullptr && item->Submenu() == nullptr && *item->Label() != '\0')
				visit(submenu, item);
		}
	}
}

}	// namespace

void Fill(QMenu* menu, BMenu* settings, const QString& format)
{
	menu->clear();
	bool any = false;
	for (int32 i = 0; settings != nullptr && i < settings->CountItems(); i++) {
		BMenu* submenu = settings->SubmenuAt(i);
		if (submenu == nullptr)
			continue;
		QMenu* shown = menu->addMenu(QString::fromUtf8(submenu->Name()));
		QActionGroup* group = nullptr;
		if (submenu->IsRadioMode()) {
			group = new QActionGroup(shown);
			group->setExclusive(true);
		}
		for (int32 k = 0; k < submenu->CountItems(); k++) {
			BMenuItem* item = submenu->ItemAt(k);
			if (item == nullptr || item->Submenu() != nullptr)
				continue;
			if (*item->Label() == '\0') {
				shown->addSeparator();
				continue;
			}
			QAction* action = shown->addAction(QString::fromUtf8(item->Label()));
			action->setCheckable(true);
			action->setChecked(item->IsMarked());
			action->setEnabled(item->IsEnabled());
			if (group != nullptr)
				group->addAction(action);
			QObject::connect(action, &QAction::toggled, menu,
				[settings, item, format, radio = group != nullptr](bool checked) {
					// A radio group unchecks the old item before checking the new one: only the
					// new mark is passed on, the platform's menu moves it.
					if (radio && !checked)
						return;
					item->SetMarked(checked);
					Remember(settings, format);
				});
			any = true;
		}
	}
	if (!any)
		menu->addAction(QObject::tr("No settings"))->setEnabled(false);
}

void ApplyRemembered(BMenu* settings, const QString& format)
{
	QSettings stored;
	ForEachItem(settings, [&](BMenu* submenu, BMenuItem* item) {
		QVariant value = stored.value(KeyOf(format, submenu, item));
		if (!value.isValid())
			return;
		bool marked = value.toBool();
		// A radio item is only ever marked: its neighbour's mark moves it away.
		if (!submenu->IsRadioMode() || marked)
			item->SetMarked(marked);
	});
}

void Remember(BMenu* settings, const QString& format)
{
	QSettings stored;
	ForEachItem(settings, [&](BMenu* submenu, BMenuItem* item) {
		stored.setValue(KeyOf(format, submenu, item), item->IsMarked());
	});
}

}	// namespace SettingsMenu
