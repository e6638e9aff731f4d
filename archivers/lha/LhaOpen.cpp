// Listing an archive.
#include "LhaArchiver.h"

#include "ArchiverCodes.h"
#include "LhaListing.h"
#include "ToolRun.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// lha says this of an archive without members; it is no error.
const char* const kEmptyArchive = ":  zipfile is empty";

// The archive file's local modification time; the epoch when it cannot be read.
struct tm archive_time(const Archiver& archiver)
{
	struct tm local;
	memset(&local, 0, sizeof(local));
	time_t modified = 0;
	BEntry entry(archiver.fArchivePath.Path(), true);
	if (entry.GetModificationTime(&modified) != B_OK)
		modified = 0;
	localtime_r(&modified, &local);
	return local;
}

}	// namespace

status_t LhaArchiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive == nullptr)
		return RESULT_ARCHIVE_MISSING;
	fArchiveRef = *archive;
	fArchivePath.SetTo(archive);
	fListedValid = false;
	FileStamp before = FileStamp::Of(fArchivePath.Path(), true);
	status_t result = ListMembers(fEntriesList);
	fListed = before;
	fListedValid = before.Exists() && result == RESULT_DONE;
	return result;
}

status_t LhaArchiver::CurrentListing(BList& fresh, const BList*& listing)
{
	if (fListedValid && fEntriesList.CountItems() > 0
		&& FileStamp::Of(fArchivePath.Path(), true) == fListed) {
		listing = &fEntriesList;
		return RESULT_DONE;
	}
	listing = &fresh;
	return ListMembers(fresh);
}

status_t LhaArchiver::ListMembers(BList& entries)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fLhaPath << "-v" << fArchivePath.Path();

	int32 before = entries.CountItems();
	BString errors;
	int exitStatus = -1;
	ToolRun run;
	run.parser = [&](FILE* listing) { return ReadListing(listing, entries); };
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &errors;
	run.exitStatus = &exitStatus;
	status_t result = RunTool(*this, run);
	if (result == -1)
		return result;
	// The error stream decides, as ReadErrStream reads it with the empty archive's note
	// tolerated; then what else the run showed.
	status_t read = ReadErrorText(*this, WithoutJavaNotes(errors), kEmptyArchive);
	result = CheckedResult(read, exitStatus, BString());
	// Both programs stop without a word at a header they cannot read: an archive damaged or
	// cut in a header lists as a shorter one, and nothing they print tells the two apart. A
	// cut in a member's data shows when the data is read (Test, Extract). jlha also lists an
	// archive of level 3 headers as empty.
	int32 listed = entries.CountItems() - before;
	if (result == RESULT_DONE && listed == 0 && Tool() == LHA_TOOL_JLHA)
		result = CountCheckedByLhasa(listed);
	if (result == RESULT_DONE)
		result = SizeCheckedByListing(entries, before);
	return result;
}

// A member is its packed data behind a header of a few dozen bytes, and an archive ends with a
// zero byte (a transfer may pad it): a file much larger than what its listing names holds
// members neither program could read (a damaged header), or is no archive at all (a text file
// lists as an empty archive). Changing it would drop what was not listed.
status_t LhaArchiver::SizeCheckedByListing(const BList& entries, int32 from)
{
	// Generous: a level 2 header with every extension is under 100 bytes beside its name,
	// which it may hold twice (name and folder).
	const unsigned long long kHeaderAllowance = 256;
	const unsigned long long kEndAllowance = 256;
	struct stat info;
	if (stat(fArchivePath.Path(), &info) != 0 || !S_ISREG(info.st_mode))
		return RESULT_DONE;
	unsigned long long accounted = kEndAllowance;
	for (int32 i = from; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		accounted += strtoull(entry->fPackedStr, nullptr, 10) + kHeaderAllowance
			+ 2 * strlen(entry->fPathStr);
	}
	if ((unsigned long long)info.st_size <= accounted)
		return RESULT_DONE;
	BString text;
	text << "lha: the listing accounts for at most " << (int64)accounted << " of the archive's "
		<< (int64)info.st_size << " bytes: it holds headers that cannot be read (it is damaged, "
		"or no lha archive)\n";
	return Refused(text);
}

// jlha stops without a word at the first level 3 header, so an archive of them lists as empty
// and one that has them further on as the members before. lhasa reads them: where it is
// installed, its listing of the same archive tells whether jlha left members out.
status_t LhaArchiver::CountCheckedByLhasa(int32 listed)
{
	char lhasa[sizeof(fLhaPath)];
	if (!IsBinaryFound(lhasa, "lhasa"))
		return RESULT_DONE;
	fPipeMgr.FlushArgs();
	fPipeMgr << lhasa << "-v" << fArchivePath.Path();
	LhaEntries second;
	BString problems;
	struct tm unused;
	memset(&unused, 0, sizeof(unused));
	ToolRun run;
	run.parser = [&](FILE* listing) {
		return ParseLhaListing(listing, *this, unused, second.List(), problems);
	};
	run.errorPipe = false;
	int exitStatus = -1;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	// Only a count lhasa read without trouble is set against jlha's.
	if (RunTool(*this, run) != RESULT_DONE || exitStatus != 0 || !problems.IsEmpty()
		|| second.List().CountItems() <= listed)
		return RESULT_DONE;
	BString text;
	text << "lha: jlha lists " << listed << " of the archive's "
		<< second.List().CountItems()
		<< " members (lhasa lists them all): jlha cannot read its other headers\n";
	return Refused(text);
}

status_t LhaArchiver::ReadOpen(FILE* listing)
{
	return ReadListing(listing, fEntriesList);
}

status_t LhaArchiver::ReadListing(FILE* listing, BList& entries)
{
	fProblems.SetTo("");
	struct tm modified = archive_time(*this);
	return ParseLhaListing(listing, *this, modified, entries, fProblems);
}
