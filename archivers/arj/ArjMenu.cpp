/*
 * Builds arj's settings menu and turns its marks back into command-line switches. The label texts
 * tie the two halves together: items are created under them, and the switch functions look the
 * marks up by the same strings.
 */
#include "ArjArchiver.h"
#include "ArjMenu.h"

#include "SettingsMenu.h"

#include <string.h>

namespace {

// arj's level 1 is its best and default, 4 its fastest: the menu goes from none to best.
const int32 kBestIndex = 4;

}	// namespace

BMenu* BuildArjSettingsMenu(const char* title)
{
	BMenu* settings = NewSettingsMenu(title);
	BMenu* level = NewRadioSubmenu("Compression Level", {ARJ_LEVEL_NONE, ARJ_LEVEL_FASTEST, "3",
		"2", ARJ_LEVEL_BEST}, kBestIndex);
	BMenu* adding = NewCheckSubmenu("While Adding", {{ARJ_RECURSE, true}});
	BMenu* extracting = NewCheckSubmenu("While Extracting", {{ARJ_UPDATE, false},
		{ARJ_FRESHEN, false}, {ARJ_VOLUMES, true}});
	settings->AddItem(level);
	settings->AddItem(adding);
	settings->AddItem(extracting);
	return settings;
}

const char* ArjLevelSwitch(const BMenu* settings)
{
	const char* label = MarkedLabel(settings, ARJ_LEVEL_NONE);
	// With no level marked, the result is the same as for the best level, the one marked at first.
	if (label == nullptr)
		return "-m1";
	if (strcmp(label, ARJ_LEVEL_NONE) == 0)
		return "-m0";
	if (strcmp(label, ARJ_LEVEL_FASTEST) == 0)
		return "-m4";
	// "3" and "2" are plain literals here and in BuildArjSettingsMenu: changed there alone, those
	// levels would fall through to "-m1".
	if (strcmp(label, "3") == 0)
		return "-m3";
	if (strcmp(label, "2") == 0)
		return "-m2";
	return "-m1";
}

const char* ArjOverwriteSwitch(const BMenu* settings)
{
	if (IsMarked(settings, ARJ_UPDATE))
		return "-u";
	if (IsMarked(settings, ARJ_FRESHEN))
		return "-f";
	return nullptr;
}

void ArjArchiver::BuildDefaultMenu()
{
	fSettingsMenu = BuildArjSettingsMenu(fArchiveType);
}
