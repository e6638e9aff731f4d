#include "LhaListing.h"

#include "ArchiverAddon.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

const char* const kDelimiter = "----------";

// The fields of a member line, each cut to its buffer by the scanning width.
struct MemberFields {
	char first[64];
	char owner[64];
	char packed[32];
	char size[32];
	char ratio[32];
	char method[32];
	char crc[32];
	char month[32];
	char day[32];
	char yearOrTime[32];
	int nameAt = -1;
};

// After the first field (and the owner): the two sizes, the ratio, the method and the CRC.
#define LHA_SIZE_FIELDS "%31[0-9] %31[0-9] %31[^ ] %31[^ ] %31[^ ]%n"
// lhasa prints the date column blank (twelve blanks) for a member stored without a time.
const char* const kNoDate = "            ";

// The first field: a Unix member's permissions ("-rw-r--r--"), OS-9 ones ("---w--wr"), or the
// storing system's name in brackets ("[Mac OS]": everything up to the closing bracket). A
// Unix owner ("1000/1000") may follow; where the header holds none its column is blank.
bool scan_first_fields(const char* line, MemberFields& f, int& at)
{
	if (line[0] == '[') {
		const char* close = strchr(line, ']');
		if (close == nullptr || close - line + 1 >= (long)sizeof(f.first))
			return false;
		at = (int)(close - line + 1);
		memcpy(f.first, line, at);
		f.first[at] = '\0';
	} else {
		at = -1;
		if (sscanf(line, "%63[^ ]%n", f.first, &at) != 1 || at <= 0)
			return false;
	}
	f.owner[0] = '\0';
	int length = -1;
	char owner[sizeof(f.owner)];
	if (sscanf(line + at, " %63[^ ]%n", owner, &length) == 1 && length > 0
		&& strchr(owner, '/') != nullptr) {
		memcpy(f.owner, owner, sizeof(owner));
		at += length;
	}
	return true;
}

// The date follows the CRC after one blank: a month, a day and a year or a time of day, or the
// blank column. The name follows it after one blank; nameAt is that blank's place.
bool scan_date(const char* rest, MemberFields& f, int& nameAt)
{
	if (rest[0] != ' ')
		return false;
	if (strncmp(rest + 1, kNoDate, strlen(kNoDate)) == 0) {
		f.month[0] = f.day[0] = f.yearOrTime[0] = '\0';
		nameAt = 1 + (int)strlen(kNoDate);
		return rest[nameAt] == ' ' || rest[nameAt] == '\0';
	}
	nameAt = -1;
	return sscanf(rest, " %31[^ ] %31[0-9] %31[^ ]%n", f.month, f.day, f.yearOrTime,
		&nameAt) == 3 && nameAt > 0;
}

bool scan_member(const char* line, MemberFields& f)
{
	int at = 0, sizes = -1, date = -1;
	if (!scan_first_fields(line, f, at)
		|| sscanf(line + at, " " LHA_SIZE_FIELDS, f.packed, f.size, f.ratio, f.method, f.crc,
			&sizes) != 5 || sizes <= 0
		|| !scan_date(line + at + sizes, f, date))
		return false;
	f.nameAt = at + sizes + date;
	return true;
}

}	// namespace

int LhaMonthNumber(const char* month)
{
	static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
		"Aug", "Sep", "Oct", "Nov", "Dec"};
	for (int i = 0; i < 12; i++)
		if (month != nullptr && strcasecmp(month, kMonths[i]) == 0)
			return i + 1;
	return 1;
}

LhaEntries::~LhaEntries()
{
	for (int32 i = 0; i < fList.CountItems(); i++)
		delete static_cast<ArchiveEntry*>(fList.ItemAt(i));
}

LhaListingParser::LhaListingParser(const Archiver& host, const struct tm& archiveTime,
	BList& entries)
	: fHost(host), fArchiveTime(archiveTime), fEntries(entries)
{
}

bool LhaListingParser::Take(const char* line)
{
	if (fEnded)
		return false;
	if (!fStarted) {
		fStarted = strstr(line, kDelimiter) != nullptr;
		return true;
	}
	if (strstr(line, kDelimiter) != nullptr) {
		fEnded = true;
		return false;
	}
	if (!ParseMember(line)) {
		fProblems << "lha: a listing line that could not be read: ";
		fProblems.Append(line, 200);
		fProblems << "\n";
	}
	return true;
}

bool LhaListingParser::ParseMember(const char* line)
{
	MemberFields f;
	if (!scan_member(line, f))
		return false;
	// The name follows the one blank after the date.
	const char* name = line + f.nameAt;
	if (*name != '\0')
		name++;

	char month[8];
	snprintf(month, sizeof(month), "%d", LhaMonthNumber(f.month));
	char year[32];
	if (strchr(f.yearOrTime, ':') != nullptr)
		snprintf(year, sizeof(year), "%d", fArchiveTime.tm_year);
	else
		snprintf(year, sizeof(year), "%s", f.yearOrTime);
	char hour[8], minute[8], second[8];
	snprintf(hour, sizeof(hour), "%d", fArchiveTime.tm_hour);
	snprintf(minute, sizeof(minute), "%d", fArchiveTime.tm_min);
	snprintf(second, sizeof(second), "%d", fArchiveTime.tm_sec);

	// Members of one day share their time (each gets the archive's time of day): a listing's
	// dates repeat, and each conversion reads the time zone anew.
	std::string day = std::string(f.day) + " " + month + " " + year;
	if (f.day[0] == '\0') {
		// Stored without a time: none is made up for it.
		fLastDateText[0] = '\0';
		fLastTime = 0;
		fLastDay = day;
	} else if (day != fLastDay) {
		struct tm brokenDown;
		memset(&brokenDown, 0, sizeof(brokenDown));
		fLastTime = 0;
		fHost.MakeTime(&brokenDown, &fLastTime, f.day, month, year, hour, minute, second);
		fHost.FormatDate(fLastDateText, sizeof(fLastDateText), &brokenDown);
		fLastDay = day;
	}
	time_t when = fLastTime;
	const char* dateText = fLastDateText;

	// lhasa lists a Unix link as "NAME -> TARGET" with the permissions "lrwxrwxrwx", and
	// stores it with the folders' method; the member is NAME.
	bool isLink = f.first[0] == 'l';
	std::string linkName;
	if (isLink) {
		const char* arrow = strstr(name, " -> ");
		if (arrow != nullptr) {
			linkName.assign(name, arrow - name);
			name = linkName.c_str();
		}
	}
	size_t nameLength = strlen(name);
	// lhasa lists the folder "./" as an empty name: its method tells it is one.
	bool isFolder = (nameLength > 0 && name[nameLength - 1] == '/') || f.first[0] == 'd'
		|| (strcmp(f.method, "-lhd-") == 0 && !isLink);
	// The archive's own top folder is no member to show; a file without a name is no line of
	// a listing.
	if (nameLength == 0)
		return isFolder;
	fEntries.AddItem(new ArchiveEntry(isFolder, name, f.size, f.packed, dateText, when,
		f.method, f.crc));
	return true;
}

status_t ParseLhaListing(FILE* listing, const Archiver& host, const struct tm& archiveTime,
	BList& entries, BString& problems, volatile bool* cancel)
{
	LhaListingParser parser(host, archiveTime, entries);
	WholeLineReader reader(listing, LineReader::kListingReadSize, cancel);
	while (reader.Next()) {
		if (reader.TooLong()) {
			problems << "lha: a listing line too long to read\n";
			continue;
		}
		if (!parser.Take(reader.Line()))
			break;
	}
	problems << parser.Problems();
	// Whatever follows the listing (its totals) is read away.
	while (!reader.Cancelled() && reader.Next()) {
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}
