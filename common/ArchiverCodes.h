// Status codes of every operation and the codes of the messages add-ons send and receive.
#ifndef _ARCHIVER_CODES_H
#define _ARCHIVER_CODES_H

#include <SupportDefs.h>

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
	MSG_PROGRESS = 'upda',
	MSG_PROGRESS_REPLY = 'DUMB',
	MSG_MENU_ITEM = 'amis'
};

// A status in words, for people: "errors found", "cancelled", ...
const char* ResultText(status_t result);

#endif
