// unrar's listings: the two-line form and today's one-line form.
#include "FuzzSupport.h"
#include "RarArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzListing<RarArchiver>(data, size);
}
