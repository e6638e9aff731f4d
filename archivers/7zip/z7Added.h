// The added paths of an add run. Today's 7za reports no folder and no empty file, so once the
// run succeeded those are found on disk under the requested paths and recorded after the
// members 7za reported, in the change's message of reported paths (ArchiveChange::Reported()),
// which the change hands over only once it is in the archive: a failed run names nothing as
// added.
#ifndef _Z7_ADDED_H
#define _Z7_ADDED_H

#include <Message.h>

#include <set>
#include <string>

class AddedPaths {
public:
	// reported (may be null: then nothing is recorded) holds what 7za reported.
	explicit AddedPaths(BMessage* reported) : fReported(reported) {}

	// Records each folder (as "path/") and each empty file at or below the requested paths,
	// relative to folder (the working directory when null), that the message does not hold
	// yet. Links are not followed.
	void AddUnreported(const char* folder, const BMessage* files);

private:
	void Walk(const std::string& base, const std::string& path);
	void AddOnce(const std::string& path);

	BMessage* fReported;
	std::set<std::string> fKnown;
};

#endif
