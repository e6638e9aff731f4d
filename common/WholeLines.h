// Whole output lines through the frame's LineReader: the pieces of a line longer than the read
// size are joined again, so that a long member name is seen whole or not at all. A line beyond
// the limit is not kept; the reader says so and keeps its beginning, so that the caller can say
// which line it could not read.
#ifndef _WHOLE_LINES_H
#define _WHOLE_LINES_H

#include "ToolRun.h"

#include <stdio.h>

#include <string>

class WholeLineReader {
public:
	enum { kDefaultMaxLength = 65536, kKeptStart = 80 };

	WholeLineReader(FILE* stream, int readSize, volatile bool* cancel = nullptr,
		size_t maxLength = kDefaultMaxLength);

	// The next line, without its line end; false at the end of the stream or on a cancel.
	// A line longer than the limit comes back as its first kKeptStart characters, with
	// TooLong() set.
	bool Next();
	bool Cancelled() const { return fReader.Cancelled(); }
	bool TooLong() const { return fTooLong; }
	char* Line() { return fLine; }
	size_t Length() const { return fLength; }

private:
	void Use(char* line, size_t length);

	LineReader fReader;
	size_t fMaxLength;
	std::string fJoined;
	char* fLine = nullptr;
	size_t fLength = 0;
	bool fTooLong = false;
};

#endif
