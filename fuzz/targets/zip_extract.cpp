// unzip's extraction lines.
#include "FuzzSupport.h"
#include "ZipArchiver.h"

// Instantiates the shared extraction harness for ZipArchiver; its result goes straight back to
// libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzExtract<ZipArchiver>(data, size);
}
