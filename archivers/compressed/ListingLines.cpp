#include "ListingLines.h"

#include <stdio.h>
#include <string.h>

namespace {

bool Fits(const char* field, size_t width)
{
	return strlen(field) < width;
}

// "68 B", "2929.7 KiB (3000000 B)", also with thousands separators: the byte count, or an
// empty text when the value is of another form.
std::string ByteCount(const char* value)
{
	const char* bytes = strchr(value, '(');
	bytes = bytes != nullptr ? bytes + 1 : value;
	std::string digits;
	for (; (*bytes >= '0' && *bytes <= '9') || *bytes == ','; bytes++)
		if (*bytes != ',')
			digits += *bytes;
	if (digits.empty() || strncmp(bytes, " B", 2) != 0 || digits.size() > 20)
		return std::string();
	return digits;
}

// The value after a "  Label:" prefix, without the blanks around it; null for other lines.
const char* ValueAfter(const char* line, const char* prefix)
{
	size_t length = strlen(prefix);
	if (strncmp(line, prefix, length) != 0)
		return nullptr;
	line += length;
	while (*line == ' ')
		line++;
	return line;
}

}	// namespace

bool ListingLine::Parse(const char* line)
{
	int nameAt = -1;
	int fields = sscanf(line,
		"%16[^ ] %16[^ ] %16[^ ] %16[^ ] %8[0-9]:%8[0-9] %32[0-9] %32[0-9] %16[^ ]%n",
		method, crc, month, day, hour, minute, compressed, uncompressed, ratio, &nameAt);
	if (fields != 9 || nameAt < 0 || line[nameAt] != ' ' || line[nameAt + 1] == '\0')
		return false;
	if (!Fits(method, 16) || !Fits(crc, 16) || !Fits(month, 16) || !Fits(day, 16)
		|| !Fits(hour, 8) || !Fits(minute, 8) || !Fits(compressed, 32)
		|| !Fits(uncompressed, 32) || !Fits(ratio, 16))
		return false;
	name = line + nameAt + 1;
	return true;
}

void XzReport::Take(const char* line)
{
	const char* value;
	if (!fHasCompressed && (value = ValueAfter(line, "  Compressed size:")) != nullptr) {
		fCompressed = ByteCount(value);
		fHasCompressed = !fCompressed.empty();
	} else if (!fHasUncompressed
		&& (value = ValueAfter(line, "  Uncompressed size:")) != nullptr) {
		fUncompressed = ByteCount(value);
		fHasUncompressed = !fUncompressed.empty();
	} else if (!fHasCheck && (value = ValueAfter(line, "  Check:")) != nullptr
		&& *value != '\0' && strlen(value) < 64) {
		fCheck = value;
		while (!fCheck.empty() && fCheck.back() == ' ')
			fCheck.pop_back();
		fHasCheck = !fCheck.empty();
		if (!fHasCheck)
			fCheck = "-";
	}
}
