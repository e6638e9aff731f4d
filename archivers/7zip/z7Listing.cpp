// Open and the listing parser. 7za's listing is a header of archive properties, then the
// members in one of two forms:
// - columns ("l"): a column line and a dashed line, one line a member, and the dashed line
//   again. The older 7za printed 17 lines down to the first member line; today's prints 20 or
//   more (more after a password prompt or warnings), so the members are found after the column
//   line's dashed line, and the count of 17 is kept for output that has no column line.
// - technical ("l -slt"), which today's add-on asks for: after a line of ten dashes, one block
//   of "Key = value" lines a member ("Path", "Size", "Packed Size", "Modified", "Attributes",
//   "CRC", "Encrypted", "Method"...), blocks parted by a blank line. It gives the method and
//   the CRC, and leaves the packed size blank where a solid block's data is counted at its
//   first member.
// Either form prints a member's time as local time with the UTC offset in force while 7za
// runs, not the one of the member's date (a summer date read in winter is an hour early): the
// time is taken back to UTC with today's offset.
#include "z7Archiver.h"
#include "SevenZipLines.h"
#include "z7Volumes.h"

#include "ArchiverAddon.h"
#include "WholeLines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kColumnLine = "   Date      Time    Attr         Size   Compressed  Name";
const char* const kTechnicalStart = "----------";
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

// A member's time as 7za prints it, to the moment and its text in local time. Members added
// together share their second, so the last one is kept.
class ListedTimes {
public:
	explicit ListedTimes(const Archiver& archiver)
		: fArchiver(archiver)
	{
		time_t now = time(nullptr);
		struct tm local;
		fOffset = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
	}

	// "YYYY-MM-DD HH:MM:SS", anything after the seconds ignored; an empty or unreadable text
	// is no time (0, "").
	void Convert(const char* printed, time_t& value, const char*& text)
	{
		value = 0;
		text = "";
		if (printed == nullptr || printed[0] == '\0')
			return;
		size_t length = strnlen(printed, 19);
		if (fKey.size() == length && fKey.compare(0, length, printed, length) == 0) {
			value = fValue;
			text = fText;
			return;
		}
		struct tm shown = {};
		if (sscanf(printed, "%4d-%2d-%2d %2d:%2d:%2d", &shown.tm_year, &shown.tm_mon,
				&shown.tm_mday, &shown.tm_hour, &shown.tm_min, &shown.tm_sec) != 6)
			return;
		shown.tm_year -= 1900;
		shown.tm_mon -= 1;
		struct tm local;
		fValue = timegm(&shown) - fOffset;
		if (localtime_r(&fValue, &local) != nullptr)
			fArchiver.FormatDate(fText, sizeof(fText), &local);
		else
			fText[0] = '\0';
		fKey.assign(printed, length);
		value = fValue;
		text = fText;
	}

	void Convert(const MemberLine& line, time_t& value, const char*& text)
	{
		if (!line.dated) {
			value = 0;
			text = "";
			return;
		}
		char printed[64];
		snprintf(printed, sizeof(printed), "%s-%s-%s %s:%s:%s", line.year, line.month, line.day,
			line.hour, line.minute, line.second);
		Convert(printed, value, text);
	}

private:
	const Archiver& fArchiver;
	long fOffset;
	std::string fKey;
	time_t fValue = 0;
	char fText[60] = {};
};

// One member block of the technical form.
struct TechnicalMember {
	std::string path, size, packed, modified, attributes, crc, method;
	bool encrypted = false;
	bool sized = false;

	void Take(const char* key, size_t keyLength, const char* value);

	// Empties the block, keeping the room its texts took.
	void Clear()
	{
		for (std::string* text : {&path, &size, &packed, &modified, &attributes, &crc, &method})
			text->clear();
		encrypted = sized = false;
	}

	// The Windows attribute letters come first ("D drwxr-xr-x", "A -rw-r--r--", "DA"); the
	// Unix mode after a blank is written in lower case.
	bool Folder() const
	{
		for (char letter : attributes) {
			if (letter == ' ')
				break;
			if (letter == 'D')
				return true;
		}
		return false;
	}
};

// The keys of a member block the listing reads, and where each value goes.
const struct TechnicalField {
	const char* key;
	size_t length;
	std::string TechnicalMember::* text;
} kTechnicalFields[] = {
	{"Path", 4, &TechnicalMember::path},
	{"Size", 4, &TechnicalMember::size},
	{"Packed Size", 11, &TechnicalMember::packed},
	{"Modified", 8, &TechnicalMember::modified},
	{"Attributes", 10, &TechnicalMember::attributes},
	{"CRC", 3, &TechnicalMember::crc},
	{"Method", 6, &TechnicalMember::method},
};

void TechnicalMember::Take(const char* key, size_t keyLength, const char* value)
{
	if (keyLength == 9 && memcmp(key, "Encrypted", 9) == 0) {
		encrypted = strcmp(value, "+") == 0;
		return;
	}
	for (const TechnicalField& field : kTechnicalFields)
		if (keyLength == field.length && memcmp(key, field.key, keyLength) == 0) {
			this->*field.text = value;
			sized = sized || field.text == &TechnicalMember::size;
			return;
		}
}

// One run of the listing parser: the lines in, the entries out.
class ListingParser {
public:
	ListingParser(const Archiver& archiver, BList& entries)
		: fEntries(entries), fTimes(archiver)
	{
	}

	void Take(const char* line, size_t length, bool tooLong)
	{
		fLineNumber++;
		if (fTechnical) {
			TakeTechnical(line, tooLong);
			return;
		}
		if (fInHeader) {
			// "Method = LZMA2:12 7zAES": the data is encrypted.
			if (StartsWith(line, "Method = ") && strstr(line, "7zAES") != nullptr)
				fEncrypted = true;
			if (strcmp(line, kTechnicalStart) == 0) {
				fTechnical = true;
				fCounted.clear();
				return;
			}
			if (StartsWith(line, kColumnLine)) {
				fColumnLineSeen = true;
				fCounted.clear();
				return;
			}
			if (fColumnLineSeen) {
				if (line[0] == '-')
					fInHeader = false;
				return;
			}
			// Counted members end at a line beginning with '-'; a column line further down
			// still shows where the real ones are.
			if (fLineNumber <= kHeaderLines || fCountedEnded)
				return;
			if (line[0] == '-') {
				fCountedEnded = true;
				return;
			}
		} else if (fEnded || line[0] == '-') {
			fEnded = true;
			return;
		}
		if (tooLong || !fFields.Parse(line, length))
			return;
		std::string path = length > kNameColumn ? std::string(line + kNameColumn,
			length - kNameColumn) : "";
		// A member line without a name is none the host could show.
		if (path.empty())
			return;
		bool folder = strchr(fFields.attributes, 'D') != nullptr;
		time_t modified;
		const char* dateText;
		fTimes.Convert(fFields, modified, dateText);
		if (folder)
			path += "/";
		ArchiveEntry* entry = new ArchiveEntry(folder, path.c_str(), fFields.size,
			fFields.packed, dateText, modified, "", "");
		if (fInHeader)
			fCounted.emplace_back(entry);
		else
			fEntries.AddItem(entry);
	}

	// The members still held: those counted after line 17 when no column line came.
	void Finish()
	{
		if (fTechnical)
			AddTechnical();
		for (std::unique_ptr<ArchiveEntry>& entry : fCounted)
			fEntries.AddItem(entry.release());
		fCounted.clear();
	}

	bool Encrypted() const { return fEncrypted; }

private:
	void TakeTechnical(const char* line, bool tooLong)
	{
		if (line[0] == '\0') {
			AddTechnical();
			return;
		}
		const char* equals = tooLong ? nullptr : strstr(line, " = ");
		if (equals == nullptr)
			return;
		size_t keyLength = equals - line;
		// A new block that was not parted from the last one.
		if (keyLength == 4 && StartsWith(line, "Path") && !fMember.path.empty())
			AddTechnical();
		fMember.Take(line, keyLength, equals + 3);
	}

	void AddTechnical()
	{
		TechnicalMember& member = fMember;
		// Only a block with a name and a size is a member (not a trailing property).
		if (member.path.empty() || !member.sized) {
			member.Clear();
			return;
		}
		if (member.encrypted || member.method.find("7zAES") != std::string::npos)
			fEncrypted = true;
		// A size is a number of bytes, or blank where it is not known.
		for (std::string* number : {&member.size, &member.packed})
			if (number->find_first_not_of("0123456789") != std::string::npos)
				number->clear();
		bool folder = member.Folder();
		if (folder && member.path.back() != '/')
			member.path += "/";
		time_t modified;
		const char* dateText;
		fTimes.Convert(member.modified.c_str(), modified, dateText);
		fEntries.AddItem(new ArchiveEntry(folder, member.path.c_str(), member.size.c_str(),
			member.packed.c_str(), dateText, modified, member.method.c_str(),
			member.crc.c_str()));
		member.Clear();
	}

	BList& fEntries;
	ListedTimes fTimes;
	int32 fLineNumber = 0;
	bool fInHeader = true;
	bool fColumnLineSeen = false;
	bool fCountedEnded = false;
	bool fEnded = false;
	bool fTechnical = false;
	bool fEncrypted = false;
	// Members after the 17th line, kept until it is clear that no column line follows.
	std::vector<std::unique_ptr<ArchiveEntry>> fCounted;
	MemberLine fFields;
	TechnicalMember fMember;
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
	std::string tool;
	status_t ready = ToolArchive(tool);
	if (ready != RESULT_DONE)
		return ready;
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "l" << "-slt" << tool.c_str();
	status_t result = RunSevenZip([&](FILE* output) { return ReadOpen(output); });
	// Encrypted names: the host asks the user for the password and opens again.
	if (result == RESULT_PASSWORD_ERROR)
		fPasswordRequired = true;
	return JudgeVolumes(result);
}

status_t z7Archiver::ReadOpen(FILE* listing)
{
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	ListingParser parser(*this, fEntriesList);
	while (reader.Next())
		parser.Take(reader.Line(), reader.Length(), reader.TooLong());
	parser.Finish();
	if (parser.Encrypted())
		fPasswordRequired = true;
	return RESULT_DONE;
}
