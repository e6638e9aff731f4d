// arj's extraction lines, where its complaints come too.
#include "FuzzSupport.h"
#include "ArjArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzExtract<ArjArchiver>(data, size);
}
