// Lzh archives through lha. Two programs answer to that name: jlha (jlha-utils, every
// operation) and lhasa (listing, extraction and test only). Both are driven the same way; what
// differs is recognised in their output. Where lhasa is installed beside a jlha lha, lhasa
// reads (list, extract, test) and jlha writes (add, delete, create): jlha misreads archives of
// other systems (it drops Unix links, loses path separators of Amiga headers, mangles Shift_JIS
// names, misdecodes some -lh5-/-lh2- data), lhasa reads them right and cannot write.
#ifndef _LHA_ARCHIVER_H
#define _LHA_ARCHIVER_H

#include <Archiver.h>

#include "FileStamp.h"
#include "ToolProfile.h"
#include "ToolRun.h"

#include <stdio.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

// Which program answers to "lha", as it says of itself.
enum LhaTool {
	LHA_TOOL_UNKNOWN,
	LHA_TOOL_JLHA,
	LHA_TOOL_LHASA
};

// Whether the file holds something before its first header (a header names its method,
// "-lh5-", from its third byte): a self-extractor's program (a DOS .exe or .com, a Windows
// one), which both programs read past to the archive behind it.
bool HasLeadIn(const char* path);

// lha's ends, jlha's and lhasa's, read by Judge.
extern const ToolProfile kLhaProfile;

class ArchiveChange;
class LhaEntries;

class LhaArchiver : public Archiver {
public:
	LhaArchiver();
	virtual ~LhaArchiver();

	virtual void BuildDefaultMenu();
	virtual bool SupportsFolderEntity() const;
	virtual bool CanPartiallyOpen() const;
	virtual status_t Open(entry_ref* archive, BMessage* request);
	virtual status_t Test(char*& report, BMessenger* progress, volatile bool* cancel);
	virtual status_t Create(BPath* archive, const char* folder, BMessage* files, BMessage* added,
		BMessenger* progress, volatile bool* cancel);
	virtual status_t Add(bool creating, const char* folder, BMessage* files, BMessage* added,
		BMessenger* progress, volatile bool* cancel);
	virtual status_t Delete(char*& report, BMessage* request, BMessenger* progress,
		volatile bool* cancel);
	virtual status_t Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel);

	// Parsers of the tool's standard output. Each also keeps what it saw go wrong (a failure
	// line, a listing line it could not read) in Problems(), emptied at the start of a parse.
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadTest(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress,
		volatile bool* cancel);

	// The listing parser behind ReadOpen, appending to the given list.
	status_t ReadListing(FILE* listing, BList& entries);
	int8 MonthStrToNum(const char* month) const;

	// The add switch the settings menu stands for: "-a2", "-ag0", ...
	BString AddSwitch() const;

	const BString& Problems() const { return fProblems; }
	// The member paths the last extraction or deletion run reported done, as the tool
	// printed them.
	const std::vector<std::string>& Done() const { return fDone; }

	// Which program fLhaPath is: told by the file a link leads to (jlha, lhasa), else asked
	// once, by running it without arguments.
	LhaTool Tool();
	// The program that lists, extracts and tests: lhasa where installed, else lha; lha (jlha)
	// for an archive of headers lhasa cannot read (fReadWithJlha).
	const char* ReaderPath() const
	{
		return fLhasaPath[0] != '\0' && !fReadWithJlha ? fLhasaPath : fLhaPath;
	}
	// Whether the reader is lhasa, which checks every member's CRC itself.
	bool ReadsWithLhasa();

	char fLhaPath[1024];
	// lhasa, looked up beside lha; empty when it is not installed.
	char fLhasaPath[1024];

private:
	// The run judged with kLhaProfile, result for what its text said, after the problems its
	// parser found (fProblems).
	status_t CheckedResult(const ToolOutcome& run, status_t result);
	status_t Refused(const BString& text);
	// Empties the argument list and starts a new one with program; a Java VM (jlha) gets its
	// options for the run.
	void StartArguments(const char* program);
	// RunTool, and where the tool did not start, its cause in the error text.
	ToolOutcome Run(const ToolRun& run);
	// Run in two steps, for a run let go on beside other work: what the start needs (for
	// naming the cause of a failed one), and the run.
	struct PendingRun {
		BString program;
		size_t needed = 0;
		StartedTool tool;
	};
	void StartRun(PendingRun& pending, const ToolRun& run);
	ToolOutcome FinishRun(PendingRun& pending);
	status_t ListMembers(BList& entries);
	status_t ListMembersWith(const char* program, BList& entries);
	// ListMembersWith in two steps: the listing's run starts, and is read and judged once
	// FinishListing is called; what the parser fills lives in pending until then. A pending
	// listing that is not finished is ended with its tool.
	struct PendingListing {
		const char* program = nullptr;
		BList* entries = nullptr;
		int32 before = 0;
		BString problems;
		struct tm modified;
		PendingRun run;
	};
	void StartListing(const char* program, BList& entries, PendingListing& pending);
	status_t FinishListing(PendingListing& pending);
	ToolOutcome NamesListing(const char* program, BList& entries, BString& problems);
	// The listing a change names members by, and RESULT_ERRORS_FOUND where jlha would write
	// the archive anew without some of what the reader lists, or under other names. Where
	// lhasa reads, that is lhasa's listing, and jlha's name for each of its members that
	// jlha lists under another name goes to writerNames (as listed).
	status_t WriterListing(LhaEntries& fresh, const BList*& listing,
		std::map<std::string, std::string>& writerNames);
	ToolOutcome ExtractMembers(const char* destination,
		const std::vector<std::string>& members, BMessenger* progress, volatile bool* cancel);
	// RESULT_ERRORS_FOUND when lhasa, if installed, lists more members than jlha's listed.
	status_t CountCheckedByLhasa(int32 listed);
	status_t SizeCheckedByListing(const BList& entries, int32 from);
	// RESULT_ERRORS_FOUND where the listed members' packed data is more than the archive
	// holds (it is cut inside a member's data): for a change, which jlha would write so.
	status_t CutCheckedByListing(const BList& entries);
	// Whether jlha lists more members than lhasa's listing (entries from from) where that
	// listing is empty or does not account for the archive's size.
	bool JlhaReadsMore(const BList& entries, int32 from);
	status_t CurrentListing(BList& fresh, const BList*& listing);
	// Open's listing while the archive is unchanged, else null.
	const BList* ListingAtHand() const;
	// The members a request (null: the whole archive) asks for that lie below a link it also
	// asks for, which lhasa would write through: they are left out of request (narrowed) and
	// named in refused.
	void LeaveOutBelowLinks(BMessage*& request, BMessage& narrowed, std::string& refused);
	// Extract once the members through links in the destination are left out; listing is
	// the current listing where that check made it (in fresh), else null.
	status_t ExtractChecked(const BPath& destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel, BList& fresh, const BList* listing);
	// With staged, a member lhasa cannot name alone goes there (as listed) instead of being
	// refused.
	status_t ExactMembers(const BMessage* request, bool folderEntries,
		std::vector<std::string>& members, const BList& listing,
		std::vector<std::string>* staged = nullptr);
	// Extracts members lhasa can only name by patterns that take others too: into a folder of
	// its own in the destination, from which only they are moved into place.
	status_t ExtractStaged(const char* destination, const std::vector<std::string>& staged,
		BMessenger* progress, volatile bool* cancel);
	status_t VerifyExtracted(const BList& listing, const char* destination);
	status_t VerifyPrinted(FILE* printed, const BList& listing);
	// A change's checks before the lock: jlha is the program that writes, and the archive
	// begins with its first header (a self-extractor's program would be lost).
	status_t CheckWriter();
	// RESULT_ERRORS_FOUND, with the names, where jlha would store a file to add under
	// another name.
	status_t CheckStorableNames(const char* folder, const std::vector<std::string>& names);
	// The members request (null: none) names, as jlha knows them, once WriterListing found
	// that jlha writes the archive anew with all it holds.
	status_t WriterMembers(const BMessage* request, std::vector<std::string>& members);
	// jlha's run of a change begun (operation: "-d" or the add switch, then the work copy and
	// names), judged, and change's end.
	status_t RunChange(ArchiveChange& change, const BString& operation,
		const std::vector<std::string>& names, const char* folder, const ToolRun::Parser& parser);

	// lhasa prints "?" for each byte of a name beyond ASCII: where jlha's listing gives the
	// stored bytes, the name is shown converted (LhaEncoding.h). These are what lhasa knows
	// such a member by (a pattern) and its stored bytes, by the name shown.
	struct StoredName {
		std::string lhasa;
		std::string stored;
	};
	void RecoverNames(BList& entries, int32 from);
	// What lhasa is given for a listed name.
	std::string LhasaForm(const std::string& shown) const;
	std::string ShownLeaf(const char* leaf) const;
	// The extracted members of stored names get the names shown (all with none named).
	status_t RenameExtracted(const char* destination, const std::vector<std::string>& members);

	std::map<std::string, StoredName> fStoredNames;
	BString fProblems;
	std::vector<std::string> fDone;
	// The listed names (without leading "/", "./", "../") an extraction must write.
	std::vector<std::string> fWanted;
	LhaTool fTool = LHA_TOOL_UNKNOWN;
	// Set by a listing where lhasa stops short of members jlha reads: jlha reads the archive.
	bool fReadWithJlha = false;
	// The archive file as it was when Open listed it into fEntriesList: while it is unchanged,
	// that listing stands and is not read again.
	FileStamp fListed;
	bool fListedValid = false;
};

#endif
