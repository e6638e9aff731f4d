/*
 * Translates names between their raw form and tar's C escapes. TarUnescape decodes tar's output in
 * the caller's buffer, while AppendTarOperands goes the other way, handing TarOperand to
 * AppendPaths for the message's paths. OperandsFit only measures, so it has to be asked before
 * appending.
 */
#include "TarNames.h"

#include "Requests.h"

#include <string.h>

namespace {

int OctalDigit(char c)
{
	return c >= '0' && c <= '7' ? c - '0' : -1;
}

char PlainOfEscape(char c)
{
	switch (c) {
		case '\\': return '\\';
		case 'n': return '\n';
		case 't': return '\t';
		case 'a': return '\a';
		case 'b': return '\b';
		case 'f': return '\f';
		case 'r': return '\r';
		case 'v': return '\v';
		case '"': return '"';
		case '\'': return '\'';
		case '?': return '?';
		default: return 0;
	}
}

bool AnyReadsAsOption(const BMessage* message)
{
	if (message == nullptr)
		return false;
	type_code type;
	int32 count = 0;
	if (message->GetInfo("path", &type, &count) != B_OK)
		return false;
	for (int32 index = 0; index < count; index++) {
		const char* path;
		if (message->FindString("path", index, &path) == B_OK && path[0] == '-')
			return true;
	}
	return false;
}

}	// namespace

size_t TarUnescape(char* text)
{
	char* from = strchr(text, '\\');
	if (from == nullptr)
		return strlen(text);
	// Decoding in place works because an escape never grows: the write position cannot overtake
	// the read position.
	char* to = from;
	while (*from != '\0') {
		if (*from != '\\') {
			*to++ = *from++;
			continue;
		}
		char plain = PlainOfEscape(from[1]);
		// A first digit up to 3 keeps the value within one byte: \303 gives 3 * 64 + 0 * 8 + 3 =
		// 195. A backslash at the very end matches neither case and is copied.
		int high = OctalDigit(from[1]);
		if (plain != 0) {
			*to++ = plain;
			from += 2;
		} else if (high >= 0 && high <= 3 && OctalDigit(from[2]) >= 0
			&& OctalDigit(from[3]) >= 0) {
			*to++ = (char)(high * 64 + OctalDigit(from[2]) * 8 + OctalDigit(from[3]));
			from += 4;
		} else
			*to++ = *from++;
	}
	*to = '\0';
	return to - text;
}

BString TarOperand(const char* name)
{
	BString operand(name);
	operand.ReplaceAll("\\", "\\\\");
	return operand;
}

bool OperandsFit(const BMessage* message)
{
	// Each name counts at its worst, all backslashes, plus its NUL and argv pointer: 10 bytes cost
	// 29 with 8-byte pointers.
	size_t space = 0;
	const char* path;
	for (int32 index = 0; message->FindString("path", index, &path) == B_OK; index++)
		space += 2 * strlen(path) + 1 + sizeof(char*);
	return space + 4096 < PipeMgr::ArgumentSpace();
}

void AppendTarOperands(PipeMgr& arguments, const BMessage* message)
{
	if (AnyReadsAsOption(message))
		arguments << "--";
	AppendPaths(arguments, message, TarOperand);
}
