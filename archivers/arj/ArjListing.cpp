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
	// Through the seconds: the attribute field is blank for members from other systems.
	return fields >= 11;
}

void ArjListingParser::TakeColumns(const char* line)
{
	// "------------ ---------- ---------- ----- ----------------- -------------- -----": the
	// sixth group is the attributes (with GUA), the seventh BPMGS.
	size_t start[8] = {}, end[8] = {};
	int groups = 0;
	for (size_t i = 0; line[i] != '\0' && groups < 8; i++) {
		if (line[i] == '-' && (i == 0 || line[i - 1] != '-'))
			start[groups] = i;
		if (line[i] == '-' && line[i + 1] != '-')
			end[groups++] = i + 1;
	}
	if (groups >= 7) {
		fAttributesStart = start[5];
		fAttributesEnd = end[5];
		fFlagsStart = start[6];
	}
}

// Reads what the columns say beyond the fields the patterns take: whether the attribute field
// is blank, and the BPMGS flags (G: garbled, S: split across volumes).
void ArjListingParser::ReadColumns(const char* line, size_t length)
{
	if (fFlagsStart == 0 || length < fAttributesEnd)
		return;
	bool blank = true;
	for (size_t i = fAttributesStart; i < fAttributesEnd; i++)
		blank = blank && line[i] == ' ';
	if (blank) {
		fMember.attributesBlank = true;
		fMember.attributes[0] = '\0';
	}
	const char* flags = length > fFlagsStart ? line + fFlagsStart : "";
	size_t count = strlen(flags);
	if (count > 3 && flags[3] != ' ')
		fMember.encrypted = true;
	if (count > 4) {
		fMember.continued = flags[4] == '<' || flags[4] == '*';
		fMember.continues = flags[4] == '>' || flags[4] == '*';
	}
}

void ArjListingParser::StartMember(const char* path)
{
	fMember = ArjMember();
	fMember.path = path;
	fState = kData;
}

bool ArjListingParser::Take(const char* line, size_t length)
{
	if (fHasNextPath) {
		fHasNextPath = false;
		StartMember(fNextPath.String());
	}
	switch (fState) {
		case kHeader:
		case kEnded:
			// Each volume of a multiple-volume listing has a header of its own.
			if (strstr(line, kDelimiter) != nullptr) {
				TakeColumns(line);
				fState = kNames;
			}
			return false;

		case kNames:
		{
			// A name holding dashes is still a name: the name lines are recognised first.
			const char* path = NamePart(line);
			if (path != nullptr)
				StartMember(path);
			else if (strstr(line, kDelimiter) != nullptr)
				fState = kEnded;
			return false;
		}

		case kData:
		{
			ArjMember read = fMember;
			if (ParseDataLine(line, read)) {
				fMember = read;
				ReadColumns(line, length);
			} else if (NamePart(line) != nullptr) {
				// No data line: this member is listed without its fields, and the next
				// begins.
				fNextPath = NamePart(line);
				fHasNextPath = true;
			} else if (strstr(line, kDelimiter) != nullptr) {
				fState = kEnded;
			} else {
				// A name holding a line end goes on in this line.
				fMember.path << "\n" << line;
				return false;
			}
			if (fState == kData)
				fState = kNames;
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
