// The listing of "unrar v -c-", one line at a time, in both forms unrar has printed:
//
//  - two lines a member: a name line (a flag character, "*" for an encrypted member or a
//    blank, then the name) and a data line
//    " size packed ratio dd-mm-yy hh:mm attributes crc method version";
//  - one line a member, under a header " Attributes      Size    Packed Ratio    Date    Time
//    Checksum  Name": "*" or a blank, then "attributes size packed ratio yyyy-mm-dd hh:mm
//    checksum  name".
//
// The member table lies between two lines of dashes; a name holding dashes never ends it.
#ifndef _RAR_LISTING_H
#define _RAR_LISTING_H

#include <stddef.h>

#include <string>

struct RarListedMember {
	bool encrypted = false;
	bool folder = false;
	std::string path;	// "/" appended for a folder
	char size[32] = "", packed[32] = "";
	char day[8] = "", month[8] = "", year[8] = "", hour[8] = "", minute[8] = "";
	char attributes[32] = "", crc[32] = "", method[32] = "";
};

class RarListingParser {
public:
	// Takes the next line, its line end cut. True when the line completed a member, which
	// Member() then holds until the next call.
	bool Take(const char* line);

	const RarListedMember& Member() const { return fMember; }
	// The closing line of the table was read: nothing after it is a member.
	bool Ended() const { return fState == kEnded; }
	// The opening line of the table was read.
	bool TableSeen() const { return fState != kHeader; }
	// Lines inside the table that were neither a member nor its closing line.
	int UnreadLines() const { return fUnreadLines; }
	// unrar said the file is no rar archive.
	bool NotAnArchive() const { return fNotAnArchive; }

private:
	enum State { kHeader, kNameLine, kDataLine, kOneLine, kEnded };

	bool TakeData(const char* line);
	bool TakeOneLine(const char* line);
	void Finish();

	State fState = kHeader;
	bool fOneLineForm = false;
	bool fNotAnArchive = false;
	int fUnreadLines = 0;
	std::string fName;
	RarListedMember fMember;
};

// A line of dashes (and blanks) that opens or closes the member table.
bool IsRarTableRule(const char* line);

#endif
