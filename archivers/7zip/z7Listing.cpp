// Open and the listing parser. 7za's listing is a header of archive properties, a column line
// and a dashed line, one line a member, and the dashed line again. The older 7za printed 17
// lines down to the first member line; today's prints 20 or more (more after a password prompt
// or warnings), so the members are found after the column line's dashed line, and the count of
// 17 is kept for output that has no column line.
#include "z7Archiver.h"
#include "z7Lines.h"

#include "ArchiverCodes.h"
#include "WholeLines.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kColumnLine = "   Date      Time    Attr         Size   Compressed  Name";
const int32 kHeaderLines = 17;
// Where the name begins: the columns before it are 53 characters wide.
const size_t kNameColumn = 53;

// The columns of one member line before its name. Only those 53 characters are scanned, so
// that a name beginning with digits is never read as the packed size of a member whose packed
// column is blank (all members of a solid block but its first).
struct MemberLine {
	char year[8], month[8], day[8], hour[8], minute[8], second[8];
	char attributes[28], size[28], packed[20];
	bool dated;

	bool Parse(const char* line, size_t lineLength)
	{
		char columns[kNameColumn + 1];
		size_t length = lineLength < kNameColumn ? lineLength : kNameColumn;
		memcpy(columns, line, length);
		columns[length] = '\0';
		year[0] = month[0] = day[0] = hour[0] = minute[0] = second[0] = '\0';
		attributes[0] = size[0] = packed[0] = '\0';
		int fields = sscanf(columns,
			"%7[0-9]-%7[0-9]-%7[0-9] %7[0-9]:%7[0-9]:%7[0-9] %27[^ ] %27[0-9] %19[0-9]",
			year, month, day, hour, minute, second, attributes, size, packed);
		dated = fields >= 8;
		if (fields == 0 && length == kNameColumn && strspn(columns, " ") >= 19) {
			// A member stored without a modification time: its date columns are blank.
			fields = sscanf(columns + 19, " %27[^ ] %27[0-9] %19[0-9]", attributes, size,
				packed);
			if (fields < 2)
				return false;
			fields += 6;
		}
		if (fields < 8)
			return false;
		if (packed[0] == '\0')
			strcpy(packed, "0");
		return true;
	}
};

// Members added together share their second; converting a date asks the C library for the
// time zone each time.
class DateCache {
public:
	void Convert(const Archiver& archiver, const MemberLine& line, time_t& value,
		const char*& text)
	{
		if (!line.dated) {
			value = 0;
			text = "";
			return;
		}
		std::string key = std::string(line.year) + "-" + line.month + "-" + line.day + " "
			+ line.hour + ":" + line.minute + ":" + line.second;
		if (key != fKey) {
			struct tm brokenDown;
			archiver.MakeTime(&brokenDown, &fValue, line.day, line.month, line.year, line.hour,
				line.minute, line.second);
			archiver.FormatDate(fText, sizeof(fText), &brokenDown);
			fKey = key;
		}
		value = fValue;
		text = fText;
	}

private:
	std::string fKey;
	time_t fValue = 0;
	char fText[60] = {};
};


}	// namespace

status_t z7Archiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	fPasswordRequired = false;
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "l" << fArchivePath.Path();
	status_t result = RunSevenZip([&](FILE* output) { return ReadOpen(output); });
	// Encrypted names: the host asks the user for the password and opens again.
	if (result == RESULT_PASSWORD_ERROR)
		fPasswordRequired = true;
	return result;
}

status_t z7Archiver::ReadOpen(FILE* listing)
{
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	int32 lineNumber = 0;
	bool inHeader = true;
	bool columnLineSeen = false;
	bool countedEnded = false;
	// Members after the 17th line, kept until it is clear that no column line follows.
	std::vector<std::unique_ptr<ArchiveEntry>> counted;
	MemberLine fields;
	DateCache dates;
	while (reader.Next()) {
		const char* line = reader.Line();
		lineNumber++;
		if (inHeader) {
			// "Method = LZMA2:12 7zAES": the data is encrypted.
			if (StartsWith(line, "Method = ") && strstr(line, "7zAES") != nullptr)
				fPasswordRequired = true;
			if (StartsWith(line, kColumnLine)) {
				columnLineSeen = true;
				counted.clear();
				continue;
			}
			if (columnLineSeen) {
				if (line[0] == '-')
					inHeader = false;
				continue;
			}
			// Counted members end at a line beginning with '-'; a column line further down
			// still shows where the real ones are.
			if (lineNumber <= kHeaderLines || countedEnded)
				continue;
			if (line[0] == '-') {
				countedEnded = true;
				continue;
			}
		} else if (line[0] == '-')
			break;
		if (reader.TooLong() || !fields.Parse(line, reader.Length()))
			continue;

		time_t modified;
		const char* dateText;
		dates.Convert(*this, fields, modified, dateText);
		std::string path = reader.Length() > kNameColumn
			? std::string(line + kNameColumn, reader.Length() - kNameColumn) : "";
		// A member line without a name is none the host could show.
		if (path.empty())
			continue;
		bool folder = strchr(fields.attributes, 'D') != nullptr;
		if (folder)
			path += "/";
		ArchiveEntry* entry = new ArchiveEntry(folder, path.c_str(), fields.size, fields.packed,
			dateText, modified, "", "");
		if (inHeader)
			counted.emplace_back(entry);
		else
			fEntriesList.AddItem(entry);
	}
	for (std::unique_ptr<ArchiveEntry>& entry : counted)
		fEntriesList.AddItem(entry.release());
	return RESULT_DONE;
}
