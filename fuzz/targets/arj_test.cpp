// arj's "t" report.
#include "FuzzSupport.h"
#include "ArjArchiver.h"

// A null report passes, as reportRequired keeps its default of false.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzTest<ArjArchiver>(data, size);
}
