// The added message of an add run. Today's 7za reports no folder and no empty file, so once
// the run succeeded those are found on disk under the requested paths and added after the
// members 7za reported. The paths are collected apart and handed to the host's message only
// once the change is in the archive: a failed run names nothing as added.
#ifndef _Z7_ADDED_H
#define _Z7_ADDED_H

#include <Message.h>

#include <set>
#include <string>

class AddedPaths {
public:
	// added may be null: then nothing is recorded.
	explicit AddedPaths(BMessage* added) : fAdded(added) {}

	// Where the run's parser records what 7za reported; null when nothing is recorded.
	BMessage* Message() { return fAdded != nullptr ? &fCollected : nullptr; }
	// Adds each folder (as "path/") and each empty file at or below the requested paths,
	// relative to folder (the working directory when null), that the message does not hold
	// yet. Links are not followed.
	void AddUnreported(const char* folder, const BMessage* files);
	// Every path collected, into the host's message.
	void HandOver();

private:
	void Walk(const std::string& base, const std::string& path);
	void AddOnce(const std::string& path);

	BMessage* fAdded;
	BMessage fCollected;
	std::set<std::string> fKnown;
};

#endif
