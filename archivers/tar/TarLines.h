// Whole output lines of tar, read through the frame's LineReader: the pieces of a line longer
// than the read size are joined again, so that a long member name is seen whole or not at all.
#ifndef _TAR_LINES_H
#define _TAR_LINES_H

#include "ToolRun.h"

#include <stdio.h>

#include <string>

class TarLineReader {
public:
	// Longer lines (far beyond what tar prints for a name of PATH_MAX bytes) are skipped whole.
	enum { kMaxLineLength = 65536 };

	TarLineReader(FILE* stream, int readSize, volatile bool* cancel = nullptr);

	// The next whole line, without its line end; false at the end of the stream or on a cancel.
	bool Next();
	bool Cancelled() const { return fReader.Cancelled(); }
	char* Line() { return fLine; }
	size_t Length() const { return fLength; }

private:
	LineReader fReader;
	std::string fJoined;
	char* fLine = nullptr;
	size_t fLength = 0;
};

#endif
