#ifndef _HANDED_TEXT_H
#define _HANDED_TEXT_H

#include <String.h>

// A copy of text allocated with new[], for the report and comment texts the host takes over
// and frees with delete[].
char* NewHandedText(const BString& text);

#endif
