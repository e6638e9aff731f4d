// One output of a tool: the host reads it from the tool's pipe as it comes and passes it on
// to the caller's pipe, holding what the caller has not read yet. Once the caller has closed
// its end the rest is read and dropped. Private to the host side.
#ifndef _TOOL_RELAY_H
#define _TOOL_RELAY_H

#include <stddef.h>

#include <string>

#pragma GCC visibility push(hidden)

struct StreamRelay {
	int source = -1;	// the tool writes the other end
	int sink = -1;		// the caller reads the other end
	std::string pending;
	size_t offset = 0;

	bool Done() const { return source < 0 && sink < 0; }

	// Returns how many bytes came in.
	size_t Fill();
	void Flush();
};

#pragma GCC visibility pop

#endif
