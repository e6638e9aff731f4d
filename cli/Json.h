// Writing JSON text. Strings are written as valid JSON whatever bytes they hold: a byte that is
// not part of a UTF-8 character becomes U+FFFD.
#ifndef _JSON_H
#define _JSON_H

#include <stdio.h>

#include <string>
#include <vector>

std::string JsonString(const std::string& text);
// Whether every byte of the text is part of a UTF-8 character, so that JsonString keeps it.
bool IsUtf8(const std::string& text);
// The bytes in base 64 (RFC 4648, with padding): how a name that is not UTF-8 is given whole.
std::string Base64(const std::string& bytes);
// "null" for text that is not a whole number, else the number.
std::string JsonNumberOrNull(const std::string& text);
std::string JsonBool(bool value);

// Builds one object: Add keeps the order of the fields.
class JsonObject {
public:
	JsonObject& Add(const std::string& name, const std::string& jsonValue);
	JsonObject& AddString(const std::string& name, const std::string& text);
	std::string Text(int indent = 0) const;

private:
	std::vector<std::pair<std::string, std::string>> fFields;
};

// JSON text written through a buffer of its own: each piece is copied in place, with no
// allocation, for the many objects of a long listing. What is buffered goes out by Flush and
// at the end.
class JsonStream {
public:
	explicit JsonStream(FILE* out);
	~JsonStream();
	JsonStream(const JsonStream&) = delete;
	JsonStream& operator=(const JsonStream&) = delete;

	JsonStream& Raw(const char* text, size_t length);
	JsonStream& Raw(const std::string& text) { return Raw(text.data(), text.size()); }
	// The text as JsonString gives it; false when a byte of it is not part of a UTF-8
	// character.
	bool String(const char* text, size_t length);
	// What JsonNumberOrNull gives (text may be null: then "null").
	JsonStream& NumberOrNull(const char* text);
	JsonStream& Number(long long value);
	void Flush();

private:
	// Room for size more bytes, flushing first where needed; null when it is more than the
	// buffer holds.
	char* Room(size_t size);

	FILE* fOut;
	std::vector<char> fBuffer;
	size_t fUsed = 0;
};

// Appends text as JsonString gives it; false when a byte of it is not part of a UTF-8
// character (it became U+FFFD).
bool AppendJsonString(std::string& out, const char* text, size_t length);
// Appends what JsonNumberOrNull gives (text may be null: then "null").
void AppendJsonNumberOrNull(std::string& out, const char* text);

// An array of JSON values, one per line.
std::string JsonArray(const std::vector<std::string>& values, int indent = 0);

// The same array written value by value as it is made, so that a long listing is never held
// whole in memory.
class JsonArrayWriter {
public:
	explicit JsonArrayWriter(FILE* out, int indent = 0) : fOut(out), fIndent(indent) {}
	void Add(const std::string& value);
	// Closes the array; what JsonArray gives for the same values has then been written.
	void Finish();

private:
	FILE* fOut;
	int fIndent;
	bool fEmpty = true;
};

#endif
