#include "RarArchiver.h"
#include "RarListing.h"
#include "RarOutcome.h"

#include "ArchiverCodes.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

#include <string>

namespace {

// Older unrar complained so of a damaged member header while it still listed the rest.
const char* const kHeaderComplaint = "- the file header is corrupt";

// Members added together share their minute, and each conversion asks the C library for
// the time zone: the last one is kept.
class ListingDates {
public:
	void Convert(const Archiver& archiver, const RarListedMember& member)
	{
		std::string key = std::string(member.day) + "-" + member.month + "-" + member.year
			+ " " + member.hour + ":" + member.minute;
		if (key == fKey)
			return;
		struct tm brokenDown;
		archiver.MakeTime(&brokenDown, &fTime, member.day, member.month, member.year,
			member.hour, member.minute, "00");
		archiver.FormatDate(fText, sizeof(fText), &brokenDown);
		fKey = key;
	}

	time_t Time() const { return fTime; }
	const char* Text() const { return fText; }

private:
	std::string fKey;
	time_t fTime = 0;
	char fText[90] = "";
};

}	// namespace

status_t RarArchiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnrarPath << "v" << "-c-";
	if (!Password().IsEmpty())
		AppendPassword(false);
	fPipeMgr << fArchivePath.Path();

	status_t listing = RESULT_DONE;
	RarRun run;
	status_t result = run.Run(*this, [&](FILE* output) { return listing = ReadOpen(output); });
	if (result == -1)
		return -1;
	result = run.Judge(*this, listing, kHeaderComplaint);
	if (result == RESULT_PASSWORD_ERROR)
		fPasswordRequired = true;
	return result;
}

status_t RarArchiver::ReadOpen(FILE* listing)
{
	status_t result = RESULT_DONE;
	RarListingParser parser;
	ListingDates dates;
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	while (!parser.Ended() && reader.Next()) {
		if (reader.TooLong()) {
			if (parser.TableSeen())
				result = RESULT_ERRORS_FOUND;
			continue;
		}
		if (!parser.Take(reader.Line()))
			continue;
		const RarListedMember& member = parser.Member();
		// A member without a name (a damaged name line) is no entry the host could show.
		if (member.path.empty() || member.path == "/") {
			result = RESULT_ERRORS_FOUND;
			continue;
		}
		if (member.encrypted)
			fPasswordRequired = true;
		dates.Convert(*this, member);
		fEntriesList.AddItem(new ArchiveEntry(member.folder, member.path.c_str(), member.size,
			member.packed, dates.Text(), dates.Time(), member.method, member.crc));
	}
	if (parser.UnreadLines() > 0)
		result = RESULT_ERRORS_FOUND;
	if (parser.NotAnArchive()) {
		BString why(fArchivePath.Path());
		why << " is not RAR archive\n";
		ReadErrorText(*this, why);
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}
