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

// The check a report names ("CRC64", "XXH64 207d6d8c") without trailing blanks into check;
// false, and check "-", when it names none or its value is of no sane length.
bool CheckName(const char* value, std::string& check)
{
	check = *value != '\0' && strlen(value) < 64 ? value : "";
	while (!check.empty() && check.back() == ' ')
		check.pop_back();
	if (!check.empty())
		return true;
	check = "-";
	return false;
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

const ReportForm kXzReportForm = {
	nullptr, "  Compressed size:", "  Uncompressed size:", "  Check:", false
};

const ReportForm kZstdReportForm = {
	"# Zstandard Frames:", "Compressed Size:", "Decompressed Size:", "Check:", true
};

void SizeReport::Take(const char* line)
{
	const char* value;
	if (!fStarted)
		fStarted = strncmp(line, fForm.start, strlen(fForm.start)) == 0;
	else if (!fHasCompressed && (value = ValueAfter(line, fForm.compressed)) != nullptr) {
		fCompressed = ByteCount(value);
		fHasCompressed = !fCompressed.empty();
	} else if (!fHasUncompressed && (value = ValueAfter(line, fForm.uncompressed)) != nullptr) {
		std::string bytes = ByteCount(value);
		fHasUncompressed = !bytes.empty();
		if (fHasUncompressed)
			fUncompressed = bytes;
	} else if (!fHasCheck && (value = ValueAfter(line, fForm.check)) != nullptr)
		fHasCheck = CheckName(value, fCheck);
}
