/*
 * Hands out a line straight from LineReader when it comes in one piece, otherwise from fJoined,
 * which the next call of Next clears.
 */
#include "TarLines.h"

TarLineReader::TarLineReader(FILE* stream, int readSize, volatile bool* cancel)
	: fReader(stream, readSize, cancel)
{
}

bool TarLineReader::Next()
{
	fJoined.clear();
	bool tooLong = false;
	while (fReader.Next()) {
		// The last piece of an oversized line arrives with fJoined empty; tooLong keeps it from
		// passing as a line of its own.
		if (!fReader.Partial() && fJoined.empty() && !tooLong) {
			fLine = fReader.Line();
			fLength = fReader.Length();
			return true;
		}
		if (!tooLong)
			fJoined.append(fReader.Line(), fReader.Length());
		if (fJoined.size() > kMaxLineLength) {
			tooLong = true;
			fJoined.clear();
		}
		if (fReader.Partial())
			continue;
		if (tooLong) {
			tooLong = false;
			continue;
		}
		fLine = &fJoined[0];
		fLength = fJoined.size();
		return true;
	}
	return false;
}
