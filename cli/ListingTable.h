// The list command's table: a header line, then a line a member, each column as wide as its
// widest cell, the member's path last and unpadded.
#ifndef _LISTING_TABLE_H
#define _LISTING_TABLE_H

#include "ListingColumns.h"

#include <List.h>

#include <stdio.h>

#include <memory>
#include <vector>

class ArchiveEntry;


// The packed size as a share of the size ("12%"), where both are numbers: its length, the text
// in text ("" where there is none).
size_t RatioText(const ArchiveEntry* entry, char (&text)[16]);

// Whether no member has a cell in the column: the table leaves such a column out.
bool ColumnIsEmpty(const BList& entries, ListingColumn column);

class ListingTable {
public:
	// The columns in the order they are shown, the path left out: it always comes last.
	ListingTable(const BList& entries, const std::vector<ListingColumn>& columns);

	// The widths are measured over every member first; the lines then go out in blocks of
	// many, so that a long listing holds no more than its entries and a block.
	void Print(FILE* stream);

private:
	// Text built in place, line by line.
	class Lines {
	public:
		// Where the next bytes go, with room for at least size of them.
		char* Room(size_t size)
		{
			return fSize - fUsed >= size ? fText.get() + fUsed : Grow(size);
		}
		// What was written up to end, within the room asked for, is kept.
		void Written(const char* end) { fUsed = end - fText.get(); }
		size_t Size() const { return fUsed; }
		// Sends what was written to the stream and starts again, empty.
		void Write(FILE* stream);

	private:
		char* Grow(size_t size);

		std::unique_ptr<char[]> fText;
		size_t fUsed = 0;
		size_t fSize = 0;
	};

	void MeasureColumns();
	// The member's line: its cells, its path and the line's end.
	void AddLine(const ArchiveEntry* entry, Lines& lines) const;
	const ArchiveEntry* EntryAt(int32 index) const;

	const BList& fEntries;
	std::vector<ListingColumn> fColumns;
	std::vector<size_t> fWidths;
	size_t fCellsWidth = 0;		// the cells of a line and their blanks, the path left out
};

#endif
