// 7za's "d -bb1" lines.
#include "FuzzSupport.h"
#include "z7Archiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzDelete<z7Archiver>(data, size);
}
