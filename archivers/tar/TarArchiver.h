// Uncompressed tar archives through GNU tar. The gzip, xz and bzip2 add-ons derive from this
// class and compile its sources (every archivers/tar/*.cpp but TarAddon.cpp) into themselves.
#ifndef _TAR_ARCHIVER_H
#define _TAR_ARCHIVER_H

#include <Archiver.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

struct TarBlock;
struct ToolOutcome;
struct ToolRun;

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
	// The listing ("tar -tv"); with a request of "path" names, only the members named (not
	// what lies below a folder), each as tar first finds it: what a host needs to check names,
	// without reading the archive past the last of them. A name not in the archive fails the
	// Open, as tar does; names too many for a command line list the whole archive.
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

	// The members of the archive that names stands for (all for null), and the blocks where
	// they start ("tar -tR"); only those named, without what lies below a folder, unless
	// recursive.
	status_t ListBlocks(std::vector<TarBlock>& members, const BMessage* names, bool recursive);
	// The names tar would store for files, relative to folder.
	status_t NamesToStore(const char* folder, const BMessage* files,
		std::set<std::string>& names);
	// The members of the archive that adding files replaces, as "path" strings: the names tar
	// would store that the archive holds already (none when there is no archive yet).
	status_t MembersReplaced(const char* folder, const BMessage* files, BMessage& replaced);
	// tar --delete of the request's members in archive (only those named, without what lies
	// below a folder, unless recursive), judged as a change is.
	status_t RunDelete(const char* archive, const BMessage* request, bool recursive,
		char*& report, BMessenger* progress, volatile bool* cancel);
	// tar -r of the files into archive, judged as a change is.
	status_t RunAppend(const char* archive, const char* folder, BMessage* files,
		BMessage* added, BMessenger* progress, volatile bool* cancel);
	// The replaced members deleted from archive, then the files appended: after an add each
	// name is there once.
	status_t ReplaceMembers(const char* archive, const BMessage& replaced, const char* folder,
		BMessage* files, BMessage* added, BMessenger* progress, volatile bool* cancel);
	// The tar step of an add to a tar of the host's own (a compressed add-on's temporary tar)
	// at fArchivePath, which tar changes in place whatever becomes of the run: the user's
	// archive is only replaced once it is recompressed. No checks, no lock: the change that
	// holds the step has them.
	status_t AddInPlace(const char* folder, BMessage* files, BMessage* added,
		BMessenger* progress, volatile bool* cancel);

	// A member that is no file, folder or link: a device node or a FIFO, as the last listing
	// showed it. Extract leaves out what must not appear in a destination.
	struct SpecialMember {
		std::string name;
		bool device;			// a block or character device
		bool worldWritable;		// anyone may write to it
	};
	std::vector<SpecialMember> fSpecialMembers;
	// Adds an --exclude for each special member that must not be extracted; what the request
	// would have extracted of them, as lines for the error text.
	BString ExcludeSpecialMembers(const BMessage* request);
	// The special members of what the request names (all for null), by "tar -tv" of them:
	// after a listing of named members alone, which shows neither what lies below them nor
	// their later occurrences, each of which tar extracts too.
	status_t ListSpecialMembers(const BMessage* request);
	// Whether the last Open listed the members a request named, and nothing else.
	bool fListedNamesOnly;

	// The tar tool's full path, as IsBinaryFound filled it in.
	char fTarPath[1024];

protected:
	// The members of a "tar -tv" listing into the entries (with entries) and fSpecialMembers.
	status_t ReadListing(FILE* listing, bool entries);

	// What the reading steps (the listing, the extraction) give tar after "-f", and how they
	// run the tar command line they built in fPipeMgr: the archive itself and RunTool here. A
	// derived class may hand tar the archive through a pipe instead ("-f -"); the outcome's
	// exitStatus is then still tar's own end, and its errors tar's complaints.
	virtual const char* TarInput() const;
	virtual ToolOutcome RunReadingTar(const ToolRun& run);
};

#endif
