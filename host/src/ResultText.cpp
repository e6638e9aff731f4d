/*
 * Maps a status value to a short fixed English text, with a fallback for a value that has no case
 * of its own.
 */
#include <ArchiverAddon.h>

const char* ResultText(status_t result)
{
	switch (result) {
		case RESULT_DONE: return "done";
		case RESULT_BINARY_MISSING: return "tool missing";
		case RESULT_OPTIONAL_BINARY_MISSING: return "optional tool missing";
		case RESULT_ARCHIVE_MISSING: return "archive missing";
		case RESULT_DEST_MISSING: return "destination missing";
		case RESULT_UNKNOWN_ERROR: return "bad request";
		case RESULT_CANCELLED: return "cancelled";
		case RESULT_ERRORS_FOUND: return "errors found";
		case RESULT_NOT_SUPPORTED: return "not supported";
		case RESULT_ARCHIVE_ERROR: return "archive error";
		case RESULT_PASSWORD_ERROR: return "password error";
		// A bare number, which must differ from the RESULT_ values above, since duplicate case
		// labels do not compile.
		case -1: return "tool did not start";
		default: return "unknown status";
	}
}
