// 7za overwrites a file in place before it knows whether the member's data is sound: a damaged
// member, a wrong password or a cancel leaves the user's file with broken content. So before
// an extraction that may overwrite, the user's files that members will replace are copied
// aside, and put back as they were when the extraction does not succeed.
#ifndef _KEPT_FILES_H
#define _KEPT_FILES_H

#include <List.h>
#include <Message.h>

#include <sys/types.h>

#include <string>
#include <vector>

class KeptFiles {
public:
	// privateFolder: where the copies go (the host's private temporary folder).
	explicit KeptFiles(const char* privateFolder) : fParent(privateFolder ? privateFolder : "") {}
	// Removes the copies.
	~KeptFiles();

	KeptFiles(const KeptFiles&) = delete;
	KeptFiles& operator=(const KeptFiles&) = delete;

	// Copies each regular file in destination that a listed member (ArchiveEntry) chosen by
	// the request (null: all) would replace. False when a copy could not be made.
	bool Keep(const char* destination, const BList& entries, const BMessage* request);
	// Writes each copy back over its file, in place, with the file's mode as it was.
	void PutBack();

private:
	bool KeepOne(const std::string& path);

	std::string fParent;
	std::string fFolder;
	struct Kept {
		std::string file;
		std::string copy;
		mode_t mode;
	};
	std::vector<Kept> fKept;
};

#endif
