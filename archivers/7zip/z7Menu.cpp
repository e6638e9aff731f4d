/*
 * Builds the settings menu and translates its marks into 7za switches. Items are looked up by
 * label, so the builder and the lookups must use the same strings.
 */
#include "z7Archiver.h"
#include "z7Menu.h"

#include "SettingsMenu.h"

BMenu* Build7zSettingsMenu(const char* title)
{
	BMenu* settings = NewSettingsMenu(title);
	BMenu* level = NewRadioSubmenu("Compression Level", {Z7_LEVEL_NONE, "1", Z7_LEVEL_DEFAULT,
		"7", "9 (Maximum)"}, 2);
	BMenu* adding = NewCheckSubmenu("While Adding", {{Z7_SOLID, false},
		{Z7_MULTITHREAD, true}});
	BMenu* extracting = NewRadioSubmenu("While Extracting", {Z7_ALWAYS_OVERWRITE,
		Z7_NEVER_OVERWRITE, Z7_RENAME_EXISTING, Z7_RENAME_EXTRACTED}, 0);
	settings->AddItem(level);
	settings->AddItem(adding);
	settings->AddItem(extracting);
	return settings;
}

BString LevelSwitch(const BMenu* settings)
{
	const char* label = MarkedLabel(settings, Z7_LEVEL_NONE);
	if (label == nullptr || label[0] == '\0')
		label = Z7_LEVEL_DEFAULT;
	BString level("-mx");
	// "9 (Maximum)" gives "-mx9"; each level label must therefore begin with its digit.
	level.Append(label, 1);
	return level;
}

const char* OverwriteSwitch(const BMenu* settings)
{
	if (IsMarked(settings, Z7_NEVER_OVERWRITE))
		return "-aos";
	if (IsMarked(settings, Z7_RENAME_EXISTING))
		return "-aot";
	if (IsMarked(settings, Z7_RENAME_EXTRACTED))
		return "-aou";
	// Extract compares the result with "-aoa" to decide whether to keep copies first, so both
	// spellings must agree.
	return "-aoa";
}

void z7Archiver::BuildDefaultMenu()
{
	fSettingsMenu = Build7zSettingsMenu(fArchiveType);
}
