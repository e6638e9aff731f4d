// Names and tool text come from archives: what reaches the terminal carries no control
// characters, which could move the cursor, recolour or retitle it.
#ifndef _PRINTABLE_H
#define _PRINTABLE_H

#include <string>

// Each control character (C0, DEL, the C1 range written in UTF-8, and the bytes 0x80 to 0x9f
// outside UTF-8) as "?"; with keepLines, line ends and tabs stay, for text printed as lines.
std::string Printable(const char* text, bool keepLines = false);
// The same, written at out, which has room for the text's own length (the filter never makes a
// text longer); returns the end of what it wrote. A listing builds its lines with it, so the
// plain ASCII most texts are is copied here, inline, and the rest in CopyPrintableFrom.
char* CopyPrintableFrom(char* out, const unsigned char* text, bool keepLines);
inline char* CopyPrintable(char* out, const char* text, bool keepLines = false)
{
	const unsigned char* c = (const unsigned char*)(text ? text : "");
	while (*c >= 0x20 && *c < 0x7f)
		*out++ = (char)*c++;
	return *c == '\0' ? out : CopyPrintableFrom(out, c, keepLines);
}

// The length in bytes of Printable(text), counted without making it where the text is plain.
inline size_t PrintableSize(const char* text)
{
	const unsigned char* c = (const unsigned char*)(text ? text : "");
	size_t plain = 0;
	while (c[plain] >= 0x20 && c[plain] < 0x7f)
		plain++;
	return c[plain] == '\0' ? plain : Printable(text).size();
}

// The length of the well-formed UTF-8 sequence at c (2 to 4, c ended by a NUL at the latest),
// its code point in codePoint; 0 where the bytes there are no such sequence (overlong forms,
// surrogates and values past U+10FFFF included).
int Utf8SequenceAt(const unsigned char* c, unsigned& codePoint);

// The columns a terminal gives the text: a character of the wide East Asian ranges takes two,
// any other character one.
size_t ColumnsOf(const std::string& text);

// The text cut to at most width columns, whole characters only; with fromEnd its end is kept
// and "..." stands for the cut beginning.
std::string FitColumns(const std::string& text, size_t width, bool fromEnd = false);

#endif
