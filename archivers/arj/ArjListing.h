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
	// The attribute field is blank, as arj prints it for members from systems other than
	// Unix (DOS, Windows, OS/2): such a folder is told from a file only by asking arj for the
	// folders ("arj v -hbdu" lists the folders alone).
	bool attributesBlank = false;
	bool encrypted = false;		// the G column of BPMGS
	// The S column: this line is the part of a member that goes on from the volume before
	// ("<" or "*"), or that goes on into the next one (">" or "*").
	bool continued = false;
	bool continues = false;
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

	// The columns of the dashed line under the header, where arj puts each field.
	void TakeColumns(const char* line);
	void ReadColumns(const char* line, size_t length);
	void StartMember(const char* path);

	State fState = kHeader;
	ArjMember fMember;
	int32 fUnreadable = 0;
	// The name line read where a data line was due: the member before it is done, and this
	// one begins with the next line.
	BString fNextPath;
	bool fHasNextPath = false;
	// Where the attribute and BPMGS columns begin and end; 0 until the dashed line is read.
	size_t fAttributesStart = 0, fAttributesEnd = 0, fFlagsStart = 0;
};


#endif
