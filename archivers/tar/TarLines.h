// Whole output lines of tar: the pieces of a line longer than the read size are joined again,
// so that a long member name is seen whole or not at all.
#ifndef _TAR_LINES_H
#define _TAR_LINES_H

#include "WholeLines.h"

#include <stdio.h>

class TarLineReader {
public:
	// Longer lines (far beyond what tar prints for a name of PATH_MAX bytes) are skipped whole.
	enum { kMaxLineLength = 65536 };

	TarLineReader(FILE* stream, int readSize, volatile bool* cancel = nullptr)
		: fReader(stream, readSize, cancel, kMaxLineLength)
	{
	}

	// The next whole line, without its line end; false at the end of the stream or on a cancel.
	bool Next()
	{
		while (fReader.Next())
			if (!fReader.TooLong())
				return true;
		return false;
	}
	bool Cancelled() const { return fReader.Cancelled(); }
	char* Line() { return fReader.Line(); }
	size_t Length() const { return fReader.Length(); }

private:
	WholeLineReader fReader;
};

#endif
