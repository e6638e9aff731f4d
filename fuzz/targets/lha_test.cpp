// lha's "t" report.
#include "FuzzSupport.h"
#include "LhaArchiver.h"

// Whether ReadTest hands back a report is not checked here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzTest<LhaArchiver>(data, size);
}
