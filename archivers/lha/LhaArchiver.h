// Lzh archives through lha. Two programs answer to that name: jlha (jlha-utils, every
// operation) and lhasa (listing, extraction and test only). Both are driven the same way; what
// differs is recognised in their output.
#ifndef _LHA_ARCHIVER_H
#define _LHA_ARCHIVER_H

#include <Archiver.h>

#include "FileStamp.h"

#include <stdio.h>

#include <string>
#include <vector>

// Which program answers to "lha", as it says of itself.
enum LhaTool {
	LHA_TOOL_UNKNOWN,
	LHA_TOOL_JLHA,
	LHA_TOOL_LHASA
};

// The error stream without the Java VM's notes of the options it was given.
BString WithoutJavaNotes(const BString& errors);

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
	void SetMimeType();

	// The add switch the settings menu stands for: "-a2", "-ag0", ...
	BString AddSwitch() const;

	const BString& Problems() const { return fProblems; }
	// The member paths the last extraction or deletion run reported done, as the tool
	// printed them.
	const std::vector<std::string>& Done() const { return fDone; }

	// Which program fLhaPath is: asked once, by running it without arguments.
	LhaTool Tool();

	char fLhaPath[1024];

private:
	status_t CheckedResult(status_t result, int exitStatus, const BString& errors);
	status_t Refused(const BString& text);
	status_t ListMembers(BList& entries);
	// RESULT_ERRORS_FOUND when lhasa, if installed, lists more members than jlha's listed.
	status_t CountCheckedByLhasa(int32 listed);
	status_t SizeCheckedByListing(const BList& entries, int32 from);
	status_t CurrentListing(BList& fresh, const BList*& listing);
	status_t ExactMembers(const BMessage* request, bool folderEntries,
		std::vector<std::string>& members, const BList& listing);
	status_t VerifyExtracted(const BList& listing, const char* destination);
	status_t VerifyPrinted(FILE* printed, const BList& listing);
	status_t RunModification(bool deleting, const char* folder, BMessage* files,
		BMessage* request, BMessage* added, BMessenger* progress, volatile bool* cancel);

	BString fProblems;
	std::vector<std::string> fDone;
	// The listed names (without leading "/", "./", "../") an extraction must write.
	std::vector<std::string> fWanted;
	LhaTool fTool = LHA_TOOL_UNKNOWN;
	// The archive file as it was when Open listed it into fEntriesList: while it is unchanged,
	// that listing stands and is not read again.
	FileStamp fListed;
	bool fListedValid = false;
};

#endif
