// Zip archives through Info-ZIP's unzip (listing, extraction, test, reading the comment), zip
// (adding, deleting, creating) and the optional zipnote (writing the comment).
#ifndef _ZIP_ARCHIVER_H
#define _ZIP_ARCHIVER_H

#include <Archiver.h>

#include <stdio.h>

#include <vector>

struct WorkCopyNames;
// How the copy that zip and zipnote change in place of the archive is named.
WorkCopyNames ZipWorkCopyNames();

class ZipArchiver : public Archiver {
public:
	ZipArchiver();
	virtual ~ZipArchiver();

	virtual void BuildDefaultMenu();
	virtual bool SupportsComment() const;
	virtual bool SupportsFolderEntity() const;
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
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);

	// Puts the members' names into unzip's complaints about damaged members.
	void NameDamagedMembers(BString& errors, const std::vector<BString>& patterns);

	// Full paths of the tools as IsBinaryFound filled them in; fZipnotePath is empty when
	// zipnote is not available.
	char fUnzipPath[1024];
	char fZipPath[1024];
	char fZipnotePath[1024];
};

#endif
