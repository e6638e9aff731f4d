// The line readers every parser reads through: LineReader's pieces put together again are the
// stream; tar's whole-line reader gives each line that is not over-long, whole and in order;
// the shared whole-line reader gives every line, whole or as the start of one over its limit.
// The input: a byte for the read size, one for the whole-line limit, then the stream.
#include "FuzzSupport.h"
#include "TarLines.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	InputCursor cursor(data, size);
	uint8_t pick = cursor.Byte();
	// Small sizes cut most lines; the parsers' own sizes too.
	int readSize = pick == 0 ? (int)LineReader::kReadSize
		: pick == 1 ? (int)LineReader::kListingReadSize : pick;
	uint8_t limit = cursor.Byte();
	// No caller sets a limit below its read size (a line that fits one read is taken as it is)
	// or below the start kept of a longer line.
	size_t maxLength = limit == 0 ? (size_t)WholeLineReader::kDefaultMaxLength
		: std::max<size_t>(readSize, WholeLineReader::kKeptStart) + limit * 4u;
	std::string stream = cursor.Rest();
	// A NUL ends what a piece shows of a line; the comparisons need text without one.
	bool text = stream.find('\0') == std::string::npos;

	InputStream pieces(stream);
	LineReader reader(pieces.Get(), readSize);
	std::string joined;
	bool lastPartial = false;
	while (reader.Next()) {
		Require(reader.Length() <= (size_t)(readSize < 2 ? 2 : readSize) - 1,
			"a piece longer than a read");
		Require(reader.Length() == strlen(reader.Line()), "a piece's length is not its text's");
		Require(reader.Continuation() == lastPartial, "a continuation not after a cut piece");
		lastPartial = reader.Partial();
		joined.append(reader.Line(), reader.Length());
		if (!reader.Partial())
			joined += '\n';
	}
	Require(!lastPartial, "the stream ended in the middle of a line");
	Require(!reader.Cancelled(), "cancelled without a cancel");
	if (text) {
		// A last line without its line end reads as one with it.
		std::string expected = stream;
		if (!expected.empty() && expected.back() != '\n')
			expected += '\n';
		Require(joined == expected, "the pieces are not the stream");
	}

	std::vector<std::string> all;
	for (size_t start = 0; start < stream.size();) {
		size_t end = stream.find('\n', start);
		if (end == std::string::npos)
			end = stream.size();
		all.push_back(stream.substr(start, end - start));
		start = end + 1;
	}
	std::vector<std::string> lines;
	for (const std::string& line : all)
		if (line.size() <= TarLineReader::kMaxLineLength)
			lines.push_back(line);
	InputStream whole(stream);
	TarLineReader tarReader(whole.Get(), readSize);
	size_t index = 0;
	while (tarReader.Next()) {
		if (text) {
			Require(index < lines.size(), "a line that the stream does not hold");
			Require(std::string(tarReader.Line(), tarReader.Length()) == lines[index],
				"a line not read whole", lines[index]);
		}
		index++;
	}
	Require(!text || index == lines.size(), "a line was lost");

	InputStream wholeLines(stream);
	WholeLineReader wholeReader(wholeLines.Get(), readSize, nullptr, maxLength);
	index = 0;
	while (wholeReader.Next()) {
		Require(wholeReader.Length() == strlen(wholeReader.Line()) || !text,
			"a whole line's length is not its text's");
		if (text) {
			Require(index < all.size(), "a whole line that the stream does not hold");
			const std::string& line = all[index];
			bool tooLong = line.size() > maxLength;
			Require(wholeReader.TooLong() == tooLong, "a line's length misjudged", line);
			std::string expected = tooLong ? line.substr(0, WholeLineReader::kKeptStart) : line;
			Require(std::string(wholeReader.Line(), wholeReader.Length()) == expected,
				"a whole line not read as it was", line);
		}
		index++;
	}
	Require(!text || index == all.size(), "a whole line was lost");
	Require(!wholeReader.Cancelled(), "cancelled without a cancel");
	return 0;
}
