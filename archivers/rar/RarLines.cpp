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

bool RarLineJoiner::IsMemberLine(const char* line) const
{
	for (const char* prefix : fPrefixes)
		if (strncmp(line, prefix, strlen(prefix)) == 0)
			return true;
	return false;
}

void RarLineJoiner::Take(const char* line, std::vector<BString>& ready)
{
	if (fHolding) {
		fHolding = false;
		RarMemberLine rest;
		// The name's rest ends in the status; "All OK" closes the output.
		if (!IsMemberLine(line) && strcmp(line, "All OK") != 0
			&& ParseRarMemberLine(line, "", rest) && rest.ok) {
			fHeld << "\n" << line;
			ready.push_back(fHeld);
			return;
		}
		ready.push_back(fHeld);
	}
	RarMemberLine member;
	if (IsMemberLine(line)) {
		for (const char* prefix : fPrefixes)
			if (ParseRarMemberLine(line, prefix, member) && !member.ok) {
				fHeld = line;
				fHolding = true;
				return;
			}
	}
	ready.push_back(BString(line));
}

void RarLineJoiner::Finish(std::vector<BString>& ready)
{
	if (fHolding)
		ready.push_back(fHeld);
	fHolding = false;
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
