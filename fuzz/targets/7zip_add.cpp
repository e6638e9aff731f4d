// 7za's "a -bb1" and "u -bb1" lines ("+ NAME", "U NAME"), and the paths handed back as added.
#include "FuzzSupport.h"
#include "z7Archiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzAdd<z7Archiver>(data, size);
}
