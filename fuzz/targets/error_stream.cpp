// The error-stream reader, on a stream and on a text handed over. The input: the tolerated
// text up to a NUL (none when empty), then the stream.
#include "FuzzSupport.h"
#include "ToolRun.h"

#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	std::string toleratedText = cursor.Field();
	const char* tolerated = toleratedText.empty() ? nullptr : toleratedText.c_str();
	std::string text = cursor.Rest();

	Archiver archiver;
	InputStream input(text);
	status_t result = archiver.ReadErrStream(input.Get(), tolerated);
	Require(result == RESULT_DONE || result == RESULT_ERRORS_FOUND, "an unknown result");
	const char* kept = archiver.ErrorText();
	Require((result == RESULT_ERRORS_FOUND) == (kept[0] != '\0'),
		"errors found but no text kept, or text kept without errors");
	Require(strlen(kept) <= 64 * 1024 + 1, "more error text kept than its share");

	// A text holds no NUL; without one, handing it over reads as the stream did.
	if (text.find('\0') == std::string::npos) {
		Archiver handed;
		Require(ReadErrorText(handed, BString(text.c_str()), tolerated) == result,
			"the handed text's result differs from the stream's");
		Require(strcmp(handed.ErrorText(), kept) == 0,
			"the handed text's errors differ from the stream's");
	}
	return 0;
}
