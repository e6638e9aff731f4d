// unzip's "-v" listing.
#include "FuzzSupport.h"
#include "ZipArchiver.h"

// Feeds one libFuzzer input to the listing harness shared with rar and tar.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<ZipArchiver>(data, size);
}
