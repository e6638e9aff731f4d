// The host's listing columns, as every add-on's HiddenColumns answer counts them.
#ifndef _LISTING_COLUMNS_H
#define _LISTING_COLUMNS_H

#include <vector>

class Archiver;

enum ListingColumn { kName, kSize, kPacked, kRatio, kPath, kDate, kMethod, kCRC,
	kColumnCount };
extern const char* const kListingColumnNames[kColumnCount];

// Whether the add-on hides each column (indexed by ListingColumn): its HiddenColumns answer
// over the host's list of columns. None is hidden for no add-on.
std::vector<bool> HiddenListingColumns(Archiver* archiver);

#endif
