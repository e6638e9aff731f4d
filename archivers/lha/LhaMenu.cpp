// The settings menu: the header level and the LHarc compatible format of what Add writes.
#include "LhaArchiver.h"

#include "SettingsMenu.h"

namespace {

const char* const kHeaderLevel = "Header Level";
const char* const kLevel0 = "0 (Fastest)";
const char* const kOtherOptions = "Other Options";
const char* const kCompatible = "LHarc compatible format";
const int32 kDefaultLevel = 2;

}	// namespace

void LhaArchiver::BuildDefaultMenu()
{
	fSettingsMenu = NewSettingsMenu(fArchiveType);
	fSettingsMenu->AddItem(NewRadioSubmenu(kHeaderLevel, {kLevel0, "1", "2 (Best)"},
		kDefaultLevel));
	fSettingsMenu->AddItem(NewCheckSubmenu(kOtherOptions, {{kCompatible, false}}));
}

BString LhaArchiver::AddSwitch() const
{
	int32 level = MarkedIndex(fSettingsMenu, kLevel0);
	// The host keeps one level marked; without one, the default level.
	if (level < 0)
		level = kDefaultLevel;
	BString option("-a");
	if (IsMarked(fSettingsMenu, kCompatible))
		option << "g";
	option << level;
	return option;
}
