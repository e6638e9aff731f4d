#include "SevenZipLines.h"

#include "Requests.h"

#include <poll.h>
#include <string.h>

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

bool StartsWith(const char* text, const char* prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

const char* After(const char* text, const char* prefix)
{
	return text + strlen(prefix);
}

bool IsFolderPath(const char* path)
{
	size_t length = strlen(path);
	return length > 0 && path[length - 1] == '/';
}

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

BString MemberName(const char* listed)
{
	BString name(listed);
	if (name.Length() > 1 && name.EndsWith("/"))
		name.Truncate(name.Length() - 1);
	return name;
}

void AppendExactNames(PipeMgr& arguments, const char* archive, const BMessage* paths,
	BString (*convert)(const char*))
{
	arguments << "-spd" << "--" << archive;
	AppendPaths(arguments, paths, convert);
}
