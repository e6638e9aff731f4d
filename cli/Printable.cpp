/*
 * Prepares text for a terminal: one half replaces control characters, the other measures and cuts
 * text by columns. Both decode through Utf8SequenceAt. Printable goes through the inline
 * CopyPrintable, which passes the rest to CopyPrintableFrom at the first byte that is not plain
 * ASCII. ColumnsOf and FitColumns work on the split made by CharactersOf and do not filter, so
 * text should be made printable before it is measured.
 */
#include "Printable.h"

#include <string.h>

#include <vector>

int Utf8SequenceAt(const unsigned char* c, unsigned& codePoint)
{
	int length;
	// 0xc0 and 0xc1 could only start overlong forms, and bytes above 0xf4 only values past
	// U+10FFFF.
	if (*c >= 0xc2 && *c <= 0xdf) {
		length = 2;
		codePoint = *c & 0x1f;
	} else if (*c >= 0xe0 && *c <= 0xef) {
		length = 3;
		codePoint = *c & 0x0f;
	} else if (*c >= 0xf0 && *c <= 0xf4) {
		length = 4;
		codePoint = *c & 0x07;
	} else
		return 0;
	for (int i = 1; i < length; i++) {
		// A NUL fails this test too, so a sequence cut off by the end of the text is never read
		// past it.
		if ((c[i] & 0xc0) != 0x80)
			return 0;
		// Each further byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
		codePoint = (codePoint << 6) | (c[i] & 0x3f);
	}
	// Overlong forms, surrogates and values past U+10FFFF are no characters.
	static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
	if (codePoint < kLeast[length] || (codePoint >= 0xd800 && codePoint <= 0xdfff)
		|| codePoint > 0x10ffff)
		return 0;
	return length;
}

namespace {

bool IsWide(unsigned codePoint)
{
	return (codePoint >= 0x1100 && codePoint <= 0x115f) || (codePoint >= 0x2e80
		&& codePoint <= 0xa4cf) || (codePoint >= 0xac00 && codePoint <= 0xd7a3)
		|| (codePoint >= 0xf900 && codePoint <= 0xfaff) || (codePoint >= 0xfe30
		&& codePoint <= 0xfe4f) || (codePoint >= 0xff00 && codePoint <= 0xff60)
		|| (codePoint >= 0xffe0 && codePoint <= 0xffe6) || (codePoint >= 0x1f300
		&& codePoint <= 0x1faff) || (codePoint >= 0x20000 && codePoint <= 0x3fffd);
}

// The characters of a text, each as its bytes and its columns.
struct Character {
	size_t start, length, columns;
};

std::vector<Character> CharactersOf(const std::string& text)
{
	std::vector<Character> characters;
	const unsigned char* bytes = (const unsigned char*)text.c_str();
	for (size_t i = 0; i < text.size();) {
		unsigned codePoint = 0;
		int length = bytes[i] >= 0x80 ? Utf8SequenceAt(bytes + i, codePoint) : 1;
		// A byte that starts no valid sequence stands as a character of its own, so the loop
		// always moves on and no byte is lost.
		if (length == 0)
			length = 1;
		// The length is tested first because a failed decode can leave a partial value in
		// codePoint.
		characters.push_back({i, (size_t)length, length > 1 && IsWide(codePoint) ? 2u : 1u});
		i += length;
	}
	return characters;
}

}	// namespace

size_t ColumnsOf(const std::string& text)
{
	size_t columns = 0;
	for (const Character& character : CharactersOf(text))
		columns += character.columns;
	return columns;
}

std::string FitColumns(const std::string& text, size_t width, bool fromEnd)
{
	if (ColumnsOf(text) <= width)
		return text;
	std::vector<Character> characters = CharactersOf(text);
	if (!fromEnd) {
		size_t used = 0, end = 0;
		for (const Character& character : characters) {
			// A wide character that would straddle the limit is left out: three of them at width 5
			// are cut to two, which fill 4 columns.
			if (used + character.columns > width)
				break;
			used += character.columns;
			end = character.start + character.length;
		}
		return text.substr(0, end);
	}
	// Below 4 there is no room for the dots and one column of text, so the beginning is kept
	// instead.
	if (width < 4)
		return FitColumns(text, width);
	// Starts at 3 for the dots: "abcdefgh" at width 6 becomes "...fgh".
	size_t used = 3, start = text.size();
	for (auto character = characters.rbegin(); character != characters.rend(); ++character) {
		if (used + character->columns > width)
			break;
		used += character->columns;
		start = character->start;
	}
	return "..." + text.substr(start);
}

std::string Printable(const char* text, bool keepLines)
{
	std::string out(text ? strlen(text) : 0, '\0');
	// The filter never lengthens a text, so the buffer of its own size is enough and is then
	// shrunk to what was written.
	out.resize(CopyPrintable(&out[0], text, keepLines) - out.data());
	return out;
}

char* CopyPrintableFrom(char* out, const unsigned char* text, bool keepLines)
{
	for (const unsigned char* c = text; *c; c++) {
		if (keepLines && (*c == '\n' || *c == '\t')) {
			*out++ = (char)*c;
			continue;
		}
		if (*c < 0x20 || *c == 0x7f) {
			*out++ = '?';
			continue;
		}
		if (*c < 0x80) {
			*out++ = (char)*c;
			continue;
		}
		unsigned codePoint = 0;
		int length = Utf8SequenceAt(c, codePoint);
		if (length == 0) {
			// A byte of another encoding: 0x80 to 0x9f are C1 controls to a terminal that reads
			// bytes (0x9b starts an escape sequence); the others are shown as they are.
			*out++ = *c <= 0x9f ? '?' : (char)*c;
			continue;
		}
		if (codePoint <= 0x9f)
			*out++ = '?';	// U+0080 to U+009F, which some terminals obey as controls
		else {
			memcpy(out, c, length);
			out += length;
		}
		// The loop's own c++ steps over the sequence's last byte.
		c += length - 1;
	}
	// No NUL is written: the returned end is the only mark of where the output stops.
	return out;
}
