// The frame's WholeLineReader, which the zip listing reads with: lines longer than one read
// come whole, up to the limit; a line beyond it is named by its start and costs no other line.
#include "WholeLines.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

struct Line {
	std::string text;
	bool tooLong;

	bool operator==(const Line& other) const
	{
		return text == other.text && tooLong == other.tooLong;
	}
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
	return out << (line.tooLong ? "[too long] " : "") << line.text.size() << " bytes: "
		<< line.text.substr(0, 20);
}

std::vector<Line> ReadAll(std::string text, int readSize, size_t maxLength,
	volatile bool* cancel = nullptr)
{
	FILE* stream = fmemopen(&text[0], text.size(), "r");
	std::vector<Line> lines;
	WholeLineReader reader(stream, readSize, cancel, maxLength);
	while (reader.Next()) {
		EXPECT_EQ(reader.Length(), std::string(reader.Line()).size());
		lines.push_back({std::string(reader.Line(), reader.Length()), reader.TooLong()});
		if (cancel != nullptr)
			*cancel = true;
	}
	fclose(stream);
	return lines;
}

}	// namespace

TEST(WholeLinesTest, LinesOfEveryLengthComeWhole)
{
	// A read size of 10 takes 9 characters a read.
	const std::string nine(9, 'n'), ten(10, 't'), thirty(30, 'h');
	std::vector<Line> lines = ReadAll("a\n" + nine + "\n" + ten + "\n" + thirty + "\n\nlast", 10,
		1000);
	EXPECT_EQ((std::vector<Line>{{"a", false}, {nine, false}, {ten, false}, {thirty, false},
		{"", false}, {"last", false}}), lines);
}

TEST(WholeLinesTest, ALineBeyondTheLimitIsNamedByItsStartAndSparesTheOthers)
{
	std::string huge = std::string(WholeLineReader::kKeptStart, 's') + std::string(5000, 'x');
	std::vector<Line> lines = ReadAll("before\n" + huge + "\nafter\n", 64, 1000);
	EXPECT_EQ((std::vector<Line>{{"before", false},
		{std::string(WholeLineReader::kKeptStart, 's'), true}, {"after", false}}), lines);
	// Just at the limit is still a line.
	std::string limit(1000, 'l');
	EXPECT_EQ((std::vector<Line>{{limit, false}}), ReadAll(limit + "\n", 64, 1000));
}

TEST(WholeLinesTest, TheCancelFlagStopsBetweenReads)
{
	volatile bool cancel = false;
	std::vector<Line> lines = ReadAll("one\n" + std::string(100, 'l') + "\nthree\n", 10, 1000,
		&cancel);
	EXPECT_EQ((std::vector<Line>{{"one", false}}), lines);
}
