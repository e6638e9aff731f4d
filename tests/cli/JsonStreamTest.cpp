// The buffered JSON writer of long listings writes what the plain writers give, byte for byte,
// whatever the bytes and however long the text.
#include "Json.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// What the stream wrote through a FILE of its own.
template <typename Write>
std::string Written(Write write)
{
	FILE* file = tmpfile();
	EXPECT_NE(nullptr, file);
	{
		// The block ends the stream's life before the file is read back, so text it still holds in
		// its buffer must be out by then; nothing here flushes it by hand.
		JsonStream stream(file);
		write(stream);
	}
	std::string text;
	// Reading starts where writing stopped unless the position is reset, and C requires a
	// reposition between writing and reading one FILE.
	rewind(file);
	char buffer[4096];
	size_t read;
	while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
		text.append(buffer, read);
	fclose(file);
	return text;
}

TEST(JsonStream, StringsAndNumbersAreWrittenAsThePlainWritersGiveThem)
{
	const std::vector<std::string> texts = {"", "plain", "quote \" and \\ backslash",
		std::string("nul \0 and \x1f and \x7f", 17), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
		"bad \xff \xc3 \xed\xa0\x80 \xc0\xaf", std::string(70000, 'x'),
		std::string(12000, '"'), std::string(11000, '\x01')};
	for (const std::string& text : texts) {
		// Malformed UTF-8 must still be written as JsonString writes it; only the returned flag
		// tells it apart.
		bool whole = true;
		std::string written = Written([&](JsonStream& stream) {
			whole = stream.String(text.data(), text.size());
		});
		EXPECT_EQ(JsonString(text), written) << text.size();
		EXPECT_EQ(IsUtf8(text), whole) << text.size();
	}
	const char* const numbers[] = {"", "0", "000", "007", "123456789012345678",
		"1234567890123456789", "12a", "-1", " 1"};
	for (const char* number : numbers)
		EXPECT_EQ(JsonNumberOrNull(number), Written([&](JsonStream& stream) {
			stream.NumberOrNull(number);
		})) << number;
	EXPECT_EQ("null", Written([](JsonStream& stream) { stream.NumberOrNull(nullptr); }));
	// The lowest value is spelled as a subtraction because 9223372036854775808 does not fit a long
	// long.
	for (long long value : {0LL, 7LL, -42LL, 9223372036854775807LL, -9223372036854775807LL - 1})
		EXPECT_EQ(std::to_string(value), Written([&](JsonStream& stream) {
			stream.Number(value);
		}));
}

TEST(JsonStream, ManyPiecesComeOutWholeAndInOrder)
{
	std::string expected;
	std::string written = Written([&](JsonStream& stream) {
		// The pieces vary from 8 to 12 bytes and total 228890, so a lost, repeated or reordered
		// one shows in the comparison.
		for (int i = 0; i < 20000; i++) {
			std::string piece = "piece " + std::to_string(i) + ",";
			stream.Raw(piece);
			expected += piece;
		}
	});
	EXPECT_EQ(expected, written);
}

}	// namespace
