// GNU tar's "-xpv" lines.
#include "FuzzSupport.h"
#include "TarArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzExtract<TarArchiver>(data, size);
}
