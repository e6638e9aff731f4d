// A new file written beside a target and put in its place only once it is complete, so that a
// failed or interrupted write never leaves the target half written.
#ifndef _REPLACEMENT_FILE_H
#define _REPLACEMENT_FILE_H

#include <SupportDefs.h>

#include <string>

class ReplacementFile {
public:
	// With followLink, a symbolic link at target is kept and the file it names is replaced.
	ReplacementFile(const char* target, bool followLink);
	// Removes the new file unless it was committed.
	~ReplacementFile();

	ReplacementFile(const ReplacementFile&) = delete;
	ReplacementFile& operator=(const ReplacementFile&) = delete;

	status_t InitCheck() const { return fPath.empty() ? B_ERROR : B_OK; }
	// The new file: empty, made for this object alone, in the target's folder.
	const char* Path() const { return fPath.c_str(); }
	// Gives the new file the permissions of the file it replaces (a new target keeps those of
	// a newly made file) and renames it over the target.
	status_t Commit();

private:
	std::string fTarget;
	std::string fPath;
};

#endif
