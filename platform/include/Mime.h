// File types from content: the sniffer behind update_mime_info.
#ifndef _B_MIME_H
#define _B_MIME_H

#include <String.h>
#include <SupportDefs.h>

struct entry_ref;

class BMimeType {
public:
	BMimeType() {}
	explicit BMimeType(const char* type) : fType(type) {}
	status_t SetTo(const char* type) { fType.SetTo(type); return B_OK; }
	const char* Type() const { return fType.String(); }
	status_t InitCheck() const { return fType.IsEmpty() ? B_NO_INIT : B_OK; }

	// Sniffs the file's content (libmagic).
	static status_t GuessMimeType(const char* path, BMimeType* type);
	static status_t GuessMimeType(const entry_ref* ref, BMimeType* type);
	// Loads the sniffer (libmagic and its database) that every sniff starts with, if it is not
	// loaded yet: for a thread with time to spare before a sniff (half a millisecond).
	static void LoadSniffer();

private:
	BString fType;
};

enum {
	B_UPDATE_MIME_INFO_NO_FORCE = 0,
	B_UPDATE_MIME_INFO_FORCE_KEEP_TYPE = 1,
	B_UPDATE_MIME_INFO_FORCE_UPDATE_ALL = 2
};

// Sniffs path's content and stores the type in its "user.mime_type" attribute. Without force, a
// file that already has a type keeps it.
status_t update_mime_info(const char* path, bool recursive, bool synchronous, int32 force);

#endif
