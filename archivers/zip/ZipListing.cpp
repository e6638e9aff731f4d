#include "ZipArchiver.h"
#include "ZipNames.h"

#include "ArchiverCodes.h"
#include "Requests.h"
#include "ToolRun.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* const kDelimiter = "--------";

// The fields of one member line of "unzip -v". Every field but the name is sized as the
// listing needs; the name takes the whole rest of a line that fitted into one read.
struct ListingLine {
	char size[28], method[28], packed[28], ratio[16];
	char date1[8], date2[8], date3[8], hour[8], minute[8], crc[28];
	char rest[LineReader::kListingReadSize + 1];

	bool Parse(const char* line)
	{
		int fields = sscanf(line, " %27[0-9]  %27[^ ] %27[0-9]  %15[^ ]  %7[0-9]-%7[0-9]-%7[0-9]"
			" %7[0-9]:%7[0-9]  %27[^ ]%1524[^\n]", size, method, packed, ratio, date1, date2,
			date3, hour, minute, crc, rest);
		// The name follows the CRC after two blanks.
		return fields == 11 && strncmp(rest, "  ", 2) == 0 && rest[2] != '\0';
	}

	const char* Path() const { return rest + 2; }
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

}	// namespace

status_t ZipArchiver::Open(entry_ref* archive, BMessage* request)
{
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-v" << "-q" << fArchivePath.Path();
	AppendPaths(fPipeMgr, request, UnzipMemberPattern, true);

	status_t listing = RESULT_DONE;
	ToolRun run;
	run.parser = [&](FILE* output) { return listing = ReadOpen(output); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.tolerated = ":  zipfile is empty";
	status_t result = RunTool(*this, run);
	// A member line that could not be read leaves the list short: that is not a clean listing.
	if (result == RESULT_DONE && listing != RESULT_DONE)
		result = listing;
	return result;
}

status_t ZipArchiver::ReadOpen(FILE* listing)
{
	LineReader reader(listing, LineReader::kListingReadSize);
	while (reader.Next())
		if (strstr(reader.Line(), kDelimiter) != nullptr)
			break;

	status_t result = RESULT_DONE;
	ListingLine fields;
	DateCache date;
	while (reader.Next()) {
		if (reader.Continuation())
			continue;	// the rest of a line already refused
		// A line longer than one read is a name beyond the buffers: no entry, rather than a
		// cut name.
		bool member = !reader.Partial() && fields.Parse(reader.Line());
		// The closing delimiter; a member whose name holds the hyphens is still a member, and
		// so is the piece of an over-long one.
		if (!member && !reader.Partial() && strstr(reader.Line(), kDelimiter) != nullptr)
			break;
		if (!member) {
			result = RESULT_ERRORS_FOUND;
			continue;
		}
		if (!date.Matches(fields)) {
			struct tm brokenDown;
			MakeTime(&brokenDown, &date.modified, fields.date2, fields.date1, fields.date3,
				fields.hour, fields.minute, "00");
			FormatDate(date.text, sizeof(date.text), &brokenDown);
			date.Keep(fields);
		}
		const char* path = fields.Path();
		bool folder = path[strlen(path) - 1] == '/';
		fEntriesList.AddItem(new ArchiveEntry(folder, path, fields.size, fields.packed, date.text,
			date.modified, fields.method, fields.crc));
	}
	return result;
}
