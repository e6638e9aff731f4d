// lha's "a" lines, and the paths handed back as added.
#include "FuzzSupport.h"
#include "LhaArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzAdd<LhaArchiver>(data, size);
}
