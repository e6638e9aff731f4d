// Uncompressed tar archives through GNU tar. The gzip, xz and bzip2 add-ons derive from this
// class and compile its sources (every archivers/tar/*.cpp but TarAddon.cpp) into themselves.
#ifndef _TAR_ARCHIVER_H
#define _TAR_ARCHIVER_H

#include <Archiver.h>

#include <stdio.h>

class TarArchiver : public Archiver {
public:
	// The add-on's own construction: MIME types, type name "tar", extension ".tar", tar lookup.
	TarArchiver();
	// Base construction for the derived add-ons: only the tar lookup; the argument is unused.
	explicit TarArchiver(bool);
	virtual ~TarArchiver();

	virtual BList HiddenColumns(BList* columns) const;
	virtual bool CanReplaceFiles() const;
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

	// Parsers of the tool's output streams.
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);

	// The tar tool's full path, as IsBinaryFound filled it in.
	char fTarPath[1024];
};

#endif
