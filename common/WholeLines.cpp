/*
 * Joins LineReader's pieces in fJoined until the line ends, but hands out a line that fitted one
 * read straight from the reader's buffer, so Line() holds only until the next call.
 */
#include "WholeLines.h"

WholeLineReader::WholeLineReader(FILE* stream, int readSize, volatile bool* cancel,
	size_t maxLength)
	: fReader(stream, readSize, cancel),
	  fMaxLength(maxLength)
{
}

void WholeLineReader::Use(char* line, size_t length)
{
	fLine = line;
	fLength = length;
}

bool WholeLineReader::Next()
{
	fJoined.clear();
	fTooLong = false;
	while (fReader.Next()) {
		// The common case: a line that fitted one read is used where it lies.
		if (!fReader.Partial() && fJoined.empty() && !fTooLong) {
			Use(fReader.Line(), fReader.Length());
			return true;
		}
		if (!fTooLong) {
			fJoined.append(fReader.Line(), fReader.Length());
			if (fJoined.size() > fMaxLength) {
				// Later pieces are still read but dropped, so the next call starts on a new line.
				fTooLong = true;
				fJoined.resize(kKeptStart);
			}
		}
		if (fReader.Partial())
			continue;
		Use(&fJoined[0], fJoined.size());
		return true;
	}
	return false;
}
