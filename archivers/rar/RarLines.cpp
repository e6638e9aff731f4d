#include "RarLines.h"

#include <string.h>

bool ParseRarMemberLine(const char* line, const char* prefix, RarMemberLine& parsed)
{
	size_t prefixLength = strlen(prefix);
	if (strncmp(line, prefix, prefixLength) != 0)
		return false;
	BString rest(line + prefixLength);
	// Where a member goes on in the next volume, rar backs over a percentage it did not print.
	while (rest.EndsWith(" ") || rest.EndsWith("\b"))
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

RarLineJoiner::RarLineJoiner(std::vector<const char*> prefixes)
	: fPrefixes(prefixes)
{
	size_t width = prefixes.empty() ? 3 : strlen(prefixes.front());
	fContinuation = "..." + std::string(width > 3 ? width - 3 : 0, ' ');
}

bool IsRarVolumeLine(const char* line)
{
	for (const char* opening : {"Extracting from ", "Testing archive ", "Creating archive "})
		if (strncmp(line, opening, strlen(opening)) == 0)
			return true;
	return false;
}

void RarLineJoiner::Release(std::vector<BString>& ready)
{
	ready.push_back(fHeld);
	for (; fBlankLines > 0; fBlankLines--)
		ready.push_back(BString());
	fHolding = false;
	fNextVolume = false;
}

void RarLineJoiner::Take(const char* line, std::vector<BString>& ready)
{
	if (fHolding) {
		if (IsRarVolumeLine(line)) {
			fNextVolume = true;
			fBlankLines = 0;
			return;
		}
		if (line[0] == '\0') {
			fBlankLines++;
			return;
		}
		RarMemberLine rest;
		if (fNextVolume && ParseRarMemberLine(line, fContinuation.c_str(), rest)) {
			// Without its status the member goes on into the volume after this one.
			fNextVolume = false;
			fBlankLines = 0;
			if (rest.ok) {
				fHeld << " OK";
				Release(ready);
			}
			return;
		}
		// The name's rest ends in the status; "All OK" closes the output.
		if (!fNextVolume && !IsMemberLine(line) && strcmp(line, "All OK") != 0
			&& ParseRarMemberLine(line, "", rest) && rest.ok) {
			for (; fBlankLines >= 0; fBlankLines--)
				fHeld << "\n";
			fHeld << line;
			fBlankLines = 0;
			Release(ready);
			return;
		}
		Release(ready);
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
		Release(ready);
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
