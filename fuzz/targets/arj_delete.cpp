// arj's "d" lines.
#include "FuzzSupport.h"
#include "ArjArchiver.h"

// The report's text is freed unread; only the result and listing are checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return FuzzDelete<ArjArchiver>(data, size);
}
