// The verbose listing of "arj v", one line at a time. Each member has a name line
// ("001) dir/name.txt") and a data line after it; arj adds two lines of access and creation
// dates (DTA, DTC) where the archive keeps them, and none in archives made without them (-j$,
// or made on DOS). So members are found by their name lines, never by counting lines.
#ifndef _ARJ_LISTING_H
#define _ARJ_LISTING_H

#include <String.h>

#include <stddef.h>

// One member's fields as arj printed them.
struct ArjMember {
	BString path;			// "/" appended for a folder
	bool isFolder = false;
	char size[32] = {};
	char packed[32] = {};
	char year[8] = {}, month[8] = {}, day[8] = {};
	char hour[8] = {}, minute[8] = {};
	char attributes[32] = {};
};

class ArjListingParser {
public:
	// Takes one line without its line end; true when it completed a member, which Member()
	// then holds until the next call.
	bool Take(const char* line, size_t length);
	// Takes a name line that was too long to read: that member is left out, and counted.
	void TakeUnreadable();

	const ArjMember& Member() const { return fMember; }
	int32 Unreadable() const { return fUnreadable; }

	// The path of a name line ("NNN) path"), or null when the line is no name line. The one
	// blank after the sequence label is arj's; any further blank belongs to the name.
	static const char* NamePart(const char* line);
	// Fills the member's fields from a data line; false when the line does not have them.
	static bool ParseDataLine(const char* line, ArjMember& member);

private:
	enum State { kHeader, kNames, kData, kEnded };

	State fState = kHeader;
	ArjMember fMember;
	int32 fUnreadable = 0;
};

#endif
