// GNU tar's "--delete" output.
#include "FuzzSupport.h"
#include "TarArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzDelete<TarArchiver>(data, size);
}
