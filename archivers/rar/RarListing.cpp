#include "RarListing.h"

#include <stdio.h>
#include <string.h>

namespace {

bool starts_with(const char* text, const char* prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The header of today's one-line form.
bool is_column_header(const char* line)
{
	line += strspn(line, " ");
	return starts_with(line, "Attributes") && strstr(line, "Size") != nullptr
		&& strstr(line, "Name") != nullptr;
}

// Attribute letters of a Windows archive hold "D" for a folder; a mode string begins with "d".
bool is_folder(const char* attributes)
{
	return strchr(attributes, 'D') != nullptr || attributes[0] == 'd';
}

}	// namespace

bool IsRarTableRule(const char* line)
{
	if (strncmp(line, "--------", 8) != 0)
		return false;
	return line[strspn(line, "- ")] == '\0';
}

bool RarListingParser::Take(const char* line)
{
	switch (fState) {
		case kHeader:
			if (is_column_header(line))
				fOneLineForm = true;
			else if (strstr(line, " is not RAR archive") != nullptr)
				fNotAnArchive = true;
			if (IsRarTableRule(line))
				fState = fOneLineForm ? kOneLine : kNameLine;
			return false;
		case kNameLine:
			if (IsRarTableRule(line)) {
				fState = kEnded;
				return false;
			}
			fName = line;
			fState = kDataLine;
			return false;
		case kDataLine:
			fState = kNameLine;
			if (IsRarTableRule(line)) {
				// A name line without its data line: the table ends there.
				fUnreadLines++;
				fState = kEnded;
				return false;
			}
			return TakeData(line);
		case kOneLine:
			if (IsRarTableRule(line)) {
				fState = kEnded;
				return false;
			}
			if (TakeOneLine(line))
				return true;
			fUnreadLines++;
			return false;
		case kEnded:
			return false;
	}
	return false;
}

bool RarListingParser::TakeData(const char* line)
{
	// The ratio and the version are read and not used.
	char ratio[16] = "", version[32] = "";
	int fields = sscanf(line, " %31[0-9] %31[0-9] %15[0-9%] %7[0-9]-%7[0-9]-%7[0-9]"
		" %7[0-9]:%7[0-9] %31[^ ] %31[^ ] %31[^ ] %31[^\n]", fMember.size, fMember.packed,
		ratio, fMember.day, fMember.month, fMember.year, fMember.hour, fMember.minute,
		fMember.attributes, fMember.crc, fMember.method, version);
	if (fields < 8) {
		fUnreadLines++;
		return false;
	}
	if (fields < 11)
		fMember.method[0] = '\0';
	if (fields < 10)
		fMember.crc[0] = '\0';
	if (fields < 9)
		fMember.attributes[0] = '\0';
	// The first character is the flag; a name of one character is taken as it is.
	fMember.encrypted = fName.size() > 1 && fName[0] == '*';
	fMember.path = fName.size() > 1 ? fName.substr(1) : fName;
	Finish();
	return true;
}

bool RarListingParser::TakeOneLine(const char* line)
{
	char ratio[16];
	int nameAt = -1;
	if (line[0] != ' ' && line[0] != '*')
		return false;
	int fields = sscanf(line + 1, "%31[^ ] %31[0-9] %31[0-9] %15[0-9%] %7[0-9]-%7[0-9]-%7[0-9]"
		" %7[0-9]:%7[0-9] %31[^ ]%n", fMember.attributes, fMember.size, fMember.packed, ratio,
		fMember.day, fMember.month, fMember.year, fMember.hour, fMember.minute, fMember.crc,
		&nameAt);
	// The name follows the checksum after exactly two blanks, so that its own leading blanks
	// stay.
	if (fields != 10 || nameAt < 0)
		return false;
	const char* name = line + 1 + nameAt;
	if (strncmp(name, "  ", 2) != 0 || name[2] == '\0')
		return false;
	fMember.encrypted = line[0] == '*';
	fMember.path = name + 2;
	fMember.method[0] = '\0';	// this form has no method column
	Finish();
	return true;
}

void RarListingParser::Finish()
{
	fMember.folder = is_folder(fMember.attributes);
	if (fMember.folder && (fMember.path.empty() || fMember.path.back() != '/'))
		fMember.path += '/';
}
