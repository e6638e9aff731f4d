#include "ListingColumns.h"

#include <Archiver.h>
#include <List.h>

const char* const kListingColumnNames[kColumnCount] = {"Name", "Size", "Packed", "Ratio", "Path",
	"Date", "Method", "CRC"};

std::vector<bool> HiddenListingColumns(Archiver* archiver)
{
	std::vector<bool> hidden(kColumnCount, false);
	if (archiver == nullptr)
		return hidden;
	BList columns;
	for (const char* column : kListingColumnNames)
		columns.AddItem(const_cast<char*>(column));
	// The add-ons answer with the host's own strings, so they are compared as pointers.
	BList answer = archiver->HiddenColumns(&columns);
	for (int column = 0; column < kColumnCount; column++)
		hidden[column] = answer.HasItem(const_cast<char*>(kListingColumnNames[column]));
	return hidden;
}
