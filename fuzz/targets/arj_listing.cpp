// arj's listing, with and without the lines of dates beyond the modification time.
#include "FuzzSupport.h"
#include "ArjArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<ArjArchiver>(data, size);
}
