// Arj archives through the arj tool, for every operation.
#ifndef _ARJ_ARCHIVER_H
#define _ARJ_ARCHIVER_H

#include <Archiver.h>

#include "FileStamp.h"

#include <stdio.h>

#include <string>
#include <vector>

class ArjOutcome;

class ArjArchiver : public Archiver {
public:
	ArjArchiver();
	virtual ~ArjArchiver();

	virtual void BuildDefaultMenu();
	virtual BList HiddenColumns(BList* columns) const;
	virtual bool SupportsFolderEntity() const;
	virtual bool CanPartiallyOpen() const;
	virtual bool CanAddEmptyFolders() const;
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

	// Parsers of arj's standard output. arj prints its complaints there too; each parser
	// returns RESULT_ERRORS_FOUND when it read one (the text goes to ErrorText()).
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadTest(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	void SetMimeType();

	char fArjPath[1024];

private:
	// Puts the run's complaints into ErrorText: RESULT_ERRORS_FOUND when there were any.
	status_t Conclude(const ArjOutcome& outcome);
	// A run that ended with a failing exit status fails, also when arj said nothing more.
	status_t CheckExit(status_t result, int exitStatus);

	// Extraction's argument list: the members named, or the whole archive less the excluded
	// members.
	void CollectExtraction(const char* destination, const char* overwrite,
		const std::vector<std::string>& members, const std::vector<std::string>& excluded);
	// The archive's members whose paths hold a ".." component, from arj's listing: Open's, as
	// long as the archive is the file it listed whole, else a listing of its own.
	status_t FindLeavingMembers(std::vector<std::string>& leaving, volatile bool* cancel);
	// A file beside the archive that arj would take for its next volume.
	bool HasNextVolume() const;

	// One run of arj on a work copy: its parser's verdict, the error stream's and the exit
	// status together.
	status_t RunOnWorkCopy(const struct ToolRun& run);

	// Whether the run names members, so that arj's "0 file(s)" means nothing matched.
	bool fMembersAsked = false;
	// The run's output was that of an archive without members, which arj ends with status 1.
	bool fEmptyArchive = false;
	// arj deleted the last member, and with it the archive.
	bool fArchiveEmptied = false;
	// The extraction's destination as arj prints it in its "to" part, with its trailing "/".
	BString fExtractTarget;
	// What Open read whole: the archive as it was then, and its members with a ".." component.
	FileStamp fListedStamp;
	bool fListedWhole = false;
	std::vector<std::string> fListedLeaving;
};

#endif
