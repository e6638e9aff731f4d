/*
 * Copies by length and adds the terminating zero itself.
 */
#include "HandedText.h"

#include <string.h>

char* NewHandedText(const BString& text)
{
	char* copy = new char[text.Length() + 1];
	memcpy(copy, text.String(), text.Length());
	copy[text.Length()] = '\0';
	return copy;
}
