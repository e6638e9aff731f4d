// zip's "adding:" and "updating:" lines and its complaints, and the paths handed back as added.
// (A line whose name is nothing but a bracketed note adds an empty path, as the add-on's
// contract cuts it; zip itself prints no such line.)
#include "FuzzSupport.h"
#include "ZipArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzAdd<ZipArchiver>(data, size, {"  adding:", "updating:"});
}
