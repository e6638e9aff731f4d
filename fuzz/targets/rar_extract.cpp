// unrar's extraction lines.
#include "FuzzSupport.h"
#include "RarArchiver.h"

// Passes libFuzzer's bytes unchanged to the extraction harness the tar and zip targets also use.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzExtract<RarArchiver>(data, size);
}
