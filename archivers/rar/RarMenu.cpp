/*
 * Builds the settings menu and turns its marks into rar and unrar switches; adding and extracting
 * look items up in fSettingsMenu by label, so both sides must use the same label text.
 */
#include "RarArchiver.h"
#include "RarMenu.h"

#include "SettingsMenu.h"

#include <stdio.h>

namespace {

const int32 kDefaultLevel = 3;

}	// namespace

BMenu* BuildRarSettingsMenu(const char* title)
{
	BMenu* settings = NewSettingsMenu(title);
	// Order matters: RarLevelSwitch takes an item's position as the level, so "5 (Best)" at
	// position 5 gives "-m5".
	BMenu* level = NewRadioSubmenu("Compression Level", {RAR_LEVEL_NONE, "1 (Fastest)", "2",
		"3 (Default)", "4", "5 (Best)"}, kDefaultLevel);
	BMenu* adding = NewCheckSubmenu("While Adding", {{RAR_DISABLE_SOLID, true},
		{RAR_RECOVERY_RECORD, true}, {RAR_RECURSE, true}, {RAR_MULTIMEDIA, false}});
	BMenu* extracting = NewRadioSubmenu("While Extracting", {RAR_ALWAYS_OVERWRITE,
		RAR_NEVER_OVERWRITE, RAR_UPDATE, RAR_FRESHEN}, 0);
	BMenu* other = NewCheckSubmenu("Other Options", {{RAR_ATTRIBUTES, true},
		{RAR_KEEP_BROKEN, false}});
	settings->AddItem(level);
	settings->AddItem(adding);
	settings->AddItem(extracting);
	settings->AddItem(other);
	return settings;
}

BString RarLevelSwitch(const BMenu* settings)
{
	int32 level = MarkedIndex(settings, RAR_LEVEL_NONE);
	// A position outside 0 to 5, such as -1, becomes 3 and gives "-m3".
	if (level < 0 || level > 5)
		level = kDefaultLevel;
	char text[8];
	snprintf(text, sizeof(text), "-m%ld", (long)level);
	return BString(text);
}

const char* UnrarOverwriteSwitch(const BMenu* settings)
{
	if (IsMarked(settings, RAR_NEVER_OVERWRITE))
		return "-o-";
	if (IsMarked(settings, RAR_UPDATE))
		return "-u";
	if (IsMarked(settings, RAR_FRESHEN))
		return "-f";
	// Extract compares these strings literally, and adds "-o+" after "-u" or "-f".
	return "-o+";
}

void RarArchiver::BuildDefaultMenu()
{
	fSettingsMenu = BuildRarSettingsMenu(fArchiveType);
}
