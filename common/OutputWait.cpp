#include "OutputWait.h"

#include <poll.h>

namespace {

const int kCancelPollMilliseconds = 50;

// Whether the stream holds read text that no read has taken yet.
bool has_buffered_input(FILE* stream)
{
#ifdef __GLIBC__
	return stream->_IO_read_ptr < stream->_IO_read_end;
#else
	(void)stream;
	return true;	// unknown: read at once, as without waiting
#endif
}

}	// namespace

bool WaitForOutput(FILE* stream, volatile bool* cancel)
{
	// A stream with no descriptor (one read from memory) never waits for anything.
	if (cancel == nullptr || fileno(stream) < 0)
		return true;
	while (!*cancel) {
		if (has_buffered_input(stream))
			return true;
		struct pollfd output = {fileno(stream), POLLIN, 0};
		if (poll(&output, 1, kCancelPollMilliseconds) != 0)
			return true;
	}
	return false;
}
