/*
 * Sets the add-on up around the arj program, reads an archive's listing into entries, and turns
 * arj's text and exit status into one result. Open runs "arj v" and gives the output to ReadOpen,
 * which feeds the lines to ArjListingParser and what is left over to ArjOutcome. Conclude judges
 * that text, and CheckExit afterwards weighs the exit status, using the fEmptyArchive flag that
 * Conclude left. Open also remembers a file stamp and the members with a ".." component, for a
 * later extraction.
 */
#include "ArjArchiver.h"
#include "ArjLines.h"
#include "ArjListing.h"
#include "ArjNames.h"

#include "AddonExport.h"
#include "FileTree.h"
#include "ArchiverCodes.h"
#include "MimeStamp.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <stdio.h>
#include <string.h>

DEFINE_ARCHIVER_FACTORY(ArjArchiver)

namespace {

// The date of the member before: members added together share their minute, and converting a
// date asks the C library for the time zone each time.
class DateCache {
public:
	bool Matches(const ArjMember& member) const { return fKey == Key(member); }
	void Keep(const ArjMember& member) { fKey = Key(member); }

	time_t modified = 0;
	char text[90] = {};

private:
	// The date to the minute, as year-month-day hour:minute; seconds stay out because the
	// conversion is given "00" for them. The separators are there even when the date fields are
	// empty, so a fresh cache with its empty fKey matches nothing.
	static std::string Key(const ArjMember& member)
	{
		std::string key(member.year);
		key.append(1, '-').append(member.month).append(1, '-').append(member.day);
		return key.append(1, ' ').append(member.hour).append(1, ':').append(member.minute);
	}

	std::string fKey;
};

}	// namespace

ArjArchiver::ArjArchiver()
{
	fArjPath[0] = '\0';
	for (const char* type : {"application/x-arj-compressed", "application/x-arj",
			"application/arj"})
		fMimeTypeList.AddItem(strdup(type));
	SetArchiveType("arj");
	SetArchiveExtension(".arj");

	fError = RESULT_DONE;
	if (!IsBinaryFound(fArjPath, "arj"))
		fError = RESULT_BINARY_MISSING;
}

ArjArchiver::~ArjArchiver()
{
}

BList ArjArchiver::HiddenColumns(BList* columns) const
{
	// Works on a copy, so the caller's list keeps its items: the first six columns stay visible
	// and those after them are returned as hidden.
	BList hidden(*columns);
	hidden.RemoveItems(0, 6);
	return hidden;
}

bool ArjArchiver::SupportsFolderEntity() const
{
	return false;
}

bool ArjArchiver::CanPartiallyOpen() const
{
	return false;
}

bool ArjArchiver::CanAddEmptyFolders() const
{
	return false;
}

void ArjArchiver::SetMimeType()
{
	StampMimeType(*this);
}

status_t ArjArchiver::Conclude(const ArjOutcome& outcome)
{
	fEmptyArchive = !fMembersAsked && outcome.EmptyArchive();
	// The -1 means that the exit status is unknown: only the text is judged here, and the status
	// is left to CheckExit.
	BString judged = outcome.Judge(-1, fMembersAsked);
	if (judged.IsEmpty())
		return RESULT_DONE;
	ReadErrorText(*this, judged);
	return RESULT_ERRORS_FOUND;
}

status_t ArjArchiver::CheckExit(status_t result, int exitStatus)
{
	// Taken and cleared at once, so that one empty archive cannot excuse exit status 1 in a later
	// run.
	bool emptyArchive = fEmptyArchive;
	fEmptyArchive = false;
	if (result != RESULT_DONE || exitStatus <= 0 || (emptyArchive && exitStatus == 1))
		return result;
	// An outcome that took no lines has no complaints, so Judge yields the status line alone: 2
	// gives "arj ended with exit status 2".
	ArjOutcome none;
	ReadErrorText(*this, none.Judge(exitStatus, false));
	return RESULT_ERRORS_FOUND;
}

status_t ArjArchiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << "v" << ArjArchiveOperand(fArchivePath.Path());
	// Reset before the run, as ReadOpen appends to the list and a failed listing must not leave
	// FindLeavingMembers an old answer.
	fListedWhole = false;
	fListedLeaving.clear();
	FileStamp before = FileStamp::Of(fArchivePath.Path(), true);

	// arj's complaints come on standard output, and its error stream stays empty.
	status_t listing = RESULT_DONE;
	int exitStatus = -1;
	fMembersAsked = false;
	ToolRun run;
	run.parser = [&](FILE* output) { return listing = ReadOpen(output); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(*this, run);
	if (result == RESULT_DONE)
		result = listing;
	result = CheckExit(result, exitStatus);
	// Unchanged while it was read: else the listing may be of neither the old nor the new file.
	fListedStamp = before;
	fListedWhole = result == RESULT_DONE
		&& FileStamp::Of(fArchivePath.Path(), true) == before;
	return result;
}

status_t ArjArchiver::ReadOpen(FILE* listing)
{
	ArjListingParser parser;
	ArjOutcome outcome;
	DateCache date;
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	while (reader.Next()) {
		if (reader.TooLong()) {
			parser.TakeUnreadable();
			continue;
		}
		const char* line = reader.Line();
		// Take is true on the data line that completes a member. A name line gives false as well,
		// and NamePart keeps it from the outcome, where a member called "CRC error.txt" would
		// count as a complaint.
		if (!parser.Take(line, reader.Length())) {
			// Outside the members' lines: what arj says about the archive.
			if (ArjListingParser::NamePart(line) == nullptr)
				outcome.Take(line);
			continue;
		}
		const ArjMember& member = parser.Member();
		if (!date.Matches(member)) {
			struct tm brokenDown = {};
			MakeTime(&brokenDown, &date.modified, member.day, member.month, member.year,
				member.hour, member.minute, "00");
			FormatDate(date.text, sizeof(date.text), &brokenDown);
			date.Keep(member);
		}
		fEntriesList.AddItem(new ArchiveEntry(member.isFolder, member.path.String(),
			member.size, member.packed, date.text, date.modified, "-", "-"));
		if (HoldsParentStep(member.path.String()))
			fListedLeaving.push_back(member.path.String());
	}
	// Passed as a failed member because Take would drop a text it does not know as a complaint.
	// The result becomes RESULT_ERRORS_FOUND, though the members already read stay listed.
	if (parser.Unreadable() > 0) {
		char text[96];
		snprintf(text, sizeof(text), "arj: %d member name(s) too long to read were left out\n",
			(int)parser.Unreadable());
		outcome.TakeFailedMember(text);
	}
	return Conclude(outcome);
}

status_t ArjArchiver::Create(BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel)
{
	status_t result = CreateByAdding(*this, archive, folder, files, added, progress, cancel);
	if (result == RESULT_DONE)
		SetMimeType();
	return result;
}
