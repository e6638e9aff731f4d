#include "ListingTable.h"

#include "Printable.h"

#include <Archiver.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>


namespace {

// The lines go out in blocks of about this size.
const size_t kBlockSize = 64 * 1024;
const size_t kBlankRun = 16;

// A text of 1 to 15 decimal digits: a whole number that a double holds exactly, as strtod
// reads it.
bool PlainDecimal(const char* text, uint64_t& value)
{
	value = 0;
	size_t digits = 0;
	for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
		if (digits == 15)
			return false;
		value = value * 10 + (text[digits] - '0');
	}
	return digits > 0 && text[digits] == '\0';
}

const char* CellText(const ArchiveEntry* entry, ListingColumn column)
{
	switch (column) {
		case kSize: return entry->fSizeStr;
		case kPacked: return entry->fPackedStr;
		case kDate: return entry->fDateStr;
		case kMethod: return entry->fMethodStr;
		default: return entry->fCRCStr;
	}
}

}	// namespace

bool ColumnIsEmpty(const BList& entries, ListingColumn column)
{
	for (int32 i = 0; i < entries.CountItems(); i++) {
		auto entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		if (entry == nullptr)
			continue;
		char ratio[16];
		if (column == kRatio ? RatioText(entry, ratio) > 0
				: CellText(entry, column) != nullptr && *CellText(entry, column) != '\0')
			return false;
	}
	return true;
}

namespace {

// A few blanks, the usual padding, are written as one block of kBlankRun, which the room of a
// line leaves space for past its end; a wider padding, in full.
char* AddBlanks(char* at, size_t count)
{
	static const char kBlanks[kBlankRun + 1] = "                ";
	if (count <= kBlankRun)
		memcpy(at, kBlanks, kBlankRun);
	else
		memset(at, ' ', count);
	return at + count;
}

// Numbers to the right, words to the left.
bool RightAligned(ListingColumn column)
{
	return column == kSize || column == kPacked || column == kRatio;
}

// The cell shown as text, padded to the width and followed by the two blanks between columns.
// A cell to the right is measured first; one to the left, once written.
inline char* AddCell(char* at, const char* text, size_t width, bool right)
{
	if (right) {
		at = AddBlanks(at, width - PrintableSize(text));
		at = CopyPrintable(at, text);
	} else {
		char* start = at;
		at = CopyPrintable(at, text);
		at = AddBlanks(at, width - (at - start));
	}
	return AddBlanks(at, 2);
}

}	// namespace

size_t RatioText(const ArchiveEntry* entry, char (&text)[16])
{
	text[0] = '\0';
	// Plain decimal sizes, the usual kind, are read without strtod and the share written
	// without snprintf: the same double, rounded to the same whole number ("%.0f" rounds the
	// way nearbyint does), as long as that number has few enough digits for the text.
	uint64_t plainSize, plainPacked;
	if (PlainDecimal(entry->fSizeStr, plainSize)) {
		if (plainSize == 0)
			return 0;
		if (PlainDecimal(entry->fPackedStr, plainPacked)) {
			double share = (double)plainPacked * 100 / (double)plainSize;
			if (share < 1e13) {
				char* end = std::to_chars(text, text + sizeof(text) - 2,
					(uint64_t)nearbyint(share)).ptr;
				*end++ = '%';
				*end = '\0';
				return end - text;
			}
		}
	}
	char* end;
	double size = strtod(entry->fSizeStr, &end);
	if (*entry->fSizeStr == '\0' || *end != '\0' || size <= 0)
		return 0;
	double packed = strtod(entry->fPackedStr, &end);
	if (*entry->fPackedStr == '\0' || *end != '\0')
		return 0;
	// A longer share is cut to the 15 characters the text holds.
	snprintf(text, sizeof(text), "%.0f%%", packed * 100 / size);
	return strlen(text);
}

// #pragma mark - ListingTable

ListingTable::ListingTable(const BList& entries, const std::vector<ListingColumn>& columns)
	: fEntries(entries),
	  fColumns(columns)
{
}

const ArchiveEntry* ListingTable::EntryAt(int32 index) const
{
	return static_cast<const ArchiveEntry*>(fEntries.ItemAt(index));
}

void ListingTable::Print(FILE* stream)
{
	MeasureColumns();
	Lines lines;
	char* at = lines.Room(fCellsWidth + 5 + kBlankRun);
	for (size_t k = 0; k < fColumns.size(); k++)
		at = AddCell(at, kListingColumnNames[fColumns[k]], fWidths[k], RightAligned(fColumns[k]));
	memcpy(at, "Path\n", 5);
	lines.Written(at + 5);
	for (int32 i = 0; i < fEntries.CountItems(); i++) {
		AddLine(EntryAt(i), lines);
		if (lines.Size() >= kBlockSize)
			lines.Write(stream);
	}
	lines.Write(stream);
}

// Each column as wide as its header or its widest cell, whichever is wider; the cells are
// measured without being made.
void ListingTable::MeasureColumns()
{
	fWidths.clear();
	for (ListingColumn column : fColumns)
		fWidths.push_back(strlen(kListingColumnNames[column]));
	char ratio[16];
	for (int32 i = 0; i < fEntries.CountItems(); i++) {
		const ArchiveEntry* entry = EntryAt(i);
		for (size_t k = 0; k < fColumns.size(); k++) {
			size_t length = fColumns[k] == kRatio ? RatioText(entry, ratio)
				: PrintableSize(CellText(entry, fColumns[k]));
			fWidths[k] = std::max(fWidths[k], length);
		}
	}
	fCellsWidth = 0;
	for (size_t width : fWidths)
		fCellsWidth += width + 2;
}

void ListingTable::AddLine(const ArchiveEntry* entry, Lines& lines) const
{
	const char* path = entry->fPathStr ? entry->fPathStr : "";
	size_t pathLength = strlen(path);
	// The filter never lengthens a text; a folder may get a "/", and the line its end.
	char* at = lines.Room(fCellsWidth + pathLength + 2 + kBlankRun);
	char ratio[16];
	for (size_t k = 0; k < fColumns.size(); k++) {
		ListingColumn column = fColumns[k];
		const char* text = ratio;
		if (column == kRatio)
			RatioText(entry, ratio);
		else
			text = CellText(entry, column);
		at = AddCell(at, text, fWidths[k], RightAligned(column));
	}
	at = CopyPrintable(at, path);
	if (entry->fIsDir && (pathLength == 0 || path[pathLength - 1] != '/'))
		*at++ = '/';
	*at++ = '\n';
	lines.Written(at);
}

// #pragma mark - ListingTable::Lines

char* ListingTable::Lines::Grow(size_t size)
{
	size_t grown = std::max({fSize * 2, fUsed + size, 2 * kBlockSize});
	std::unique_ptr<char[]> text(new char[grown]);
	if (fUsed > 0)
		memcpy(text.get(), fText.get(), fUsed);
	fText = std::move(text);
	fSize = grown;
	return fText.get() + fUsed;
}

void ListingTable::Lines::Write(FILE* stream)
{
	if (fUsed > 0)
		fwrite(fText.get(), 1, fUsed, stream);
	fUsed = 0;
}
