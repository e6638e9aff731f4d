#include "ArjListing.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* const kDelimiter = "--------";

bool is_two_word_host(const char* host)
{
	return strcmp(host, "ATARI") == 0 || strcmp(host, "APPLE") == 0 || strcmp(host, "VAX") == 0;
}

}	// namespace

const char* ArjListingParser::NamePart(const char* line)
{
	const char* c = line;
	while (*c >= '0' && *c <= '9')
		c++;
	if (c == line || c[0] != ')' || c[1] != ' ' || c[2] == '\0')
		return nullptr;
	return c + 2;
}

bool ArjListingParser::ParseDataLine(const char* line, ArjMember& member)
{
	char revision[8], host[32], host2[32], ratio[16], second[8];
	int fields = sscanf(line, " %7[0-9] %31[^ ] %31[0-9] %31[0-9] %15[^ ] %7[0-9]-%7[0-9]-%7[0-9]"
		" %7[0-9]:%7[0-9]:%7[0-9] %31[^ ]", revision, host, member.size, member.packed, ratio,
		member.year, member.month, member.day, member.hour, member.minute, second,
		member.attributes);
	if (fields >= 2 && is_two_word_host(host)) {
		fields = sscanf(line, " %7[0-9] %31[^ ] %31[^ ] %31[0-9] %31[0-9] %15[^ ]"
			" %7[0-9]-%7[0-9]-%7[0-9] %7[0-9]:%7[0-9]:%7[0-9] %31[^ ]", revision, host, host2,
			member.size, member.packed, ratio, member.year, member.month, member.day,
			member.hour, member.minute, second, member.attributes) - 1;
	}
	return fields >= 12;
}

bool ArjListingParser::Take(const char* line, size_t length)
{
	(void)length;
	switch (fState) {
		case kHeader:
		case kEnded:
			// Each volume of a multiple-volume listing has a header of its own.
			if (strstr(line, kDelimiter) != nullptr)
				fState = kNames;
			return false;

		case kNames:
		{
			// A name holding dashes is still a name: the name lines are recognised first.
			const char* path = NamePart(line);
			if (path != nullptr) {
				fMember = ArjMember();
				fMember.path = path;
				fState = kData;
			} else if (strstr(line, kDelimiter) != nullptr)
				fState = kEnded;
			return false;
		}

		case kData:
		{
			fState = kNames;
			// A line without the fields leaves them empty: the member is still listed.
			ParseDataLine(line, fMember);
			const char* attributes = fMember.attributes;
			fMember.isFolder = strchr(attributes, 'D') != nullptr || attributes[0] == 'd';
			if (fMember.isFolder && !fMember.path.EndsWith("/"))
				fMember.path << "/";
			return true;
		}
	}
	return false;
}

void ArjListingParser::TakeUnreadable()
{
	if (fState == kNames) {
		fUnreadable++;
		// Its data line is read as one of the lines that follow a member.
	}
}
