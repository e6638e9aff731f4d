// lha's extraction lines, rewritten in place with carriage returns.
#include "FuzzSupport.h"
#include "LhaArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzExtract<LhaArchiver>(data, size);
}
