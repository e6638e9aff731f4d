// The command's control-character filter. What a terminal could obey as a control never
// passes: C0 controls and DEL, U+0080 to U+009F, and a byte 0x80 to 0x9f that is no part of a
// UTF-8 character (an 8-bit terminal reads 0x9b as the start of an escape sequence). Text
// without any of them is shown as it is. The input: a byte whose low bit asks to keep lines,
// then the text up to a NUL.
#include "FuzzSupport.h"
#include "Printable.h"

#include <string>

namespace {

// Whether the text holds a control, read character by character as a terminal would.
bool HoldsControl(const std::string& text, bool keepLines, size_t* where = nullptr)
{
	for (size_t i = 0; i < text.size();) {
		unsigned code = 0;
		size_t length = Utf8CharLength(text, i, &code);
		unsigned char byte = text[i];
		bool control = length == 0 ? byte >= 0x80 && byte <= 0x9f
			: (code < 0x20 && !(keepLines && (code == '\n' || code == '\t'))) || code == 0x7f
				|| (code >= 0x80 && code <= 0x9f);
		if (control) {
			if (where != nullptr)
				*where = i;
			return true;
		}
		i += length > 0 ? length : 1;
	}
	return false;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	bool keepLines = cursor.Byte() & 1;
	std::string text = cursor.Field();
	std::string shown = Printable(text.c_str(), keepLines);

	Require(shown.size() <= text.size(), "the filter made the text longer", text);
	Require(!HoldsControl(shown, keepLines), "a control character passed", text);
	Require(HoldsControl(text, keepLines) || shown == text, "text without controls was changed",
		text);
	// The listing's forms: written in place, and measured without being made.
	std::string copied(text.size() + 1, '\0');
	char* end = CopyPrintable(&copied[0], text.c_str(), keepLines);
	Require(std::string(&copied[0], end) == shown, "the copy in place differs", text);
	if (!keepLines)
		Require(PrintableSize(text.c_str()) == shown.size(), "the measured size differs", text);
	return 0;
}
