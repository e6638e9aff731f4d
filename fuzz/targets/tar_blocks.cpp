// GNU tar's "-tR" listing, read before a change: where each member's header starts.
#include "FuzzSupport.h"
#include "TarBlocks.h"

#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputStream input(data, size);
	std::vector<TarBlock> members = ReadTarBlocks(input.Get());
	// A NUL ends what the reader shows of a line (and joins its rest to the next): the count
	// needs text without one.
	bool text = memchr(data, '\0', size) == nullptr;
	Require(!text || members.size() <= CountLines(data, size, "block "),
		"more members than lines that name a block");
	for (const TarBlock& member : members) {
		Require(member.block >= 0, "a member before the archive's start", member.name);
		Require(member.name.find('\n') == std::string::npos, "a line end in a name",
			member.name);
	}
	return 0;
}
