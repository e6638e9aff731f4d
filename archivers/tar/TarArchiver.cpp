// Construction, capabilities and the listing.
#include "TarArchiver.h"

#include "ArchiverAddon.h"
#include "TarLines.h"
#include "TarNames.h"
#include "TarOutcome.h"
#include "ToolRun.h"

#include <stdlib.h>
#include <string.h>

namespace {

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool IsNotBlank(char c)
{
	return c != ' ';
}

bool IsSpace(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Copies the run of characters that pass the test, at least one and at most size - 1, as a
// scan set does; false when there is none or the run does not fit.
bool ScanSet(const char*& from, bool (*test)(char), char* field, size_t size)
{
	size_t length = 0;
	while (from[length] != '\0' && test(from[length])) {
		if (length + 1 >= size)
			return false;
		field[length] = from[length];
		length++;
	}
	field[length] = '\0';
	from += length;
	return length > 0;
}

// A blank of the pattern: any run of white space, possibly none.
void SkipSpace(const char*& from)
{
	while (IsSpace(*from))
		from++;
}

bool Literal(const char*& from, char c)
{
	if (*from != c)
		return false;
	from++;
	return true;
}

// One line of "tar -tv", split as "%[^ ] %[^ ] %[0-9] %[0-9]-%[0-9]-%[0-9] %[0-9]:%[0-9]%[^\n]"
// would split it, the fields bounded by their capacities.
struct TarListingLine {
	char permissions[16];
	char owner[100];
	char size[16];
	char year[8], month[8], day[8];
	char hour[8], minute[8];
	char* name;	// inside the line read

	// A block or character device shows "major,minor" where the size stands ("3,0"): it holds
	// no data, so its size is 0.
	bool DeviceNumbers(const char*& at)
	{
		if (*at != ',')
			return true;
		char minor[16];
		at++;
		if (!ScanSet(at, IsDigit, minor, sizeof(minor)))
			return false;
		strcpy(size, "0");
		return true;
	}

	bool Parse(char* line)
	{
		const char* at = line;
		bool matched = ScanSet(at, IsNotBlank, permissions, sizeof(permissions))
			&& (SkipSpace(at), ScanSet(at, IsNotBlank, owner, sizeof(owner)))
			&& (SkipSpace(at), ScanSet(at, IsDigit, size, sizeof(size)))
			&& DeviceNumbers(at)
			&& (SkipSpace(at), ScanSet(at, IsDigit, year, sizeof(year)))
			&& Literal(at, '-') && ScanSet(at, IsDigit, month, sizeof(month))
			&& Literal(at, '-') && ScanSet(at, IsDigit, day, sizeof(day))
			&& (SkipSpace(at), ScanSet(at, IsDigit, hour, sizeof(hour)))
			&& Literal(at, ':') && ScanSet(at, IsDigit, minute, sizeof(minute));
		// The rest: the one blank after the minute, then a name of at least one character.
		if (!matched || at[0] != ' ' || at[1] == '\0')
			return false;
		name = line + (at - line) + 1;
		return true;
	}
};

// The time of the last line, kept since members added together share their minute and the
// conversion looks up the time zone each time.
struct ListingDate {
	char year[8] = "", month[8] = "", day[8] = "", hour[8] = "", minute[8] = "";
	struct tm brokenDown = {};
	time_t modified = 0;
	char text[80] = "";

	void Update(Archiver& archiver, const TarListingLine& fields)
	{
		if (year[0] != '\0' && strcmp(minute, fields.minute) == 0
			&& strcmp(hour, fields.hour) == 0 && strcmp(day, fields.day) == 0
			&& strcmp(month, fields.month) == 0 && strcmp(year, fields.year) == 0)
			return;
		strcpy(year, fields.year);
		strcpy(month, fields.month);
		strcpy(day, fields.day);
		strcpy(hour, fields.hour);
		strcpy(minute, fields.minute);
		archiver.MakeTime(&brokenDown, &modified, day, month, year, hour, minute, "00");
		archiver.FormatDate(text, 60, &brokenDown);
	}
};

// A link's line names its target after the member's own name: " -> " for a symbolic link,
// " link to " for a hard link. The name ends at the last such marker.
void CutLinkTarget(char* name, char type)
{
	const char* marker = type == 'l' ? " -> " : type == 'h' ? " link to " : nullptr;
	if (marker == nullptr)
		return;
	char* last = nullptr;
	for (char* found = strstr(name, marker); found != nullptr; found = strstr(found + 1, marker))
		last = found;
	if (last != nullptr)
		*last = '\0';
}

}	// namespace

TarArchiver::TarArchiver()
	: TarArchiver(true)
{
	fMimeTypeList.AddItem(strdup("application/tar"));
	fMimeTypeList.AddItem(strdup("application/x-tar"));
	SetArchiveType("tar");
	SetArchiveExtension(".tar");
}

TarArchiver::TarArchiver(bool)
{
	fTarPath[0] = '\0';
	fListedNamesOnly = false;
	fError = RESULT_DONE;
	if (!IsBinaryFound(fTarPath, "tar"))
		fError = RESULT_BINARY_MISSING;
}

TarArchiver::~TarArchiver()
{
}

BList TarArchiver::HiddenColumns(BList* columns) const
{
	BList hidden(*columns);
	hidden.RemoveItems(0, 2);
	hidden.RemoveItems(2, 2);
	return hidden;
}

bool TarArchiver::CanReplaceFiles() const
{
	return false;
}

bool TarArchiver::CanPartiallyOpen() const
{
	return false;
}

status_t TarArchiver::Open(entry_ref* archive, BMessage* request)
{
	fArchiveRef = *archive;
	fArchivePath.SetTo(archive);
	fSpecialMembers.clear();

	bool named = request != nullptr && request->HasString("path") && OperandsFit(request);
	fListedNamesOnly = named;
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-tv";
	if (named) {
		fPipeMgr << "--no-recursion";
		// tar stops reading once it found every name; a pipe's writer would then be left
		// with nobody to read what it still has to write.
		if (strcmp(TarInput(), "-") != 0)
			fPipeMgr << "--occurrence";
	}
	fPipeMgr << "-f" << TarInput();
	if (named)
		AppendTarOperands(fPipeMgr, request);

	ToolRun run;
	run.parser = [this](FILE* listing) { return ReadOpen(listing); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	// A warning (absolute or "../" names, a lone zero block) leaves the listing whole.
	return JudgeTarReading(*this, RunReadingTar(run));
}

const char* TarArchiver::TarInput() const
{
	return fArchivePath.Path();
}

ToolOutcome TarArchiver::RunReadingTar(const ToolRun& run)
{
	return RunTool(*this, run);
}

status_t TarArchiver::ReadOpen(FILE* listing)
{
	return ReadListing(listing, true);
}

status_t TarArchiver::ListSpecialMembers(const BMessage* request)
{
	fSpecialMembers.clear();
	fPipeMgr.FlushArgs();
	fPipeMgr << fTarPath << "-tv" << "-f" << TarInput();
	AppendTarOperands(fPipeMgr, request);

	ToolRun run;
	run.parser = [this](FILE* listing) { return ReadListing(listing, false); };
	// What tar cannot read here it cannot extract either, and says so then.
	run.errors = ERRORS_NOT_READ;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	return RunReadingTar(run).result;
}

status_t TarArchiver::ReadListing(FILE* listing, bool entries)
{
	TarLineReader reader(listing, LineReader::kListingReadSize);
	TarListingLine fields;
	ListingDate date;
	while (reader.Next()) {
		if (!fields.Parse(reader.Line()))
			continue;
		char* name = fields.name;
		CutLinkTarget(name, fields.permissions[0]);
		size_t length = TarUnescape(name);
		if (length == 0)
			continue;

		if (entries) {
			date.Update(*this, fields);
			bool isFolder = name[length - 1] == '/' || fields.permissions[0] == 'd';
			fEntriesList.AddItem(new ArchiveEntry(isFolder, name, fields.size, fields.size,
				date.text, date.modified, "-", "-"));
		}
		char type = fields.permissions[0];
		if (type == 'b' || type == 'c' || type == 'p')
			fSpecialMembers.push_back({std::string(name, length), type != 'p',
				strlen(fields.permissions) >= 9 && fields.permissions[8] == 'w'});
	}
	return RESULT_DONE;
}
