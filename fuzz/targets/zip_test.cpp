// unzip's "-t" report, always handed back.
#include "FuzzSupport.h"
#include "ZipArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzTest<ZipArchiver>(data, size, true);
}
