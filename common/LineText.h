// Reading a tool's output lines: the prefixes its messages begin with.
#ifndef _LINE_TEXT_H
#define _LINE_TEXT_H

// Whether text begins with prefix, compared over the prefix's whole length.
bool StartsWith(const char* text, const char* prefix);
// The text after a prefix that text is known to begin with.
const char* After(const char* text, const char* prefix);

#endif
