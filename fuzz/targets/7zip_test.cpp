// 7za's "t -bb1" report.
#include "FuzzSupport.h"
#include "z7Archiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzTest<z7Archiver>(data, size);
}
