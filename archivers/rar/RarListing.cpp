#include "RarListing.h"
#include "LineText.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The header of today's one-line form.
bool is_column_header(const char* line)
{
	line += strspn(line, " ");
	return StartsWith(line, "Attributes") && strstr(line, "Size") != nullptr
		&& strstr(line, "Name") != nullptr;
}

// Attribute letters of a Windows archive hold "D" for a folder; a mode string begins with "d".
bool is_folder(const char* attributes)
{
	return strchr(attributes, 'D') != nullptr || attributes[0] == 'd';
}

// The number after "volume " in a line of unrar's ("Details: RAR 5, volume 2", a table's
// totals "... volume 2 ..."); 0 for none, -1 when the line does not name a volume.
int volume_number(const char* line)
{
	const char* volume = strstr(line, "volume");
	if (volume == nullptr)
		return -1;
	volume += strlen("volume");
	return *volume == ' ' ? atoi(volume + 1) : 0;
}

// Packed sizes of a split member's pieces, added up; a text that is no number stays as it is.
void add_packed(char (&sum)[32], const char* more)
{
	char* end = nullptr;
	unsigned long long a = strtoull(sum, &end, 10);
	if (*sum == '\0' || *end != '\0')
		return;
	unsigned long long b = strtoull(more, &end, 10);
	if (*more == '\0' || *end != '\0')
		return;
	snprintf(sum, sizeof(sum), "%llu", a + b);
}

}	// namespace

bool IsRarTableRule(const char* line)
{
	if (strncmp(line, "--------", 8) != 0)
		return false;
	return line[strspn(line, "- ")] == '\0';
}

void RarListingParser::TakeHeaderLine(const char* line)
{
	if (is_column_header(line)) {
		fOneLineForm = true;
		const char* column = strstr(line, "Attributes");
		fAttributesEnd = (size_t)(column - line) + strlen("Attributes");
	} else if (strstr(line, " is not RAR archive") != nullptr)
		fNotAnArchive = true;
	else if (StartsWith(line, "Details:") && volume_number(line) >= 0) {
		fVolume = true;
		if (fTables == 0 && fFirstVolumeNumber == 0)
			fFirstVolumeNumber = volume_number(line);
	}
}

bool RarListingParser::Take(const char* line)
{
	fReady.clear();
	switch (fState) {
		case kHeader:
			TakeHeaderLine(line);
			if (IsRarTableRule(line)) {
				fState = fOneLineForm ? kOneLine : kNameLine;
				fTableSeen = true;
			}
			break;
		case kNameLine:
			if (IsRarTableRule(line)) {
				fState = kEnded;
				End();
				break;
			}
			fName = line;
			fState = kDataLine;
			break;
		case kDataLine:
			fState = kNameLine;
			if (IsRarTableRule(line)) {
				// A name line without its data line: the table ends there.
				fUnreadLines++;
				fState = kEnded;
				End();
				break;
			}
			TakeData(line);
			break;
		case kOneLine: {
			if (IsRarTableRule(line)) {
				RowDone();
				fState = kBetween;
				fTables++;
				break;
			}
			RarListedMember row;
			Piece piece;
			if (TakeRow(line, row, piece)) {
				RowDone();
				fRow = row;
				fRowPiece = piece;
				fRowHeld = true;
			} else if (fRowHeld)
				fRow.path += std::string("\n") + line;	// the name goes on after a line end
			else
				fUnreadLines++;
			break;
		}
		case kBetween:
			// The totals of the table just closed, then the next volume's header and table.
			if (fTables == 1 && fFirstVolumeNumber == 0 && !StartsWith(line, "Archive:")
				&& volume_number(line) > 0)
				fFirstVolumeNumber = volume_number(line);
			TakeHeaderLine(line);
			if (is_column_header(line))
				fState = kHeader;
			break;
		case kEnded:
			break;
	}
	return !fReady.empty();
}

bool RarListingParser::End()
{
	fReady.clear();
	RowDone();
	if (fSplitHeld) {
		// The rest of it was not listed (a volume is missing): it is listed as far as seen.
		fSplitHeld = false;
		Ready(fSplit);
	}
	return !fReady.empty();
}

bool RarListingParser::TakeData(const char* line)
{
	// The ratio and the version are read and not used.
	char ratio[16] = "", version[32] = "";
	RarListedMember member;
	int fields = sscanf(line, " %31[0-9] %31[0-9] %15[0-9%<>-] %7[0-9]-%7[0-9]-%7[0-9]"
		" %7[0-9]:%7[0-9] %31[^ ] %31[^ ] %31[^ ] %31[^\n]", member.size, member.packed,
		ratio, member.day, member.month, member.year, member.hour, member.minute,
		member.attributes, member.crc, member.method, version);
	if (fields < 8) {
		fUnreadLines++;
		return false;
	}
	// The first character is the flag; a name of one character is taken as it is.
	member.encrypted = fName.size() > 1 && fName[0] == '*';
	member.path = fName.size() > 1 ? fName.substr(1) : fName;
	Piece piece = strcmp(ratio, "-->") == 0 ? kFirstPiece : strcmp(ratio, "<->") == 0
		? kMiddlePiece : strcmp(ratio, "<--") == 0 ? kLastPiece : kWhole;
	PieceDone(member, piece);
	return true;
}

bool RarListingParser::TakeRow(const char* line, RarListedMember& member, Piece& piece) const
{
	if (line[0] != ' ' && line[0] != '*')
		return false;
	// The attributes stand right-aligned in the header's column, and may be blanks; one that
	// is wider than the column pushes the rest of the line along.
	size_t length = strlen(line);
	size_t end = fAttributesEnd;
	if (length <= end)
		return false;
	while (end < length && line[end] != ' ')
		end++;
	std::string attributes(line + 1, end - 1);
	attributes.erase(0, attributes.find_first_not_of(' '));
	attributes.erase(attributes.find_last_not_of(' ') + 1);
	if (attributes.size() >= sizeof(member.attributes))
		return false;
	strcpy(member.attributes, attributes.c_str());

	char ratio[16];
	int nameAt = -1;
	const char* rest = line + end;
	int fields = sscanf(rest, " %31[0-9] %31[0-9] %15[0-9%<>-] %7[0-9?]-%7[0-9?]-%7[0-9?]"
		" %7[0-9?]:%7[0-9?] %31[^ ]%n", member.size, member.packed, ratio, member.day,
		member.month, member.year, member.hour, member.minute, member.crc, &nameAt);
	// The name follows the checksum after exactly two blanks, so that its own leading blanks
	// stay. A row whose name is empty is a row all the same (unrar shows a header it could not
	// read so), never the rest of the name before it.
	if (fields != 9 || nameAt < 0)
		return false;
	const char* name = rest + nameAt;
	if (strncmp(name, "  ", 2) != 0)
		return false;
	member.encrypted = line[0] == '*';
	member.path = name + 2;
	member.method[0] = '\0';	// this form has no method column
	for (const char* part : {member.day, member.month, member.year, member.hour, member.minute})
		if (strchr(part, '?') != nullptr)
			member.undated = true;
	piece = strcmp(ratio, "-->") == 0 ? kFirstPiece : strcmp(ratio, "<->") == 0
		? kMiddlePiece : strcmp(ratio, "<--") == 0 ? kLastPiece : kWhole;
	return true;
}

void RarListingParser::RowDone()
{
	if (!fRowHeld)
		return;
	fRowHeld = false;
	PieceDone(fRow, fRowPiece);
}

void RarListingParser::PieceDone(RarListedMember& member, Piece piece)
{
	bool continues = piece == kMiddlePiece || piece == kLastPiece;
	if (!fPieceSeen && continues)
		fBeganAfterFirst = true;
	fPieceSeen = true;
	if (continues && fSplitHeld && fSplit.path == member.path) {
		add_packed(fSplit.packed, member.packed);
		fSplit.encrypted = fSplit.encrypted || member.encrypted;
		if (piece == kLastPiece) {
			strcpy(fSplit.crc, member.crc);
			fSplitHeld = false;
			Ready(fSplit);
		}
		return;
	}
	if (fSplitHeld) {
		fSplitHeld = false;
		Ready(fSplit);
	}
	if (piece == kFirstPiece || piece == kMiddlePiece) {
		fSplit = member;
		fSplitHeld = true;
		return;
	}
	Ready(member);
}

void RarListingParser::Ready(RarListedMember& member)
{
	member.folder = is_folder(member.attributes);
	if (member.folder && (member.path.empty() || member.path.back() != '/'))
		member.path += '/';
	fReady.push_back(member);
}
