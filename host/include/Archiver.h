// The host's side of the add-on contract: the base class every add-on derives from, the listing
// record, and the path helpers. With ArchiverAddon.h (status and message codes, load_archiver),
// included here, it is all a host needs.
//
// Who frees what. Everything an add-on hands over belongs to the host from then on:
// - the ArchiveEntry records in fEntriesList (made with new): freed by ClearEntries and by
//   ~Archiver;
// - the MIME type strings in fMimeTypeList (strdup copies): freed with free by ~Archiver;
// - fSettingsMenu (made with new by BuildDefaultMenu): deleted by ~Archiver;
// - the report of Test and Delete and the comment of GetComment (char arrays made with
//   new[]): the caller frees them with delete[];
// - the files message, the added message and the request stay the caller's; the add-on only
//   appends "path" strings to added. Progress messages are the add-on's and live for one send.
// The add-on object itself is deleted by the host through the virtual destructor.
//
// The host process. At its first tool run it becomes a child subreaper, so that what a killed
// tool started comes back to it and is reaped with the tool's group; every tool's group is
// killed as soon as the host is gone (PipeMgr.h). TempDirectoryPath is a private folder (mode
// 0700) of the process, removed with all it holds when the process exits normally; the folders
// that killed hosts left are removed by the next host that starts (the first Archiver made),
// with the scratch files they noted outside it (ScratchFiles.h).
#ifndef _ARCHIVER_H
#define _ARCHIVER_H

#include <ArchiverAddon.h>

#include <Entry.h>
#include <List.h>
#include <Menu.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Path.h>
#include <PipeMgr.h>
#include <String.h>

#include <stdio.h>
#include <time.h>

class ArchiveEntry {
public:
	ArchiveEntry(bool isFolder, const char* path, const char* size, const char* packedSize,
		const char* dateText, time_t modified, const char* method, const char* crc);
	~ArchiveEntry();

	ArchiveEntry(const ArchiveEntry&) = delete;
	ArchiveEntry& operator=(const ArchiveEntry&) = delete;

	bool fIsDir;
	char* fPathStr;
	char* fSizeStr;
	char* fPackedStr;
	char* fDateStr;
	time_t fDateTime;
	char* fMethodStr;
	char* fCRCStr;
};

class Archiver {
public:
	Archiver();
	// Frees the entries, the MIME type strings and the settings menu.
	virtual ~Archiver();

	// The add-on operations, in the order of the virtual table every add-on keeps.
	virtual void BuildDefaultMenu();
	virtual BList HiddenColumns(BList* columns) const;
	virtual bool SupportsComment() const;
	virtual bool SupportsFolderEntity() const;
	virtual bool CanReplaceFiles() const;
	virtual bool CanPartiallyOpen() const;
	virtual bool CanDeleteFiles() const;
	virtual bool CanAddEmptyFolders() const;
	virtual bool CanAddFiles() const;
	virtual bool SupportsPassword() const;
	virtual bool PasswordRequired() const;
	virtual bool NeedsTempDirectory() const;
	virtual status_t GetComment(char*& comment);
	virtual status_t SetComment(char* comment, const char* tempFolder);
	// Reads the tool's error stream to its end: RESULT_DONE unless a line that is neither blank
	// nor holds the tolerated text was read, else RESULT_ERRORS_FOUND. The lines that counted
	// are kept in ErrorText().
	virtual status_t ReadErrStream(FILE* stream, const char* tolerated = nullptr);
	virtual void ReadStream(FILE* stream, BString& out) const;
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

	// Host services.
	void SetArchiveType(const char* type);
	void SetArchiveExtension(const char* extension);
	const char* ArchiveType() const { return fArchiveType; }
	const char* ArchiveExtension() const { return fArchiveExtension; }
	status_t InitCheck() const { return fError; }
	BList* EntriesList() { return &fEntriesList; }
	BList* MimeTypeList() { return &fMimeTypeList; }
	BMenu* SettingsMenu() const { return fSettingsMenu; }
	// Frees the listing, for the host before it opens again.
	void ClearEntries();

	// Searches PATH for an executable file called name (or takes name as it is when it holds a
	// "/"); dest, 1024 bytes, receives its full path.
	bool IsBinaryFound(char* dest, const char* name) const;
	// Fields as a tool printed them. Years of two digits are 1970-2069, of three digits counted
	// from 1900; a month may be a number or an English name; a date printed year first (a
	// four-digit value in the month or day field) is recognised and put in order.
	void MakeTime(struct tm* brokenDown, time_t* value, const char* day, const char* month,
		const char* year, const char* hour, const char* minute, const char* second) const;
	void FormatDate(char* dest, size_t size, struct tm* brokenDown) const;
	const char* TempDirectoryPath() const;
	BString Password() const { return fPassword; }
	void SetPassword(const char* password);
	void TerminateThread(thread_id thread) const;
	// What the error streams read by ReadErrStream held that counted as errors, since the
	// last ClearErrorText.
	const char* ErrorText() const { return fErrorText.String(); }
	void ClearErrorText();
	// Each occurrence of what in ErrorText becomes with: a file the tools were given in place
	// of the user's is named as the user knows it.
	void ReplaceInErrorText(const char* what, const char* with);

	// Members the add-ons use.
	const char* fArchiveType;
	const char* fArchiveExtension;
	bool fPasswordRequired;
	BList fEntriesList;
	BList fMimeTypeList;
	status_t fError;
	entry_ref fArchiveRef;
	BPath fArchivePath;
	BMenu* fSettingsMenu;
	PipeMgr fPipeMgr;

private:
	BString fTypeName;
	BString fExtension;
	BString fPassword;
	BString fErrorText;
};

// The last component of path; a path ending in "/" gives the component with its "/".
const char* LeafFromPath(const char* path);
const char* FinalPathComponent(const char* path);
int32 CountCharsInFront(char* text, char c);
// A member name escaped so that a tool reading wildcard patterns matches that name only:
// with a backslash before each of \ * ? [ ] ...
BString SupressWildcards(const char* name);
// ... or with each of * ? [ inside a set of its own ("[*]").
BString SupressWildcardSet(const char* name);

// Held while the process's working directory is changed and a tool started in it.
void LockWorkingDirectory();
void UnlockWorkingDirectory();

#endif
