// What every fuzz target shares: the input as a stream that a parser reads the way it reads a
// tool's output, the input cut into fields, and the checks that must hold after any input.
#ifndef _FUZZ_SUPPORT_H
#define _FUZZ_SUPPORT_H

#include "ArchiverAddon.h"

#include <Archiver.h>
#include <Message.h>
#include <Messenger.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// Ends the run (a crash for the fuzzer, a failure for the replay) when a property does not hold.
void Require(bool holds, const char* what, const std::string& detail = std::string());

// The bytes as a read-only stream from memory, closed when the object goes.
class InputStream {
public:
	InputStream(const uint8_t* data, size_t size);
	explicit InputStream(const std::string& bytes);
	~InputStream();
	InputStream(const InputStream&) = delete;
	InputStream& operator=(const InputStream&) = delete;

	FILE* Get() const { return fStream; }

private:
	std::string fBytes;
	FILE* fStream = nullptr;
};

// Takes an input apart from its front: a byte that picks a variant, then the rest.
class InputCursor {
public:
	InputCursor(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

	// The next byte, 0 once the input is used up.
	uint8_t Byte();
	// The text up to the next NUL (or the end), without the NUL.
	std::string Field();
	std::string Rest();
	bool AtEnd() const { return fSize == 0; }

private:
	const uint8_t* fData;
	size_t fSize;
};

bool IsNumber(const char* text);

// Every entry of the listing has a non-empty path, a size and a packed size that are a whole
// number or empty (or the word unknownSize, when the add-on lists a size it cannot know so),
// and none of its texts is missing.
void CheckEntries(Archiver& archiver, const char* unknownSize = nullptr);

// How many "path" strings the message holds; each must be readable.
int32 CountPaths(const BMessage& message);

// How many lines the input holds (a last one without its line end too), or of those only the
// ones that start with prefix.
size_t CountLines(const uint8_t* data, size_t size, const char* prefix = nullptr);

// The length of the well-formed UTF-8 character at text[i] (RFC 3629: no overlong form, no
// surrogate, nothing past U+10FFFF), its code point in codePoint; 0 where there is none.
size_t Utf8CharLength(const std::string& text, size_t i, unsigned* codePoint = nullptr);

// Never set: the parsers poll it between lines.
extern volatile bool gNoCancel;

// A messenger to a thread that answers every progress message at once, as the host does, and
// checks that each is one. The same for the whole process.
BMessenger* ProgressMessenger();

// After a parser's run: no cancel that nobody asked for, and CheckEntries.
void CheckRun(Archiver& archiver, status_t result, const char* unknownSize = nullptr);

// One run of a parser of a new archiver of class Class over the input as a stream, then
// CheckRun.
template<typename Class, typename Parse>
int FuzzParser(const uint8_t* data, size_t size, Parse parse)
{
	Class archiver;
	InputStream input(data, size);
	CheckRun(archiver, parse(archiver, input.Get()));
	return 0;
}

// The parsers every add-on has, each run as the add-on runs it on a tool's output.
template<typename Class>
int FuzzListing(const uint8_t* data, size_t size)
{
	return FuzzParser<Class>(data, size,
		[](Class& archiver, FILE* output) { return archiver.ReadOpen(output); });
}

template<typename Class>
int FuzzExtract(const uint8_t* data, size_t size)
{
	return FuzzParser<Class>(data, size, [](Class& archiver, FILE* output) {
		return archiver.ReadExtract(output, ProgressMessenger(), &gNoCancel);
	});
}

// reportRequired: the add-on's test always hands back a report.
template<typename Class>
int FuzzTest(const uint8_t* data, size_t size, bool reportRequired = false)
{
	return FuzzParser<Class>(data, size, [=](Class& archiver, FILE* output) {
		char* report = nullptr;
		status_t result = archiver.ReadTest(output, report, ProgressMessenger(), &gNoCancel);
		Require(report != nullptr || !reportRequired, "the test gave no report");
		delete[] report;
		return result;
	});
}

// At most one added path for each line, or for each line that starts with one of the
// prefixes when any are given.
template<typename Class>
int FuzzAdd(const uint8_t* data, size_t size, std::vector<const char*> prefixes = {})
{
	return FuzzParser<Class>(data, size, [&](Class& archiver, FILE* output) {
		BMessage added;
		status_t result = archiver.ReadAdd(output, &added, ProgressMessenger(), &gNoCancel);
		size_t lines = prefixes.empty() ? CountLines(data, size) : 0;
		for (const char* prefix : prefixes)
			lines += CountLines(data, size, prefix);
		Require((size_t)CountPaths(added) <= lines, "more added paths than lines that add");
		return result;
	});
}

template<typename Class>
int FuzzDelete(const uint8_t* data, size_t size)
{
	return FuzzParser<Class>(data, size, [](Class& archiver, FILE* output) {
		char* report = nullptr;
		status_t result = archiver.ReadDelete(output, report, ProgressMessenger(),
			&gNoCancel);
		delete[] report;
		return result;
	});
}

#endif
