/*
 * Matches a known prefix and steps past it without copying text.
 */
#include "LineText.h"

#include <string.h>

bool StartsWith(const char* text, const char* prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

const char* After(const char* text, const char* prefix)
{
	return text + strlen(prefix);
}
