// 7za's "l" listing, today's form and the older one, with the prompts and warnings in its header.
#include "FuzzSupport.h"
#include "z7Archiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<z7Archiver>(data, size);
}
