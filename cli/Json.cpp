/*
 * Turns text, numbers and truth values into JSON text, as a std::string or straight into a stdio
 * stream. The escaping exists twice and must give the same bytes both times: AppendJsonString
 * grows a std::string, WriteJsonString fills room measured beforehand. JsonObject and JsonArray
 * take values that are JSON already and add only names, commas and indentation. In JsonStream, Raw
 * and String first ask Room for space, then move fUsed past what they wrote.
 */
#include "Json.h"

#include "Printable.h"

#include <stdio.h>
#include <string.h>

namespace {

// Length of the UTF-8 character at text[i], or 0 when the bytes there are not one.
size_t Utf8Length(const std::string& text, size_t i)
{
	if ((unsigned char)text[i] < 0x80)
		return 1;
	unsigned codePoint;
	return Utf8SequenceAt(reinterpret_cast<const unsigned char*>(text.c_str()) + i, codePoint);
}

std::string Pad(int indent)
{
	return std::string(indent * 2, ' ');
}

}	// namespace

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the quote and the backslash.
struct PlainBytes {
	// Indexed by the unsigned byte. Bytes from 0x7f up are left out, so they reach the branches
	// that escape or check them.
	bool plain[256];
	PlainBytes()
	{
		for (int c = 0; c < 256; c++)
			plain[c] = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
	}
};
const PlainBytes kPlain;

}	// namespace

namespace {

const char kHex[] = "0123456789abcdef";

// Writes the string's text at out, which has room for 6 * length + 2 bytes; returns its end.
char* WriteJsonString(char* out, const char* text, size_t length, bool& whole)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	whole = true;
	*out++ = '"';
	for (size_t i = 0; i < length;) {
		unsigned char c = bytes[i];
		if (kPlain.plain[c]) {
			*out++ = (char)c;
			i++;
			continue;
		}
		unsigned codePoint;
		if (c == '"' || c == '\\') {
			*out++ = '\\';
			*out++ = (char)c;
			i++;
		} else if (c < 0x20 || c == 0x7f) {
			const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
			memcpy(out, escaped, sizeof(escaped));
			out += sizeof(escaped);
			i++;
		} else if (int sequence = Utf8SequenceAt(bytes + i, codePoint)) {
			memcpy(out, text + i, sequence);
			out += sequence;
			i += sequence;
		} else {
			// Only one byte is passed over, so a valid character right after a stray byte is still
			// found.
			memcpy(out, "\\ufffd", 6);
			out += 6;
			whole = false;
			i++;
		}
	}
	*out++ = '"';
	return out;
}

// The decimal digits of value, ending at end: their start.
char* WriteNumber(char* end, long long value)
{
	char* at = end;
	// Negated as unsigned, since the lowest long long has no positive counterpart: it gives
	// 9223372036854775808 here.
	unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value
		: (unsigned long long)value;
	do
		*--at = (char)('0' + magnitude % 10);
	while ((magnitude /= 10) != 0);
	if (value < 0)
		*--at = '-';
	return at;
}

// The length of what JsonNumberOrNull keeps of text, with its start; 0 for "null".
size_t NumberPart(const char* text, const char*& start)
{
	size_t length = 0;
	// A sign, a blank or a point ends it with 0, and so does a nineteenth digit, leading zeros
	// counted.
	for (; text != nullptr && text[length] != '\0'; length++)
		if (text[length] < '0' || text[length] > '9' || length == 18)
			return 0;
	if (length == 0)
		return 0;
	size_t skip = 0;
	// JSON allows no leading zeros: "007" gives "7". The last digit stays, so "000" gives "0".
	while (skip + 1 < length && text[skip] == '0')
		skip++;
	start = text + skip;
	return length - skip;
}

}	// namespace

bool AppendJsonString(std::string& out, const char* text, size_t length)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	bool whole = true;
	out += '"';
	for (size_t i = 0; i < length;) {
		// The run of bytes that stand as they are, appended at once.
		size_t plain = i;
		while (plain < length && kPlain.plain[bytes[plain]])
			plain++;
		if (plain > i) {
			out.append(text + i, plain - i);
			i = plain;
			if (i == length)
				break;
		}
		unsigned char c = bytes[i];
		unsigned codePoint;
		if (c == '"' || c == '\\') {
			const char escaped[] = {'\\', (char)c};
			out.append(escaped, 2);
			i++;
		} else if (c < 0x20 || c == 0x7f) {
			const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
			out.append(escaped, sizeof(escaped));
			i++;
		} else if (int sequence = Utf8SequenceAt(bytes + i, codePoint)) {
			out.append(text + i, sequence);
			i += sequence;
		} else {
			out.append("\\ufffd", 6);
			whole = false;
			i++;
		}
	}
	out += '"';
	return whole;
}

std::string JsonString(const std::string& text)
{
	std::string out;
	out.reserve(text.size() + 2);
	AppendJsonString(out, text.data(), text.size());
	return out;
}

bool IsUtf8(const std::string& text)
{
	for (size_t i = 0; i < text.size();) {
		size_t length = Utf8Length(text, i);
		if (length == 0)
			return false;
		i += length;
	}
	return true;
}

std::string Base64(const std::string& bytes)
{
	static const char kDigits[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < bytes.size(); i += 3) {
		// Three bytes make 24 bits, cut into four digits of six. Bytes missing at the end count as
		// zero: "M" (0x4d) gives the digits 19 and 16, then padding, "TQ==".
		unsigned chunk = (unsigned char)bytes[i] << 16;
		if (i + 1 < bytes.size())
			chunk |= (unsigned char)bytes[i + 1] << 8;
		if (i + 2 < bytes.size())
			chunk |= (unsigned char)bytes[i + 2];
		out += kDigits[chunk >> 18 & 63];
		out += kDigits[chunk >> 12 & 63];
		out += i + 1 < bytes.size() ? kDigits[chunk >> 6 & 63] : '=';
		out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
	}
	return out;
}

void AppendJsonNumberOrNull(std::string& out, const char* text)
{
	const char* start = nullptr;
	size_t length = NumberPart(text, start);
	if (length == 0)
		out += "null";
	else
		out.append(start, length);
}

std::string JsonNumberOrNull(const std::string& text)
{
	// c_str() would end at an embedded NUL and let "12\0x" pass as 12.
	if (text.find('\0') != std::string::npos)
		return "null";
	std::string out;
	AppendJsonNumberOrNull(out, text.c_str());
	return out;
}

std::string JsonBool(bool value)
{
	return value ? "true" : "false";
}

JsonObject& JsonObject::Add(const std::string& name, const std::string& jsonValue)
{
	// The value goes in unchanged, so it must be finished JSON; a name added twice appears twice.
	fFields.emplace_back(name, jsonValue);
	return *this;
}

JsonObject& JsonObject::AddString(const std::string& name, const std::string& text)
{
	return Add(name, JsonString(text));
}

std::string JsonObject::Text(int indent) const
{
	if (fFields.empty())
		return "{}";
	// indent is the depth of the line the object starts on, and the opening brace gets no blanks
	// of its own. With 1, the fields stand after four blanks and the closing brace after two.
	std::string out = "{\n";
	for (size_t i = 0; i < fFields.size(); i++) {
		out += Pad(indent + 1) + JsonString(fFields[i].first) + ": " + fFields[i].second;
		out += i + 1 < fFields.size() ? ",\n" : "\n";
	}
	return out + Pad(indent) + "}";
}

std::string JsonArray(const std::vector<std::string>& values, int indent)
{
	if (values.empty())
		return "[]";
	std::string out = "[\n";
	for (size_t i = 0; i < values.size(); i++) {
		out += Pad(indent + 1) + values[i];
		out += i + 1 < values.size() ? ",\n" : "\n";
	}
	return out + Pad(indent) + "]";
}

void JsonArrayWriter::Add(const std::string& value)
{
	// The line end after a value waits for the next call or for Finish, which know whether a comma
	// belongs before it.
	fputs(fEmpty ? "[\n" : ",\n", fOut);
	for (int i = 0; i <= fIndent; i++)
		fputs("  ", fOut);
	fwrite(value.data(), 1, value.size(), fOut);
	fEmpty = false;
}

void JsonArrayWriter::Finish()
{
	fputs(fEmpty ? "[]" : ("\n" + Pad(fIndent) + "]").c_str(), fOut);
}

JsonStream::JsonStream(FILE* out)
	: fOut(out),
	  fBuffer(1 << 16)
{
}

JsonStream::~JsonStream()
{
	Flush();
}

void JsonStream::Flush()
{
	// This hands the bytes to stdio, which may hold them in its own buffer until the caller's
	// fflush.
	if (fUsed > 0)
		fwrite(fBuffer.data(), 1, fUsed, fOut);
	fUsed = 0;
}

char* JsonStream::Room(size_t size)
{
	// A piece too big for the buffer also flushes here, so Raw can then write it directly and the
	// order holds. fUsed does not move: the caller adds what it wrote.
	if (fUsed + size > fBuffer.size())
		Flush();
	return size <= fBuffer.size() ? fBuffer.data() + fUsed : nullptr;
}

JsonStream& JsonStream::Raw(const char* text, size_t length)
{
	char* at = Room(length);
	if (at == nullptr) {
		fwrite(text, 1, length, fOut);
		return *this;
	}
	memcpy(at, text, length);
	fUsed += length;
	return *this;
}

bool JsonStream::String(const char* text, size_t length)
{
	// Room is asked for the worst case, as WriteJsonString checks no bounds. With a buffer of
	// 65536 the limit is 10922: a text of 10921 bytes needs at most 65528. Longer ones are built
	// as a std::string first.
	char* at = length < fBuffer.size() / 6 ? Room(6 * length + 2) : nullptr;
	if (at == nullptr) {
		std::string out;
		bool whole = AppendJsonString(out, text, length);
		Raw(out);
		return whole;
	}
	bool whole;
	fUsed = WriteJsonString(at, text, length, whole) - fBuffer.data();
	return whole;
}

JsonStream& JsonStream::NumberOrNull(const char* text)
{
	const char* start = nullptr;
	size_t length = NumberPart(text, start);
	return length == 0 ? Raw("null", 4) : Raw(start, length);
}

JsonStream& JsonStream::Number(long long value)
{
	// The longest value, the lowest long long, takes 20 characters: a sign and 19 digits.
	char digits[24];
	char* end = digits + sizeof(digits);
	char* at = WriteNumber(end, value);
	return Raw(at, end - at);
}
