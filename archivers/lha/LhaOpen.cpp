// Listing an archive.
#include "LhaArchiver.h"

#include "ArchiverAddon.h"
#include "LhaEncoding.h"
#include "LhaListing.h"
#include "LhaNames.h"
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

bool HasLeadIn(const char* path)
{
	// No self-extractor's program is this small; a shorter file is an archive (an empty one
	// is its end mark alone) or no archive at all.
	const off_t kSmallestProgram = 512;
	struct stat info;
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kSmallestProgram)
		return false;
	char head[7] = {0};
	FILE* file = fopen(path, "rb");
	if (file == nullptr)
		return false;
	size_t got = fread(head, 1, sizeof(head), file);
	fclose(file);
	return got == sizeof(head) && !(head[2] == '-' && head[3] == 'l' && head[6] == '-');
}

status_t LhaArchiver::Open(entry_ref* archive, BMessage* request)
{
	(void)request;
	if (archive == nullptr)
		return RESULT_ARCHIVE_MISSING;
	fArchiveRef = *archive;
	fArchivePath.SetTo(archive);
	fListedValid = false;
	fStoredNames.clear();
	FileStamp before = FileStamp::Of(fArchivePath.Path(), true);
	status_t result = ListMembers(fEntriesList);
	fListed = before;
	fListedValid = before.Exists() && result == RESULT_DONE;
	return result;
}

status_t LhaArchiver::CurrentListing(BList& fresh, const BList*& listing)
{
	listing = ListingAtHand();
	if (listing != nullptr)
		return RESULT_DONE;
	listing = &fresh;
	return ListMembers(fresh);
}

const BList* LhaArchiver::ListingAtHand() const
{
	if (fListedValid && fEntriesList.CountItems() > 0
		&& FileStamp::Of(fArchivePath.Path(), true) == fListed)
		return &fEntriesList;
	return nullptr;
}

status_t LhaArchiver::ListMembers(BList& entries)
{
	fReadWithJlha = false;
	return ListMembersWith(ReaderPath(), entries);
}

status_t LhaArchiver::ListMembersWith(const char* program, BList& entries)
{
	PendingListing pending;
	StartListing(program, entries, pending);
	return FinishListing(pending);
}

void LhaArchiver::StartListing(const char* program, BList& entries, PendingListing& pending)
{
	StartArguments(program);
	fPipeMgr << "-v" << fArchivePath.Path();

	pending.program = program;
	pending.entries = &entries;
	pending.before = entries.CountItems();
	pending.modified = archive_time(*this);
	ToolRun run;
	run.parser = [&pending, this](FILE* listing) {
		return ParseLhaListing(listing, *this, pending.modified, *pending.entries,
			pending.problems);
	};
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	StartRun(pending.run, run);
}

status_t LhaArchiver::FinishListing(PendingListing& pending)
{
	ToolOutcome ran = FinishRun(pending.run);
	if (!ran.started)
		return -1;
	const char* program = pending.program;
	BList& entries = *pending.entries;
	int32 before = pending.before;
	const BString& problems = pending.problems;
	// The error stream decides, read first with the empty archive's note tolerated; then
	// what else the run showed, judged as every run is.
	status_t read = ReadErrorText(*this, ComplaintsOf(kLhaProfile.AlsoTolerating(
		{nullptr, kEmptyArchive}), ran.errors));
	fProblems = problems;
	ran.errors = "";	// read
	status_t result = CheckedResult(ran, read);
	// Both programs stop without a word at a header they cannot read: an archive damaged or
	// cut in a header lists as a shorter one, and nothing they print tells the two apart. A
	// cut in a member's data shows when the data is read (Test, Extract). jlha also lists an
	// archive of level 3 headers as empty: where it is the only reader, lhasa, if it turns
	// up under its own name later, counts them.
	int32 listed = entries.CountItems() - before;
	if (result == RESULT_DONE && strcmp(program, fLhaPath) != 0 && JlhaReadsMore(entries, before)) {
		while (entries.CountItems() > before)
			delete static_cast<ArchiveEntry*>(entries.RemoveItem(entries.CountItems() - 1));
		fReadWithJlha = true;
		return ListMembersWith(fLhaPath, entries);
	}
	if (result == RESULT_DONE && strcmp(program, fLhaPath) != 0)
		RecoverNames(entries, before);
	if (result == RESULT_DONE && listed == 0 && strcmp(program, fLhaPath) == 0
		&& Tool() == LHA_TOOL_JLHA)
		result = CountCheckedByLhasa(listed);
	if (result == RESULT_DONE)
		result = SizeCheckedByListing(entries, before);
	return result;
}

namespace {

// A member is its packed data behind a header of a few dozen bytes, and an archive ends with a
// zero byte (a transfer may pad it): a file much larger than what its listing names holds
// members the reader could not read (a damaged header), or is no archive at all (a text file
// lists as an empty archive). accounted is the most the listing can stand for.
bool beyond_listing(const char* path, const BList& entries, int32 from,
	unsigned long long& accounted, unsigned long long& size)
{
	// Generous: a level 2 header with every extension is under 100 bytes beside its name,
	// which it may hold twice (name and folder).
	const unsigned long long kHeaderAllowance = 256;
	const unsigned long long kEndAllowance = 256;
	struct stat info;
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	// A self-extracting archive carries its program in front.
	if (entries.CountItems() > from && HasLeadIn(path))
		return false;
	accounted = kEndAllowance;
	for (int32 i = from; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		accounted += strtoull(entry->fPackedStr, nullptr, 10) + kHeaderAllowance
			+ 2 * strlen(entry->fPathStr);
	}
	size = (unsigned long long)info.st_size;
	return size > accounted;
}

}	// namespace

// Changing an archive whose listing does not account for it would drop what was not listed.
status_t LhaArchiver::SizeCheckedByListing(const BList& entries, int32 from)
{
	unsigned long long accounted = 0, size = 0;
	if (!beyond_listing(fArchivePath.Path(), entries, from, accounted, size))
		return RESULT_DONE;
	BString text;
	text << "lha: the listing accounts for at most " << (int64)accounted << " of the archive's "
		<< (int64)size << " bytes: it holds headers that cannot be read (it is damaged, "
		"or no lha archive)\n";
	if (HasLeadIn(fArchivePath.Path()))
		text << "lha: the file does not begin as an lzh archive, and behind what comes first (a "
			"self-extractor's program?) " << LeafFromPath(ReaderPath()) << " finds none\n";
	return Refused(text);
}

// Both programs list a member cut inside its data whole, and jlha writes it anew so: behind
// its header's size, what a change adds would lie inside that member's data, where no reader
// finds it. The members' packed data alone cannot be more than the file holds.
status_t LhaArchiver::CutCheckedByListing(const BList& entries)
{
	struct stat info;
	if (stat(fArchivePath.Path(), &info) != 0 || !S_ISREG(info.st_mode))
		return RESULT_DONE;
	unsigned long long packed = 0;
	for (int32 i = 0; i < entries.CountItems(); i++)
		packed += strtoull(static_cast<const ArchiveEntry*>(entries.ItemAt(i))->fPackedStr,
			nullptr, 10);
	if (packed <= (unsigned long long)info.st_size)
		return RESULT_DONE;
	BString text;
	text << "lha: the members' data (" << (int64)packed << " bytes) is more than the archive's "
		<< (int64)info.st_size << " bytes: it is cut inside a member, which jlha would write "
		"anew cut (what an add puts behind it would be hidden in its data): it is left as it "
		"is\n";
	return Refused(text);
}

// lhasa stops without a word at a header it cannot read (a level 0 folder header without a
// name, as LHa for Unix 1.14 and OS-9/68K LHA write them), which jlha reads. Where lhasa lists
// nothing, or its listing does not account for the archive's size, jlha's listing is counted:
// where jlha lists more members, it reads this archive.
bool LhaArchiver::JlhaReadsMore(const BList& entries, int32 from)
{
	int32 listed = entries.CountItems() - from;
	unsigned long long accounted = 0, size = 0;
	if (fLhasaPath[0] == '\0'
		|| (listed > 0 && !beyond_listing(fArchivePath.Path(), entries, from, accounted, size))
		|| Tool() != LHA_TOOL_JLHA)
		return false;
	LhaEntries jlha;
	BString problems;
	ToolOutcome ran = NamesListing(fLhaPath, jlha.List(), problems);
	return ran.result == RESULT_DONE && ran.exitStatus == 0 && problems.IsEmpty()
		&& jlha.List().CountItems() > listed;
}

// jlha stops without a word at the first level 3 header, so an archive of them lists as empty
// and one that has them further on as the members before. lhasa reads them: where it is
// installed, its listing of the same archive tells whether jlha left members out.
status_t LhaArchiver::CountCheckedByLhasa(int32 listed)
{
	char lhasa[sizeof(fLhaPath)];
	if (!IsBinaryFound(lhasa, "lhasa"))
		return RESULT_DONE;
	LhaEntries second;
	BString problems;
	// Only a count lhasa read without trouble is set against jlha's.
	ToolOutcome ran = NamesListing(lhasa, second.List(), problems);
	if (ran.result != RESULT_DONE || ran.exitStatus != 0 || !problems.IsEmpty()
		|| second.List().CountItems() <= listed)
		return RESULT_DONE;
	BString text;
	text << "lha: jlha lists " << listed << " of the archive's "
		<< second.List().CountItems()
		<< " members (lhasa lists them all): jlha cannot read its other headers\n";
	return Refused(text);
}

// A listing read for its members alone: their dates and the error stream are not looked at.
ToolOutcome LhaArchiver::NamesListing(const char* program, BList& entries, BString& problems)
{
	StartArguments(program);
	fPipeMgr << "-v" << fArchivePath.Path();
	struct tm unused;
	memset(&unused, 0, sizeof(unused));
	ToolRun run;
	run.parser = [&](FILE* listing) {
		return ParseLhaListing(listing, *this, unused, entries, problems);
	};
	run.errorPipe = false;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	return Run(run);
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

void LhaArchiver::RecoverNames(BList& entries, int32 from)
{
	bool unsure = false;
	for (int32 i = from; i < entries.CountItems() && !unsure; i++)
		unsure = strchr(static_cast<ArchiveEntry*>(entries.ItemAt(i))->fPathStr, '?') != nullptr;
	if (!unsure || Tool() != LHA_TOOL_JLHA)
		return;
	// jlha's listing, only for its names: the reader's stands for the rest.
	LhaEntries names;
	BString problems;
	if (NamesListing(fLhaPath, names.List(), problems).result != RESULT_DONE)
		return;
	std::vector<std::string> stored;
	for (int32 i = 0; i < names.List().CountItems(); i++) {
		std::string key = MemberKey(JlhaStoredBytes(
			static_cast<ArchiveEntry*>(names.List().ItemAt(i))->fPathStr).c_str());
		if (!key.empty())
			stored.push_back(key);
	}
	// Both list the members in the archive's order; a count that differs pairs nothing.
	std::vector<int32> shown;
	for (int32 i = from; i < entries.CountItems(); i++)
		if (!MemberKey(static_cast<ArchiveEntry*>(entries.ItemAt(i))->fPathStr).empty())
			shown.push_back(i);
	if (shown.size() != stored.size())
		return;
	for (size_t n = 0; n < shown.size(); n++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(entries.ItemAt(shown[n]));
		std::string lhasa(entry->fPathStr);
		if (lhasa.find('?') == std::string::npos || !SameStoredName(lhasa, stored[n]))
			continue;
		std::string name = ShownName(stored[n]);
		fStoredNames[name] = StoredName{lhasa, stored[n]};
		ArchiveEntry* renamed = new ArchiveEntry(entry->fIsDir, name.c_str(), entry->fSizeStr,
			entry->fPackedStr, entry->fDateStr, entry->fDateTime, entry->fMethodStr,
			entry->fCRCStr);
		entries.RemoveItem(shown[n]);
		entries.AddItem(renamed, shown[n]);
		delete entry;
	}
}

std::string LhaArchiver::LhasaForm(const std::string& shown) const
{
	auto found = fStoredNames.find(shown);
	return found != fStoredNames.end() ? found->second.lhasa : shown;
}
