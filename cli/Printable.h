// Names and tool text come from archives: what reaches the terminal carries no control
// characters, which could move the cursor, recolour or retitle it.
#ifndef _PRINTABLE_H
#define _PRINTABLE_H

#include <string>

// Each control character (C0, DEL, and the C1 range written in UTF-8) as "?"; with keepLines,
// line ends and tabs stay, for text printed as lines.
std::string Printable(const char* text, bool keepLines = false);

#endif
