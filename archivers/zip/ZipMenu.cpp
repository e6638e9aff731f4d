/*
 * Builds the settings menu with its default marks, and reads the marks back as switches when a zip
 * or unzip command line is put together.
 */
#include "ZipArchiver.h"
#include "ZipMenu.h"

#include "SettingsMenu.h"

#include <stdio.h>

namespace {

const int32 kDefaultLevel = 9;

}	// namespace

BMenu* BuildZipSettingsMenu(const char* title)
{
	BMenu* settings = NewSettingsMenu(title);
	// The labels stand in order of level, so that an item's index is its level. ZipLevelSwitch
	// relies on this: an item put in between would shift the levels after it.
	BMenu* level = NewRadioSubmenu("Compression Level", {ZIP_LEVEL_NONE, "1 (Fastest)", "2",
		"3", "4", "5", "6", "7", "8", ZIP_LEVEL_BEST}, kDefaultLevel);
	BMenu* adding = NewCheckSubmenu("While Adding", {{ZIP_ADD_ATTRIBUTES, true},
		{ZIP_RECURSE, true}});
	BMenu* extracting = NewCheckSubmenu("While Extracting", {{ZIP_EXTRACT_ATTRIBUTES, true},
		{ZIP_EXTRACT_FOLDERS, true}, {ZIP_NEVER_OVERWRITE, false}, {ZIP_UPDATE, false},
		{ZIP_FRESHEN, false}});
	settings->AddItem(level);
	settings->AddItem(adding);
	settings->AddItem(extracting);
	return settings;
}

BString ZipLevelSwitch(const BMenu* settings)
{
	int32 level = MarkedIndex(settings, ZIP_LEVEL_NONE);
	// An index outside 0 to 9 becomes 9, while index 3 gives "-3".
	if (level < 0 || level > 9)
		level = kDefaultLevel;
	char text[8];
	snprintf(text, sizeof(text), "-%ld", (long)level);
	return BString(text);
}

const char* UnzipOverwriteSwitch(const BMenu* settings)
{
	if (IsMarked(settings, ZIP_NEVER_OVERWRITE))
		return "-n";
	if (IsMarked(settings, ZIP_UPDATE))
		return "-u";
	if (IsMarked(settings, ZIP_FRESHEN))
		return "-f";
	// Extract then adds no overwrite switch, and the "-o" it has already passed stands.
	return nullptr;
}

void ZipArchiver::BuildDefaultMenu()
{
	fSettingsMenu = BuildZipSettingsMenu(fArchiveType);
}
