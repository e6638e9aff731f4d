// unrar's "t" report.
#include "FuzzSupport.h"
#include "RarArchiver.h"

// Runs the harness zip_test.cpp also uses, but without that target's extra true argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzTest<RarArchiver>(data, size);
}
