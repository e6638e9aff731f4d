// The per-member lines of unrar's extraction and test and of rar's adding:
// "Extracting  NAME      OK ", "Testing     NAME      OK ", "Adding    NAME      OK ", with the
// name padded by blanks up to the status, and no "OK" when the member failed.
#ifndef _RAR_LINES_H
#define _RAR_LINES_H

#include <String.h>

struct RarMemberLine {
	BString name;		// as the tool printed it, without its padding and status
	bool ok = false;	// the line ended in "OK"
};

// True when line begins with prefix (blanks included); the rest is split into name and status.
bool ParseRarMemberLine(const char* line, const char* prefix, RarMemberLine& parsed);

// rar's and unrar's complaints that a password was wrong or missing.
bool IsRarPasswordComplaint(const char* text);

#endif
