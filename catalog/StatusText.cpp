/*
 * Turns a status code into text, for messages that show words and code together.
 */
#include "StatusText.h"

#include <ArchiverAddon.h>

std::string StatusCode(status_t result)
{
	uint32 value = (uint32)result;
	std::string code;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = (char)((value >> shift) & 0xff);
		// One unprintable byte makes the whole code a number: 0 gives "0".
		if (c < 0x20 || c > 0x7e)
			return std::to_string((int32)result);
		code += c;
	}
	return code;
}

std::string StatusInWords(status_t result)
{
	if (result == -1)
		return "the tool could not be started";
	return std::string(ResultText(result)) + " (" + StatusCode(result) + ")";
}
