// The checks and argument building every operation shares for request, files and added messages.
#ifndef _REQUESTS_H
#define _REQUESTS_H

#include <Archiver.h>

#include <string>
#include <vector>

// RESULT_DONE for a null message or one whose "path" field holds strings; RESULT_UNKNOWN_ERROR
// when the field has another type or is missing (a null message asks for the whole archive).
status_t CheckPathField(const BMessage* message);

typedef BString (*PathEscape)(const char* path);

// Appends each "path" string of the message to the argument list, escaped when an escape is
// given, from index 0 up or from the last index down. A null message appends nothing; a string
// that cannot be fetched is skipped.
void AppendPaths(PipeMgr& arguments, const BMessage* message, PathEscape escape = nullptr,
	bool lastFirst = false);

// The "path" strings of a request, files or added message, from index 0 up; none for a null
// message. A string that cannot be fetched is skipped.
std::vector<std::string> PathStrings(const BMessage* message);

// The archive, following links, exists.
bool ArchiveExists(const Archiver& archiver);

// Extract's checks in order: with a messenger the destination (not following a link) is an
// existing folder, else RESULT_DEST_MISSING; the archive exists, else RESULT_ARCHIVE_MISSING;
// the request passes CheckPathField.
status_t CheckExtract(const Archiver& archiver, const entry_ref* destination,
	const BMessage* request, const BMessenger* progress);

// Add's checks: unless creating, the archive exists (RESULT_ARCHIVE_MISSING); the files message
// is given and passes CheckPathField (RESULT_UNKNOWN_ERROR).
status_t CheckAdd(const Archiver& archiver, bool creating, const BMessage* files);

// Delete's checks: the archive exists, else the report is set to null and the result is
// RESULT_ARCHIVE_MISSING; the request passes CheckPathField, the report left as it was.
status_t CheckDelete(const Archiver& archiver, const BMessage* request, char*& report);

// Create by way of Add: sets fArchivePath, runs Add(true, ...) through the virtual table, and on
// success points fArchiveRef at the new file when it exists.
status_t CreateByAdding(Archiver& archiver, BPath* archive, const char* folder, BMessage* files,
	BMessage* added, BMessenger* progress, volatile bool* cancel);

#endif
