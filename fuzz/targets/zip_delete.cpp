// zip's "-d" lines and its complaints.
#include "FuzzSupport.h"
#include "ZipArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzDelete<ZipArchiver>(data, size);
}
