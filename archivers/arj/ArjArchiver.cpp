#include "ArjArchiver.h"
#include "ArjLines.h"
#include "ArjListing.h"
#include "ArjNames.h"
#include "ArjVolumes.h"

#include "FileSystem.h"
#include "ArchiverAddon.h"
#include "Requests.h"
#include "ToolProfile.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>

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

// What one listing run learnt beside the entries it appended.
struct ArjListed {
	int32 firstEntry = 0;
	// Entries listed with blank attributes and no data: folders or empty files.
	std::vector<int32> blankEmpty;
	bool encrypted = false;
	// A listing of named members: arj's operands for them, and the names, which leave out
	// whatever else arj's matching lists. Empty for every member.
	std::vector<BString> operands;
	std::set<std::string> names;
};

namespace {

// arj matches every member against every name it is given, about 5 ms a name in 100,000
// members, where the whole listing costs 3.5 s: past this many names the whole is the cheaper.
const size_t kMostNamesListed = 200;

// The request's members for a listing of those alone; false, with listed as it was, where a
// name cannot be put to arj exactly, or where there are too many.
bool list_named(const BMessage* request, ArjListed& listed)
{
	std::vector<std::string> names = PathStrings(request);
	if (names.size() > kMostNamesListed)
		return false;
	for (const std::string& name : names)
		if (!ArjCanNameExactly(name.c_str()))
			return false;
	for (const std::string& name : names)
		if (listed.names.insert(name).second)
			listed.operands.push_back(ArjExactName(name.c_str()));
	return !names.empty();
}

// After the archive operand: the named members, each matched by its full path.
void append_named(PipeMgr& pipe, const ArjListed& listed)
{
	if (listed.operands.empty())
		return;
	pipe << "--";
	for (const BString& operand : listed.operands)
		pipe << operand;
}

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

bool ArjArchiver::SupportsPassword() const
{
	return true;
}

bool ArjArchiver::InVolumeSet() const
{
	return fArchivePath.Path() != nullptr && ArjVolumeNames(fArchivePath.Path()).InSet();
}

void ArjArchiver::StartArjCommand(const char* command)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fArjPath << command;
}

BString ArjArchiver::ArjOperand() const
{
	const char* path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	return ArjArchiveOperand(ArjVolumeNames(path).First().c_str());
}

status_t ArjArchiver::CheckFirstVolume()
{
	if (fArchivePath.Path() == nullptr)
		return RESULT_DONE;
	ArjVolumeNames names(fArchivePath.Path());
	if (names.MissingFirst().empty())
		return RESULT_DONE;
	BString text("arj: the first volume of the set is missing: ");
	text << names.MissingFirst().c_str() << "\n";
	ReadErrorText(*this, text);
	return RESULT_ERRORS_FOUND;
}

status_t ArjArchiver::CheckSingleArchive()
{
	if (!InVolumeSet())
		return RESULT_DONE;
	BString text("arj: ");
	text << fArchivePath.Path() << " is a volume of a multiple-volume set, which arj cannot "
		"change\n";
	ReadErrorText(*this, text);
	return RESULT_NOT_SUPPORTED;
}

void ArjArchiver::AppendPassword(bool garbling)
{
	BString password = Password();
	if (password.IsEmpty())
		return;
	// arj reads a prompted password from standard input and, at its end, asks again without
	// end: each prompt gets its line, and a spare one.
	fPipeMgr << "-g?";
	BString input;
	for (int i = garbling ? 3 : 2; i > 0; i--)
		input << password << "\n";
	fPipeMgr.SetStandardInput(input.String());
}

namespace {

// arj's manual (EXIT STATUS). Its warning, a file named that was not found, fails the
// operation: what was asked for was not done.
const ToolProfile kArjProfile = {
	"arj",
	{
		// A run whose end is unknown is judged by its text.
		{-1, -1, END_DONE, "how the tool ended is not known"},
		{0, 0, END_DONE, "success"},
		{1, 1, END_FAILURE, "warning (a file named not found, or a volume prompt answered no)"},
		{2, 2, END_FAILURE, "fatal error"},
		{3, 3, END_DAMAGE, "CRC error (header or file CRC error or bad password)"},
		{4, 4, END_FAILURE, "ARJ-SECURITY error or attempt to update an ARJ-SECURED archive"},
		{5, 5, END_DISK_FULL, "disk full or write error"},
		{6, 6, END_FAILURE, "cannot open archive or file"},
		{7, 7, END_FAILURE, "simple user error (bad parameters)"},
		{8, 8, END_FAILURE, "not enough memory"},
		{9, 9, END_FAILURE, "not an arj archive"},
		{10, 10, END_FAILURE, "XMS memory error"},
		{11, 11, END_FAILURE, "user control break"},
		{12, 12, END_FAILURE, "too many chapters (over 250)"},
		{13, 128, END_FAILURE, "an error"},
	},
	// Everything arj says, its complaints and its password's, comes on standard output, where
	// the parsers read it (ArjOutcome); its error stream stays empty, and the runs that read it
	// count what it holds themselves.
	COMPLAINTS_ON_OUTPUT,
	{},
	{},
	{},
	{},
	nullptr,
	false,
};

}	// namespace

status_t ArjArchiver::Conclude(const ArjOutcome& outcome)
{
	fEmptyArchive = !fMembersAsked && outcome.EmptyArchive();
	BString judged = outcome.Judge(fMembersAsked);
	if (judged.IsEmpty())
		return RESULT_DONE;
	ReadErrorText(*this, judged);
	return outcome.PasswordFailed() ? RESULT_PASSWORD_ERROR : RESULT_ERRORS_FOUND;
}

status_t ArjArchiver::CheckExit(const ToolOutcome& run, status_t result)
{
	bool emptyArchive = fEmptyArchive;
	fEmptyArchive = false;
	// arj ends an archive without members with its warning.
	return Judge(*this, emptyArchive ? kArjProfile.Tolerating(1, "an archive without members")
		: kArjProfile, run, result);
}

status_t ArjArchiver::Open(entry_ref* archive, BMessage* request)
{
	if (archive != nullptr) {
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
	}
	fListedWhole = false;
	fListedLeaving.clear();
	fListedFolders.clear();
	status_t first = CheckFirstVolume();
	if (first != RESULT_DONE)
		return first;
	StartArjCommand("v");
	// A set is listed across its volumes, each member once, and whole: a member goes on from
	// one volume into the next.
	bool volumes = InVolumeSet();
	if (volumes)
		fPipeMgr << "-v" << "-y";
	ArjListed listed;
	listed.firstEntry = fEntriesList.CountItems();
	if (!volumes && list_named(request, listed))
		fPipeMgr << "-p";
	fPipeMgr << ArjOperand();
	append_named(fPipeMgr, listed);
	FileStamp before = FileStamp::Of(fArchivePath.Path(), true);

	// arj's complaints come on standard output, and its error stream stays empty. Where none
	// of the named members is there, arj says what it says of an archive without members.
	fMembersAsked = false;
	ToolRun run;
	run.parser = [&](FILE* output) { return ReadListing(output, listed); };
	run.errors = ERRORS_READ_ERR_STREAM;
	run.callerJudgesEnd = true;
	ToolOutcome ran = RunTool(*this, run);
	// The error stream's verdict, then the listing's.
	status_t result = CheckExit(ran, ran.result == RESULT_DONE ? ran.parsed : ran.result);
	fPasswordRequired = listed.encrypted;
	if (result == RESULT_DONE && !listed.blankEmpty.empty())
		result = MarkBlankFolders(listed);
	// Unchanged while it was read: else the listing may be of neither the old nor the new file.
	// A set's listing is not kept: its other volumes may change apart from this one.
	fListedStamp = before;
	fListedWhole = result == RESULT_DONE && !volumes && listed.names.empty()
		&& FileStamp::Of(fArchivePath.Path(), true) == before;
	return result;
}

status_t ArjArchiver::MarkBlankFolders(const ArjListed& listed)
{
	// A member that holds others is a folder.
	std::set<std::string> parents;
	for (int32 i = listed.firstEntry; i < fEntriesList.CountItems(); i++) {
		std::string path = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i))->fPathStr;
		for (size_t slash = path.find('/'); slash != std::string::npos;
				slash = path.find('/', slash + 1))
			parents.insert(path.substr(0, slash));
	}
	std::set<std::string> folders;
	bool unknown = false;
	for (int32 index : listed.blankEmpty) {
		const char* path = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(index))->fPathStr;
		unknown = unknown || parents.count(path) == 0;
	}
	if (unknown) {
		// An empty one only arj can tell from an empty file.
		StartArjCommand("v");
		fPipeMgr << "-hbdu";
		if (InVolumeSet())
			fPipeMgr << "-v" << "-y";
		if (!listed.operands.empty())
			fPipeMgr << "-p";
		fPipeMgr << ArjOperand();
		append_named(fPipeMgr, listed);
		ToolRun run;
		run.parser = [&](FILE* output) {
			ArjListingParser parser;
			WholeLineReader reader(output, LineReader::kListingReadSize);
			while (reader.Next())
				if (!reader.TooLong() && parser.Take(reader.Line(), reader.Length()))
					folders.insert(parser.Member().path.String());
			return RESULT_DONE;
		};
		status_t result = RunTool(*this, run).result;
		if (result != RESULT_DONE)
			return result;
	}
	for (int32 index : listed.blankEmpty) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(index));
		std::string path = entry->fPathStr;
		if (parents.count(path) == 0 && folders.count(path) == 0)
			continue;
		ArchiveEntry* folder = new ArchiveEntry(true, (path + "/").c_str(), entry->fSizeStr,
			entry->fPackedStr, entry->fDateStr, entry->fDateTime, entry->fMethodStr,
			entry->fCRCStr);
		fEntriesList.RemoveItem(index);
		fEntriesList.AddItem(folder, index);
		delete entry;
	}
	return RESULT_DONE;
}

status_t ArjArchiver::ReadOpen(FILE* listing)
{
	ArjListed listed;
	listed.firstEntry = fEntriesList.CountItems();
	return ReadListing(listing, listed);
}

status_t ArjArchiver::ReadListing(FILE* listing, ArjListed& listed)
{
	ArjListingParser parser;
	ArjOutcome outcome;
	DateCache date;
	// The entry of the member whose rest the next volume holds, with its sizes so far.
	int32 goesOn = -1;
	long long size = 0, packed = 0;
	WholeLineReader reader(listing, LineReader::kListingReadSize);
	while (reader.Next()) {
		if (reader.TooLong()) {
			parser.TakeUnreadable();
			continue;
		}
		const char* line = reader.Line();
		if (!parser.Take(line, reader.Length())) {
			// Outside the members' lines: what arj says about the archive.
			if (ArjListingParser::NamePart(line) == nullptr)
				outcome.Take(line);
			continue;
		}
		const ArjMember& member = parser.Member();
		if (!listed.names.empty() && listed.names.count(member.path.String()) == 0)
			continue;
		listed.encrypted = listed.encrypted || member.encrypted;
		ArchiveEntry* previous = goesOn >= 0
			? static_cast<ArchiveEntry*>(fEntriesList.ItemAt(goesOn)) : nullptr;
		if (member.continued && previous != nullptr && member.path == previous->fPathStr) {
			// The same member, its next part: listed once, with its whole size.
			size += strtoll(member.size, nullptr, 10);
			packed += strtoll(member.packed, nullptr, 10);
			BString sizeText, packedText;
			sizeText << (int64)size;
			packedText << (int64)packed;
			ArchiveEntry* whole = new ArchiveEntry(previous->fIsDir, previous->fPathStr,
				sizeText.String(), packedText.String(), previous->fDateStr,
				previous->fDateTime, "-", "-");
			fEntriesList.RemoveItem(goesOn);
			fEntriesList.AddItem(whole, goesOn);
			delete previous;
			if (!member.continues)
				goesOn = -1;
			continue;
		}
		if (!date.Matches(member)) {
			struct tm brokenDown = {};
			MakeTime(&brokenDown, &date.modified, member.day, member.month, member.year,
				member.hour, member.minute, "00");
			FormatDate(date.text, sizeof(date.text), &brokenDown);
			date.Keep(member);
		}
		if (member.attributesBlank && !member.isFolder && strcmp(member.size, "0") == 0)
			listed.blankEmpty.push_back(fEntriesList.CountItems());
		fEntriesList.AddItem(new ArchiveEntry(member.isFolder, member.path.String(),
			member.size, member.packed, date.text, date.modified, "-", "-"));
		goesOn = member.continues ? fEntriesList.CountItems() - 1 : -1;
		size = strtoll(member.size, nullptr, 10);
		packed = strtoll(member.packed, nullptr, 10);
		if (HoldsParentStep(member.path.String()))
			fListedLeaving.push_back(member.path.String());
		// A folder member's own path counts: arj sets its mode and times through a link.
		std::string path = member.path.String();
		size_t slash = path.rfind('/');
		if (slash != std::string::npos && slash > 0)
			fListedFolders.insert(path.substr(0, slash));
	}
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
	return CreateByAdding(*this, archive, folder, files, added, progress, cancel);
}
