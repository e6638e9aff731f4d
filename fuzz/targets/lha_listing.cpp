// lha's "v" listing as jlha and lhasa print it, other systems' members ("[MS-DOS]") too.
#include "FuzzSupport.h"
#include "LhaArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<LhaArchiver>(data, size);
}
