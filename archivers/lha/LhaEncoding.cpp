/*
 * Turns a member name's stored bytes into UTF-8 for display, and two-byte UTF-8 forms back into
 * single bytes. ShownName keeps ASCII and UTF-8 as they are, then tries Shift_JIS through iconv,
 * then Latin-1, and returns a name that fits none unchanged. JlhaStoredBytes reverses the Latin-1
 * step's encoding.
 */
#include "LhaEncoding.h"

#include <iconv.h>

namespace {

bool is_ascii(const std::string& text)
{
	for (unsigned char c : text)
		if (c >= 0x80)
			return false;
	return true;
}

bool is_utf8(const std::string& text)
{
	const unsigned char* c = (const unsigned char*)text.data();
	const unsigned char* end = c + text.size();
	while (c < end) {
		int follow = *c < 0x80 ? 0 : (*c & 0xe0) == 0xc0 ? 1 : (*c & 0xf0) == 0xe0 ? 2
			: (*c & 0xf8) == 0xf0 ? 3 : -1;
		// 0xc0 and 0xc1 could only begin overlong forms; a sequence cut off by the end fails
		// before its bytes are read.
		if (follow < 0 || (follow == 1 && *c < 0xc2) || end - c <= follow)
			return false;
		for (int i = 1; i <= follow; i++)
			if ((c[i] & 0xc0) != 0x80)
				return false;
		c += follow + 1;
	}
	return true;
}

// Every byte beyond ASCII a lead byte of Shift_JIS followed by a trail byte.
bool double_bytes_only(const std::string& text)
{
	for (size_t i = 0; i < text.size(); i++) {
		unsigned char c = text[i];
		if (c < 0x80)
			continue;
		bool lead = (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
		if (!lead || i + 1 >= text.size())
			return false;
		// The trail may be an ASCII value such as 0x5c, so it is consumed together with its lead.
		unsigned char trail = text[++i];
		if (trail < 0x40 || trail == 0x7f || trail > 0xfc)
			return false;
	}
	return true;
}

bool from_cp932(const std::string& text, std::string& converted)
{
	iconv_t convert = iconv_open("UTF-8", "CP932");
	if (convert == (iconv_t)-1)
		return false;
	std::string in(text);
	std::string out(in.size() * 4 + 4, '\0');
	char* source = &in[0];
	size_t left = in.size();
	char* target = &out[0];
	size_t room = out.size();
	bool whole = iconv(convert, &source, &left, &target, &room) != (size_t)-1 && left == 0;
	iconv_close(convert);
	// A failed conversion leaves converted untouched: ShownName's Latin-1 step appends to it and
	// needs it empty.
	if (whole)
		converted.assign(&out[0], target - &out[0]);
	return whole;
}

bool printable_latin1(const std::string& text)
{
	for (unsigned char c : text)
		if (c >= 0x80 && c < 0xa0)
			return false;
	return true;
}

}	// namespace

std::string ShownName(const std::string& stored)
{
	if (is_ascii(stored) || is_utf8(stored))
		return stored;
	std::string converted;
	if (double_bytes_only(stored) && from_cp932(stored, converted))
		return converted;
	if (printable_latin1(stored)) {
		for (unsigned char c : stored) {
			if (c < 0x80)
				converted += (char)c;
			else {
				// 0xe9 becomes 0xc3 0xa9.
				converted += (char)(0xc0 | (c >> 6));
				converted += (char)(0x80 | (c & 0x3f));
			}
		}
		return converted;
	}
	return stored;
}

std::string JlhaStoredBytes(const char* name)
{
	std::string bytes;
	for (const unsigned char* c = (const unsigned char*)name; *c != '\0'; c++) {
		// At the last byte c[1] is the terminating null, which fails the test. 0xc3 0xa9 gives
		// 0xc0 | 0x29 = 0xe9.
		if ((c[0] == 0xc2 || c[0] == 0xc3) && (c[1] & 0xc0) == 0x80) {
			bytes += (char)(((c[0] & 0x03) << 6) | (c[1] & 0x3f));
			c++;
		} else
			bytes += (char)*c;
	}
	return bytes;
}
