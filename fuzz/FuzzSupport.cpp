/*
 * Gives the fuzz targets their input, a thread that answers progress messages, and their checks. A
 * target's bytes go whole into an InputStream, or first through an InputCursor that cuts them from
 * the front, and the parser reads the resulting FILE. CheckRun then looks at the parser's result
 * and at its listing. Broken properties end in Require, which aborts the whole process, so one
 * found on the answering thread ends the run too.
 */
#include "FuzzSupport.h"

#include <Looper.h>

#include <stdlib.h>
#include <string.h>

volatile bool gNoCancel = false;

namespace {

class ProgressAnswerer : public BLooper {
public:
	ProgressAnswerer() : BLooper("fuzz progress") {}

	void MessageReceived(BMessage* message) override
	{
		Require(message->what == MSG_PROGRESS, "a progress message of another kind");
		float delta = 0;
		Require(message->FindFloat("delta", &delta) == B_OK, "a progress message without delta");
		BMessage reply(MSG_PROGRESS_REPLY);
		message->SendReply(&reply);
	}
};

}	// namespace

BMessenger* ProgressMessenger()
{
	// Kept for the life of the process: a fuzzer runs the target until it leaves.
	static BMessenger* messenger = [] {
		// On the heap because a running BLooper deletes itself when it quits; until Run starts its
		// thread, no message gets an answer.
		ProgressAnswerer* answerer = new ProgressAnswerer;
		answerer->Run();
		return new BMessenger(answerer);
	}();
	return messenger;
}

void Require(bool holds, const char* what, const std::string& detail)
{
	if (holds)
		return;
	fprintf(stderr, "fuzz: property broken: %s", what);
	if (!detail.empty())
		fprintf(stderr, ": \"%s\"", detail.c_str());
	fprintf(stderr, "\n");
	abort();
}

InputStream::InputStream(const uint8_t* data, size_t size)
	: InputStream(std::string(reinterpret_cast<const char*>(data), size))
{
}

// The stream reads straight from fBytes, so the string must stay unchanged while it is open. The
// destructor's body closes the stream before the members are destroyed.
InputStream::InputStream(const std::string& bytes)
	: fBytes(bytes)
{
	// A zero-sized stream from memory is allowed; the buffer pointer still must be valid.
	fStream = fmemopen(&fBytes[0], fBytes.size(), "r");
	Require(fStream != nullptr, "fmemopen failed");
}

InputStream::~InputStream()
{
	if (fStream != nullptr)
		fclose(fStream);
}

uint8_t InputCursor::Byte()
{
	if (fSize == 0)
		return 0;
	fSize--;
	return *fData++;
}

std::string InputCursor::Field()
{
	const void* end = memchr(fData, '\0', fSize);
	size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - fData : fSize;
	std::string field(reinterpret_cast<const char*>(fData), length);
	// The NUL is used up with its field: "ab", NUL, "c" gives "ab" and leaves "c". A lone NUL
	// gives an empty field yet still moves on, so a loop until AtEnd finishes.
	size_t used = end != nullptr ? length + 1 : length;
	fData += used;
	fSize -= used;
	return field;
}

std::string InputCursor::Rest()
{
	std::string rest(reinterpret_cast<const char*>(fData), fSize);
	fData += fSize;
	fSize = 0;
	return rest;
}

bool IsNumber(const char* text)
{
	if (text == nullptr || *text == '\0')
		return false;
	for (; *text != '\0'; text++)
		if (*text < '0' || *text > '9')
			return false;
	return true;
}

void CheckEntries(Archiver& archiver, const char* unknownSize)
{
	BList* entries = archiver.EntriesList();
	for (int32 i = 0; i < entries->CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries->ItemAt(i));
		Require(entry != nullptr, "a listing entry is null");
		Require(entry->fPathStr != nullptr && entry->fPathStr[0] != '\0',
			"an entry has an empty path");
		for (const char* size : {entry->fSizeStr, entry->fPackedStr}) {
			Require(size != nullptr, "an entry has no size text");
			Require(size[0] == '\0' || IsNumber(size)
				|| (unknownSize != nullptr && strcmp(size, unknownSize) == 0),
				"an entry's size is not a number", size);
		}
		Require(entry->fDateStr != nullptr && entry->fMethodStr != nullptr
			&& entry->fCRCStr != nullptr, "an entry lacks a text");
	}
}

void CheckRun(Archiver& archiver, status_t result, const char* unknownSize)
{
	Require(result != RESULT_CANCELLED, "cancelled without a cancel");
	CheckEntries(archiver, unknownSize);
}

int32 CountPaths(const BMessage& message)
{
	type_code type;
	int32 count = 0;
	// A message without any "path" field fails here and counts as 0.
	if (message.GetInfo("path", &type, &count) != B_OK)
		return 0;
	for (int32 i = 0; i < count; i++) {
		const char* path = nullptr;
		Require(message.FindString("path", i, &path) == B_OK && path != nullptr,
			"a path string cannot be read");
	}
	return count;
}

size_t CountLines(const uint8_t* data, size_t size, const char* prefix)
{
	size_t count = 0, prefixLength = prefix != nullptr ? strlen(prefix) : 0;
	for (size_t start = 0; start < size;) {
		const void* end = memchr(data + start, '\n', size - start);
		size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - (data + start)
			: size - start;
		if (prefix == nullptr
			|| (length >= prefixLength && memcmp(data + start, prefix, prefixLength) == 0))
			count++;
		// Steps over the line end too. For "a\nb" start goes 0, 2, 4, one past the size, which
		// ends the loop with 2 lines; "a\n" gives 1.
		start += length + 1;
	}
	return count;
}

size_t Utf8CharLength(const std::string& text, size_t i, unsigned* codePoint)
{
	unsigned char lead = text[i];
	// 0x80 to 0xbf only continue a character, and 0xc0 and 0xc1 could only begin an overlong form,
	// so they get 0.
	size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2
		: lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
	if (length == 0 || i + length > text.size())
		return 0;
	// Four leads narrow the second byte: 0xe0 and 0xf0 to shut out overlong forms, 0xed
	// surrogates, 0xf4 anything past U+10FFFF.
	unsigned char low = 0x80, high = 0xbf;
	if (lead == 0xe0)
		low = 0xa0;
	else if (lead == 0xed)
		high = 0x9f;
	else if (lead == 0xf0)
		low = 0x90;
	else if (lead == 0xf4)
		high = 0x8f;
	unsigned char second = length > 1 ? text[i + 1] : 0x80;
	if (length > 1 && (second < low || second > high))
		return 0;
	for (size_t k = 2; k < length; k++)
		if (((unsigned char)text[i + k] & 0xc0) != 0x80)
			return 0;
	if (codePoint != nullptr) {
		// Indexed by length, to strip the lead's length bits. For C3 A9, 0xc3 & 0x1f is 3, and 3
		// << 6 | 0x29 gives 0xe9.
		static const unsigned char kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
		*codePoint = lead & kLeadBits[length];
		for (size_t k = 1; k < length; k++)
			*codePoint = *codePoint << 6 | (text[i + k] & 0x3f);
	}
	return length;
}
