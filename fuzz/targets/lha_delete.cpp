// lha's "d" lines.
#include "FuzzSupport.h"
#include "LhaArchiver.h"

// Each input gets a new LhaArchiver, destroyed once the checks are done.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzDelete<LhaArchiver>(data, size);
}
