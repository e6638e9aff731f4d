// arj's "a" lines, and the paths handed back as added.
#include "FuzzSupport.h"
#include "ArjArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzAdd<ArjArchiver>(data, size);
}
