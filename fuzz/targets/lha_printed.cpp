// The check of what "lha -p" prints against the listing: each member's name line, its data,
// its size and CRC. The input: the "-v" listing up to a NUL, then what "-p" printed (any bytes).
// A check that fails always names what failed.
#include "FuzzSupport.h"
#include "LhaArchiver.h"
#include "LhaPrinted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	LhaArchiver archiver;
	// The listing's own properties are lha_listing's to check.
	InputStream listing(cursor.Field());
	archiver.ReadListing(listing.Get(), archiver.fEntriesList);

	InputStream printed(cursor.Rest());
	BString problems;
	if (!CheckPrintedMembers(printed.Get(), archiver.fEntriesList, problems))
		Require(problems.Length() > 0, "a failed check that names nothing");
	return 0;
}
