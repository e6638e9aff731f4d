// Reading lha's output: its lines, the marks it puts after a member's name, and what each of
// the two programs called lha prints when something went wrong.
#ifndef _LHA_LINES_H
#define _LHA_LINES_H

#include <String.h>

#include <stdio.h>

#include <string>

// Reads a stream a character at a time into lines ended by a carriage return or a line feed,
// as lha's progress output needs: a member's line is rewritten in place with carriage returns
// and ends with a line feed. An unterminated piece at the end of the stream is dropped.
class CharLineReader {
public:
	CharLineReader(FILE* stream, volatile bool* cancel);

	// False at the end of the stream or when the cancel flag was found set after a line end.
	bool Next();
	bool Cancelled() const { return fCancelled; }
	// The line without its end; EndedByLineFeed() tells which end it had.
	const char* Line() const { return fLine.c_str(); }
	size_t Length() const { return fLine.size(); }
	bool EndedByLineFeed() const { return fLineFeed; }

private:
	FILE* fStream;
	volatile bool* fCancel;
	std::string fLine;
	bool fLineFeed = false;
	bool fCancelled = false;
};

// The member path in front of the last occurrence of marker in line, less the one separator
// character before the marker; false when the marker is missing or opens the line. Only the
// text after the line's last carriage return before the marker counts, so a line that lhasa
// rewrote several times yields its last form.
bool PathBeforeMarker(const char* line, const char* marker, BString& path);

// lhasa's line for a link it made, "Symbolic Link PATH -> TARGET": PATH.
bool LinkMadePath(const char* line, BString& path);

// The mark after a member's name that says it failed: lhasa's "- Failure" and "- CRC error".
bool IsFailureLine(const char* line);

// lhasa's usage text, which it prints (exit 255) for a command it does not have: add, delete.
bool IsLhasaUsage(const char* line);

#endif
