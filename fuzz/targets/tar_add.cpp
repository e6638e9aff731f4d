// GNU tar's "-pv -r" lines, and the paths they hand back as added (an empty line too: the
// add-on's contract adds every line tar prints).
#include "FuzzSupport.h"
#include "TarArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzAdd<TarArchiver>(data, size);
}
