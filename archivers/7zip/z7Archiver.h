// 7z archives through 7za, which lists, extracts, tests, adds and deletes.
//
// Today's 7za differs from the older one in ways the add-on handles beside the older forms:
// its listing header is longer (located by its column line), it prints a line per member only
// with "-bb1" ("- ", "T ", "+ ", "U "), it reports failures on standard error and through its
// exit status, it reads a password from standard input when it needs one (so no "-pSECRET" is
// ever passed; "-p" alone makes it ask when adding), it matches member names exactly only with
// "-spd", it takes a name beginning with "-" for a switch unless "--" comes first, and it
// appends ".7z" to an archive name without one unless "-sae" is given. Adding, deleting and
// creating go through ArchiveChange, 7za working on a copy of the archive. A volume set
// (NAME.7z.001, .002 ...) is read from its first volume whichever one the host names, and is
// never changed (z7Volumes.h).
#ifndef _Z7_ARCHIVER_H
#define _Z7_ARCHIVER_H

#include <Archiver.h>

#include "ToolRun.h"

#include <stdio.h>

#include <string>

class z7Archiver : public Archiver {
public:
	z7Archiver();
	virtual ~z7Archiver();

	virtual void BuildDefaultMenu();
	virtual bool SupportsFolderEntity() const;
	virtual bool CanReplaceFiles() const;
	virtual bool CanPartiallyOpen() const;
	virtual bool SupportsPassword() const;
	// False for a volume set, which 7za cannot change.
	virtual bool CanDeleteFiles() const;
	virtual bool CanAddFiles() const;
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

	// Parsers of 7za's standard output; each reads the stream to its end (or to a cancel).
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadTest(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress,
		volatile bool* cancel);

	char f7zaPath[1024];

private:
	// Runs the argument list built in fPipeMgr with the user's password, if any, on standard
	// input (once for each of the prompts 7za may show), and judges how 7za ended beside what
	// the parser found.
	// moreErrors: complaints the parser found on standard output (where "-bse1" sends them),
	// judged with standard error's.
	status_t RunSevenZip(const ToolRun::Parser& parser, bool runToEnd = false, int prompts = 1,
		const BString* moreErrors = nullptr);
	// The file 7za is to read: the archive, or the first volume of its set. RESULT_DONE, or
	// RESULT_ARCHIVE_MISSING naming a missing volume in the error text.
	status_t ToolArchive(std::string& path);
	// A run on a set whose last volume is missing fails as a damaged archive: then
	// RESULT_ARCHIVE_MISSING naming the volume, else the result as it is.
	status_t JudgeVolumes(status_t result);
	// RESULT_NOT_SUPPORTED, with why in the error text, when the archive is a volume set.
	status_t RefuseVolumeSet();
	// Today's 7za names damaged members and wrong passwords on standard error: a report
	// handed back from standard output gets that text at its end.
	void AppendErrorText(char*& report) const;
};

#endif
