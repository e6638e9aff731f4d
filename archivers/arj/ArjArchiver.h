// Arj archives through the arj tool, for every operation.
#ifndef _ARJ_ARCHIVER_H
#define _ARJ_ARCHIVER_H

#include <Archiver.h>

#include "FileStamp.h"

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

class ArjOutcome;
struct ArjListed;

class ArjArchiver : public Archiver {
public:
	ArjArchiver();
	virtual ~ArjArchiver();

	virtual void BuildDefaultMenu();
	virtual BList HiddenColumns(BList* columns) const;
	virtual bool SupportsFolderEntity() const;
	virtual bool CanPartiallyOpen() const;
	virtual bool CanAddEmptyFolders() const;
	virtual bool SupportsPassword() const;
	// With a request, lists the members it names, those alone; a volume set, and a request
	// holding a name that arj cannot be given exactly, list every member.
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

	char fArjPath[1024];

private:
	// The listing's parser with what a run of it learnt beyond the entries.
	status_t ReadListing(FILE* listing, ArjListed& listed);
	// Members listed with blank attributes and no data (DOS, Windows, OS/2 hosts) that are
	// folders: those that hold other members, and those "arj v -hbdu" names.
	status_t MarkBlankFolders(const ArjListed& listed);

	// A new argument list: arj and its command.
	void StartArjCommand(const char* command);
	// The archive as arj's operand: for a volume set, its first volume.
	BString ArjOperand() const;
	// The archive is one volume of a multiple-volume set.
	bool InVolumeSet() const;
	// RESULT_DONE, or the refusal of a change to a volume set, or the missing first volume.
	status_t CheckSingleArchive();
	status_t CheckFirstVolume();
	// "-g?" and the password on standard input, where one was given: arj asks once when it
	// reads, twice when it garbles.
	void AppendPassword(bool garbling);

	// Puts the run's complaints into ErrorText: RESULT_ERRORS_FOUND when there were any.
	status_t Conclude(const ArjOutcome& outcome);
	// The run judged with arj's profile, result for what its text said: a run that ended with
	// a failing exit status fails, also when arj said nothing more.
	status_t CheckExit(const struct ToolOutcome& run, status_t result);

	// Extraction's argument list: the members named, or the whole archive less the excluded
	// members.
	void CollectExtraction(const char* destination, const char* overwrite,
		const std::vector<std::string>& members, const std::vector<std::string>& excluded);
	// The archive's members whose paths hold a ".." component, from arj's listing: Open's, as
	// long as the archive is the file it listed whole, else a listing of its own.
	// Also those arj would write through a symbolic link in the destination that leads out.
	status_t FindLeavingMembers(std::vector<std::string>& leaving, volatile bool* cancel,
		const char* destination);
	// A file beside the archive that arj would take for its next volume.
	bool HasNextVolume() const;

	// Deletes the named members (all without names) from the work copy; wholeRequest when
	// the names are the user's, so that one matching nothing fails.
	status_t DeleteFromWorkCopy(class WorkCopy& work, const std::vector<std::string>& names,
		BMessenger* progress, volatile bool* cancel, bool wholeRequest,
		char** report = nullptr);
	// RESULT_DONE, or a failure when a file beside the archive has a later volume's name.
	status_t CheckVolumeNamesFree();
	// Puts the volumes arj made of the work copy in their places, the first one last: the
	// change's placing.
	status_t CommitVolumes(class WorkCopy& work, volatile bool* cancel);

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
	// The folders the listed members lie in.
	std::set<std::string> fListedFolders;
};

#endif
