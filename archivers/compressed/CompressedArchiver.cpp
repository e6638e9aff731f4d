// Construction, capabilities, names of the decompressed file, the settings menu.
#include "CompressedArchiver.h"

#include "ArchiverAddon.h"
#include "Progress.h"
#include "SettingsMenu.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const char* const kLevelMenu = "Compression Level";
// Must stay the same text as the label BuildDefaultMenu puts together for level 1, since
// CompressionLevel looks the level up by it.
const char* const kFastestLevel = "1 (Fastest)";

// Where the last occurrence of what starts in text, in any case; -1 when there is none.
int32 FindLastIgnoringCase(const char* text, const char* what)
{
	// Lowering byte by byte keeps the length, so a position found in the copy also holds in the
	// original text.
	std::string haystack(text), needle(what);
	for (char& c : haystack)
		c = (char)tolower((unsigned char)c);
	for (char& c : needle)
		c = (char)tolower((unsigned char)c);
	size_t at = haystack.rfind(needle);
	return at == std::string::npos ? -1 : (int32)at;
}

}	// namespace

CompressedArchiver::CompressedArchiver(const CompressedFormat& format)
	: TarArchiver(true), fFormat(format)
{
	// Both paths start as empty strings, and the archive counts as a tar until something finds
	// otherwise.
	fCompressorPath[0] = fTempTarPath[0] = '\0';
	fIsTar = true;
	for (const char* const* type = fFormat.mimeTypes; *type != nullptr; type++)
		fMimeTypeList.AddItem(strdup(*type));
	SetArchiveType(fFormat.typeName);
	SetArchiveExtension(fFormat.extension);
	// A missing tar shows only in the tar steps; the compressor alone decides.
	fError = RESULT_DONE;
	if (!IsBinaryFound(fCompressorPath, fFormat.toolName))
		fError = RESULT_BINARY_MISSING;
}

CompressedArchiver::~CompressedArchiver()
{
}

BList CompressedArchiver::HiddenColumns(BList* columns) const
{
	if (fIsTar)
		return TarArchiver::HiddenColumns(columns);
	if (!fFormat.hidesSingleFileColumns)
		return BList();
	// All but the name, size and date columns (0, 1 and 5).
	BList hidden(*columns);
	// Works on a copy, leaving the caller's list as it was. Once columns 0 and 1 are gone, the old
	// column 5 stands at index 3. The cast picks BList's removal by index over the one by item
	// pointer.
	hidden.RemoveItems(0, 2);
	hidden.RemoveItem((int32)3);
	return hidden;
}

bool CompressedArchiver::CanAddFiles() const
{
	// One compressed file has no room for further members, so adding is refused whatever the base
	// class would say.
	return fIsTar ? Archiver::CanAddFiles() : false;
}

bool CompressedArchiver::NeedsTempDirectory() const
{
	return true;
}

BString CompressedArchiver::OutputFileName(const char* name) const
{
	BString output(name);
	// A position of 0 counts as no match, because cutting there would leave an empty name: ".gz"
	// stays ".gz". The plain suffixes go first, so with gzip's values "a.tar.gz" becomes "a.tar",
	// while "a.tgz" holds no ".gz" and falls through to the short suffix, which also gives
	// "a.tar".
	int32 at = FindLastIgnoringCase(name, fFormat.suffixes[0]);
	if (at <= 0 && fFormat.suffixes[1] != nullptr)
		at = FindLastIgnoringCase(name, fFormat.suffixes[1]);
	if (at > 0)
		return output.Truncate(at);
	at = FindLastIgnoringCase(name, fFormat.shortTarSuffix);
	if (at > 0)
		return output.Truncate(at).Append(".tar");
	return output;
}

void CompressedArchiver::CopyPath(char* into, const char* path)
{
	strncpy(into, path, 1023);
	// strncpy writes no terminator when the source fills the whole count.
	into[1023] = '\0';
}

BString CompressedArchiver::InitTarFilePath(const char* leaf)
{
	BString path(TempDirectoryPath());
	path << "/" << OutputFileName(leaf);
	// A path too long is emptied rather than cut, as a cut one would name a different file.
	if (path.Length() > 1023)
		path = "";
	CopyPath(fTempTarPath, path.String());
	return path;
}

void CompressedArchiver::BuildDefaultMenu()
{
	fSettingsMenu = NewSettingsMenu(fArchiveType);
	// "1 (Fastest)", "2", ... "6 (Default)", ... "9 (Best)", with the format's own numbers.
	BMenu* levels = NewRadioSubmenu(kLevelMenu, {}, -1);
	// Items are added in order from level 1, which CompressionLevel relies on when it turns an
	// index into a level. With 9 levels and default 6, the sixth item is labelled "6 (Default)"
	// and marked.
	for (int32 level = 1; level <= fFormat.levelCount; level++) {
		BString label;
		label << level;
		if (level == 1)
			label << " (Fastest)";
		else if (level == fFormat.defaultLevel)
			label << " (Default)";
		else if (level == fFormat.levelCount)
			label << " (Best)";
		BMenuItem* item = new BMenuItem(label.String(), nullptr);
		item->SetMarked(level == fFormat.defaultLevel);
		levels->AddItem(item);
	}
	fSettingsMenu->AddItem(levels);
}

long CompressedArchiver::CompressionLevel() const
{
	int32 index = MarkedIndex(fSettingsMenu, kFastestLevel);
	// Index 0 is level 1, hence the added one; a negative index falls back to the format's default
	// level.
	return index >= 0 ? index + 1 : fFormat.defaultLevel;
}

void CompressedArchiver::SendProgressMessage(BMessenger* progress) const
{
	ProgressSender(progress).SendMessage();
}
