#include "RarLines.h"

#include <string.h>

bool ParseRarMemberLine(const char* line, const char* prefix, RarMemberLine& parsed)
{
	size_t prefixLength = strlen(prefix);
	if (strncmp(line, prefix, prefixLength) != 0)
		return false;
	BString rest(line + prefixLength);
	while (rest.EndsWith(" "))
		rest.Truncate(rest.Length() - 1);
	// The status is a last word "OK" after the padding; an "OK" inside the name is the name's.
	parsed.ok = rest.EndsWith(" OK");
	if (parsed.ok)
		rest.Truncate(rest.Length() - 3);
	while (rest.EndsWith(" "))
		rest.Truncate(rest.Length() - 1);
	parsed.name = rest;
	return true;
}

bool IsRarPasswordComplaint(const char* text)
{
	// Today's unrar: "Incorrect password for NAME", "The specified password is incorrect.",
	// "Data Error in encrypted file. Wrong password?"; older ones "Encrypted file:  CRC failed
	// in NAME".
	const char* const complaints[] = {"Incorrect password for ", "password is incorrect",
		"Wrong password?"};
	for (const char* complaint : complaints)
		if (strstr(text, complaint) != nullptr)
			return true;
	// The older form counts after the first character only, as it always followed a line end.
	return text[0] != '\0' && strstr(text + 1, "Encrypted file:  CRC failed in ") != nullptr;
}
