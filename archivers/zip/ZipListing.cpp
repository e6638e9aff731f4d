#include "ZipArchiver.h"
#include "ZipNames.h"
#include "UnzipRun.h"
#include "ZipRequests.h"

#include "ArchiverAddon.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* const kDelimiter = "--------";

// How much of a line a complaint about it quotes.
const int kQuotedLength = 80;

// The fields of one member line of "unzip -v". Every field but the name is sized as the
// listing needs; the name is the rest of the line, however long the line was.
struct ListingLine {
	char size[28], method[28], packed[28], ratio[16];
	char date1[8], date2[8], date3[8], hour[8], minute[8], crc[28];
	const char* path = nullptr;

	bool Parse(const char* line)
	{
		int restAt = -1;
		int fields = sscanf(line, " %27[0-9]  %27[^ ] %27[0-9]  %15[^ ]  %7[0-9]-%7[0-9]-%7[0-9]"
			" %7[0-9]:%7[0-9]  %27[^ ]%n", size, method, packed, ratio, date1, date2, date3, hour,
			minute, crc, &restAt);
		if (fields != 10 || restAt < 0)
			return false;
		// The name follows the CRC after two blanks; a member stored without a name has
		// nothing after them.
		const char* rest = line + restAt;
		if (strncmp(rest, "  ", 2) != 0)
			return false;
		path = rest[2] != '\0' ? rest + 2 : kNamelessMember;
		return true;
	}
};

// The date of the member before: members added together share their minute, and converting a
// date asks the C library for the time zone each time.
struct DateCache {
	char key[5][8] = {};
	time_t modified = 0;
	char text[60] = {};

	bool Matches(const ListingLine& line) const
	{
		const char* fields[] = {line.date1, line.date2, line.date3, line.hour, line.minute};
		for (int i = 0; i < 5; i++)
			if (strcmp(key[i], fields[i]) != 0)
				return false;
		return key[0][0] != '\0';
	}

	void Keep(const ListingLine& line)
	{
		const char* fields[] = {line.date1, line.date2, line.date3, line.hour, line.minute};
		for (int i = 0; i < 5; i++)
			strcpy(key[i], fields[i]);
	}
};

// A line of the listing that gave no member, for ErrorText: what was wrong and its start.
BString unread_line(const char* why, const char* line)
{
	BString text("unzip: ");
	text << why << ": ";
	text.Append(line, kQuotedLength);
	if (strlen(line) > (size_t)kQuotedLength)
		text << "...";
	return text << "\n";
}

}	// namespace

status_t ZipArchiver::Open(entry_ref* archive, BMessage* request)
{
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	DropJoinedCopy();
	fSplitSet = false;
	fEncrypted = fPasswordRequired = false;
	// A split archive is listed from its last volume, whichever volume was named.
	std::string listed;
	status_t volumes = ListedArchive(listed);
	if (volumes != RESULT_DONE)
		return volumes;
	fToolArchive = listed;
	std::vector<BString> patterns = RequestPatterns(*this, request, UnzipMemberPattern, true);
	fToolArchive.clear();
	FindEncryptedMembers(listed, patterns);
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-v" << "-q" << UnzipArchiveOperand(listed.c_str());
	for (const BString& pattern : patterns)
		fPipeMgr << pattern;

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadOpen(output); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.tolerated = ":  zipfile is empty";
	run.callerJudgesEnd = true;
	ToolOutcome ran = RunTool(*this, run);
	if (!ran.started)
		return -1;
	// unzip's warnings (data in front of the archive, an empty one) are no failure; a listing
	// that was cut short or could not be read whole is, whatever unzip said.
	status_t result = Judge(*this, kUnzipProfile, ran, ran.result);
	if (result == RESULT_DONE && ran.parsed != RESULT_DONE)
		result = ran.parsed;
	// unzip warns that it lists the last volume of a multi-part archive: a set whose other
	// volumes are to be found, where one of them is beside it. Other programs write a disk
	// number into an archive that is whole; unzip reads those with its warning alone.
	if (!fSplitSet
		&& strstr(ErrorText(), "claims to be last disk of a multi-part archive") != nullptr
		&& VolumesBeside(listed)) {
		fSplitSet = true;
		status_t checked = CheckVolumes(listed);
		if (checked != RESULT_DONE)
			return checked;
	}
	if (fSplitSet && result == RESULT_DONE)
		ClearErrorText();
	return result;
}

status_t ZipArchiver::ReadOpen(FILE* listing)
{
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	bool header = false;
	while (reader.Next())
		if (!reader.TooLong() && strstr(reader.Line(), kDelimiter) != nullptr) {
			header = true;
			break;
		}
	// No listing at all (an empty or a foreign archive): unzip's error stream tells.
	if (!header)
		return RESULT_DONE;

	status_t result = RESULT_DONE;
	bool closed = false;
	ListingLine fields;
	DateCache date;
	while (reader.Next()) {
		if (reader.TooLong()) {
			result = ReadErrorText(*this, unread_line("a member line longer than "
				"64 KiB was left out", reader.Line()));
			continue;
		}
		bool member = fields.Parse(reader.Line());
		// The closing delimiter; a member whose name holds the hyphens is still a member.
		if (!member && strstr(reader.Line(), kDelimiter) != nullptr) {
			closed = true;
			break;
		}
		if (!member) {
			result = ReadErrorText(*this, unread_line("a listing line not understood",
				reader.Line()));
			continue;
		}
		if (!date.Matches(fields)) {
			struct tm brokenDown;
			MakeTime(&brokenDown, &date.modified, fields.date2, fields.date1, fields.date3,
				fields.hour, fields.minute, "00");
			FormatDate(date.text, sizeof(date.text), &brokenDown);
			date.Keep(fields);
		}
		bool folder = fields.path[strlen(fields.path) - 1] == '/';
		fEntriesList.AddItem(new ArchiveEntry(folder, fields.path, fields.size, fields.packed,
			date.text, date.modified, fields.method, fields.crc));
	}
	// unzip stops without a word where the central directory is damaged: the members after
	// the last one listed are missing.
	if (!closed)
		result = ReadErrorText(*this, "unzip: the listing stopped before its end: members "
			"are missing\n");
	return result;
}
