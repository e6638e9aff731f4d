/*
 * Splits lha's output into lines and recognises what a line says by plain string searches. Only
 * the reader keeps state between calls; the other functions look at one line each, and set a path
 * only when they return true.
 */
#include "LhaLines.h"

#include <string.h>

namespace {

// A line longer than this is kept in part: no member line of lha comes near it.
const size_t kMaxLine = 64 * 1024;

const char* last_occurrence(const char* text, const char* marker)
{
	const char* last = nullptr;
	for (const char* at = strstr(text, marker); at != nullptr; at = strstr(at + 1, marker))
		last = at;
	return last;
}

}	// namespace

CharLineReader::CharLineReader(FILE* stream, volatile bool* cancel)
	: fStream(stream), fCancel(cancel)
{
}

bool CharLineReader::Next()
{
	if (fStream == nullptr || fCancelled)
		return false;
	fLine.clear();
	for (int c; (c = getc(fStream)) != EOF;) {
		if (c != '\r' && c != '\n') {
			// Excess characters are dropped but still read, so the next call starts at a real line
			// start.
			if (fLine.size() < kMaxLine)
				fLine += (char)c;
			continue;
		}
		// The flag is looked at only here, so a silent stream keeps getc waiting; the line just
		// completed is given up.
		if (fCancel != nullptr && *fCancel) {
			fCancelled = true;
			return false;
		}
		// "\r\n" gives two lines: the text, then an empty one ended by the line feed.
		fLineFeed = c == '\n';
		return true;
	}
	return false;
}

bool PathBeforeMarker(const char* line, const char* marker, BString& path)
{
	const char* at = last_occurrence(line, marker);
	if (at == nullptr || at == line)
		return false;
	const char* start = line;
	for (const char* c = line; c < at; c++)
		if (*c == '\r')
			start = c + 1;
	// With the marker right at start the length would be -1. For "a.txt\t- Tested" the marker is
	// at 6, giving 5 characters.
	if (at - 1 < start)
		return false;
	path.SetTo(start, (int32)(at - 1 - start));
	return true;
}

bool IsFailureLine(const char* line)
{
	// The mark follows the name after a tab, in the line's last form.
	const char* piece = strrchr(line, '\r');
	piece = piece != nullptr ? piece + 1 : line;
	const char* tab = strrchr(piece, '\t');
	if (tab == nullptr)
		return false;
	return strncmp(tab + 1, "- Failure", 9) == 0 || strncmp(tab + 1, "- CRC error", 11) == 0;
}

bool IsLhasaUsage(const char* line)
{
	return strncmp(line, "Lhasa ", 6) == 0;
}

bool LinkMadePath(const char* line, BString& path)
{
	const char* kLink = "Symbolic Link ";
	const char* piece = strrchr(line, '\r');
	piece = piece != nullptr ? piece + 1 : line;
	if (strncmp(piece, kLink, strlen(kLink)) != 0)
		return false;
	piece += strlen(kLink);
	const char* arrow = strstr(piece, " -> ");
	if (arrow == nullptr || arrow == piece)
		return false;
	path.SetTo(piece, (int32)(arrow - piece));
	return true;
}
