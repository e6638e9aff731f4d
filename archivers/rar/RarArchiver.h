// Rar archives through unrar (listing, extraction, test) and rar (adding, creating, comments).
// Deleting members is not offered.
#ifndef _RAR_ARCHIVER_H
#define _RAR_ARCHIVER_H

#include <Archiver.h>

#include <stdio.h>

#include <string>
#include <vector>

class WorkCopy;

class RarArchiver : public Archiver {
public:
	RarArchiver();
	virtual ~RarArchiver();

	virtual void BuildDefaultMenu();
	// The method column stays empty where unrar prints the one-line listing.
	virtual BList HiddenColumns(BList* columns) const;
	virtual bool SupportsComment() const;
	virtual bool CanPartiallyOpen() const;
	virtual bool CanDeleteFiles() const;
	virtual bool SupportsPassword() const;
	virtual bool NeedsTempDirectory() const;
	virtual status_t GetComment(char*& comment);
	virtual status_t SetComment(char* comment, const char* tempFolder);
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

	// Parsers of the tools' output streams.
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadTest(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);

	char fRarPath[1024];
	char fUnrarPath[1024];

private:
	// The password as the tools take it: "-p-" for none, else "-p" with the password handed
	// on standard input (never in the argument list).
	void AppendPassword(bool noneSwitch);
	// rar's switches for adding, from the menu.
	void AppendAddSwitches();
	// Add's checks of the request, before the archive is locked: RESULT_DONE when rar may run.
	status_t CheckAddition(bool creating, const BMessage* files, int64 volumeSize);
	// Puts what rar made in the work folder in place: the volumes of a new set beside target,
	// fArchivePath then naming the first, else the one archive.
	status_t PlaceAddition(WorkCopy& work, bool inVolumes, const std::string& target,
		volatile bool* cancel);

	// The archive tools run on: the first volume of a set, whichever volume was named.
	std::string ToolArchive() const;
	// Add and SetComment change no volume set: RESULT_NOT_SUPPORTED with the reason, else
	// RESULT_DONE.
	status_t RefuseVolumeSet();

	// The last Open found the archive to be a volume of a set.
	bool fVolumeSet = false;
};

#endif
