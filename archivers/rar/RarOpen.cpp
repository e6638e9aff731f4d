#include "RarArchiver.h"
#include "RarListing.h"
#include "RarOutcome.h"
#include "RarVolumes.h"

#include "ArchiverAddon.h"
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
		if (member.undated) {
			fKey.clear();
			fTime = 0;
			fText[0] = '\0';
			return;
		}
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

// One listing run's reading into the archiver's entries; the parser keeps what unrar said of
// the archive for the caller.
status_t read_listing(RarArchiver& archiver, FILE* listing, RarListingParser& parser)
{
	status_t result = RESULT_DONE;
	int nameless = 0;
	ListingDates dates;
	auto take = [&](const std::vector<RarListedMember>& members) {
		for (const RarListedMember& member : members) {
			// A member without a name (a damaged name line, a header unrar could not read) is
			// no entry the host could show.
			if (member.path.empty() || member.path == "/") {
				nameless++;
				result = RESULT_ERRORS_FOUND;
				continue;
			}
			if (member.encrypted)
				archiver.fPasswordRequired = true;
			dates.Convert(archiver, member);
			archiver.fEntriesList.AddItem(new ArchiveEntry(member.folder, member.path.c_str(),
				member.size, member.packed, dates.Text(), dates.Time(), member.method,
				member.crc));
		}
	};
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	while (!parser.Ended() && reader.Next()) {
		if (reader.TooLong()) {
			if (parser.TableSeen())
				result = RESULT_ERRORS_FOUND;
			continue;
		}
		if (parser.Take(reader.Line()))
			take(parser.Members());
	}
	if (parser.End())
		take(parser.Members());
	if (parser.UnreadLines() > 0)
		result = RESULT_ERRORS_FOUND;
	if (nameless > 0) {
		BString why("unrar: ");
		why << nameless << (nameless == 1 ? " member header names" : " member headers name")
			<< " no file (the archive is damaged): left out of the listing\n";
		ReadErrorText(archiver, why);
	}
	if (parser.NotAnArchive()) {
		BString why(archiver.fArchivePath.Path());
		why << " is not RAR archive\n";
		ReadErrorText(archiver, why);
		result = RESULT_ERRORS_FOUND;
	}
	return result;
}

}	// namespace

status_t RarArchiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	// Whichever volume is named, the set is listed from its first, every volume ("-v").
	RarVolumeNames volumes(fArchivePath.Path() != nullptr ? fArchivePath.Path() : "");
	bool allVolumes = volumes.VolumeName() || volumes.InSet();
	int32 listedBefore = fEntriesList.CountItems();
	status_t result;
	RarListingParser parser;
	for (;;) {
		parser = RarListingParser();
		fPipeMgr.FlushArgs();
		fPipeMgr << fUnrarPath << "v" << "-c-";
		if (allVolumes)
			fPipeMgr << "-v";
		if (!Password().IsEmpty())
			AppendPassword(false);
		fPipeMgr << volumes.First().c_str();

		RarRun run;
		result = run.Run(*this, [&](FILE* output) {
			return read_listing(*this, output, parser);
		});
		if (result == -1)
			return -1;
		// A volume the names did not tell: the set is listed again, all of it.
		if (parser.Volume() && !allVolumes && result != RESULT_CANCELLED) {
			allVolumes = true;
			while (fEntriesList.CountItems() > listedBefore)
				delete static_cast<ArchiveEntry*>(fEntriesList.RemoveItem(
					fEntriesList.CountItems() - 1));
			continue;
		}
		result = run.Judge(*this, run.Outcome().parsed, kHeaderComplaint);
		break;
	}
	fVolumeSet = parser.Volume() || volumes.InSet();
	if (result == RESULT_PASSWORD_ERROR)
		fPasswordRequired = true;
	if (parser.BeganAfterFirstVolume() && result != RESULT_CANCELLED) {
		BString why("rar: ");
		if (!volumes.MissingFirst().empty())
			why << "the first volume of the set, " << volumes.MissingFirst().c_str()
				<< ", is missing\n";
		else
			why << fArchivePath.Path() << " is not the first volume of its set, and the first "
				"is not found\n";
		ReadErrorText(*this, why);
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t RarArchiver::ReadOpen(FILE* listing)
{
	RarListingParser parser;
	return read_listing(*this, listing, parser);
}
