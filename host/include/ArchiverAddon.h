// The contract between a host and an archive add-on, besides the classes in Archiver.h: the
// status codes every operation returns, the codes of the messages add-ons send and receive,
// and the one function an add-on module exports.
#ifndef _ARCHIVER_ADDON_H
#define _ARCHIVER_ADDON_H

#include <SupportDefs.h>

class Archiver;

// Four characters, the first in the most significant byte. -1 (not listed) means that the
// tool could not be started.
enum : status_t {
	RESULT_DONE = 'aard',
	RESULT_BINARY_MISSING = 'axnf',
	RESULT_OPTIONAL_BINARY_MISSING = 'obfm',
	RESULT_ARCHIVE_MISSING = 'apie',
	RESULT_DEST_MISSING = 'edie',
	RESULT_UNKNOWN_ERROR = 'eruk',
	RESULT_CANCELLED = 'cana',
	RESULT_ERRORS_FOUND = 'errf',
	RESULT_NOT_SUPPORTED = 'anso',
	RESULT_ARCHIVE_ERROR = 'aerr',
	RESULT_PASSWORD_ERROR = 'pwer'
};

enum : uint32 {
	MSG_PROGRESS = 'upda',			// float "delta", string "text"; answered synchronously
	MSG_PROGRESS_REPLY = 'DUMB',
	MSG_MENU_ITEM = 'amis'			// carried by the check items of a settings menu
};

// A status in words, for people: "errors found", "cancelled", ...
const char* ResultText(status_t result);

// Exported by every add-on module with C linkage; the host finds it by this name (dlsym),
// calls it once, reads fError of the object it returns, and deletes the object through its
// virtual destructor when done.
#define ARCHIVER_FACTORY_NAME "load_archiver"
typedef Archiver* (*ArchiverFactory)();
extern "C" __attribute__((visibility("default"))) Archiver* load_archiver();

#endif
