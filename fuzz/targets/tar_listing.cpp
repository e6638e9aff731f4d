// GNU tar's "-tv" listing.
#include "FuzzSupport.h"
#include "TarArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<TarArchiver>(data, size);
}
