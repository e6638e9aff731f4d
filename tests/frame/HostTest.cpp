// Host services: dates, error streams, path functions, tool search, scratch folder.
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Calls the host's services directly and compares their results with fixed values; no tool is run.
// Text for the error stream reaches ReadErrStream through a small helper that wraps a string as a
// FILE. Error text belongs to one Archiver, so the table of error streams takes a new one for each
// row, whereas the temporary folder is shared by the Archivers of the process.
TEST(MakeTimeTest, YearFormsGiveTheSameMoment)
{
	Archiver host;
	struct tm expected;
	time_t expectedTime;
	host.MakeTime(&expected, &expectedTime, "21", "12", "2026", "13", "45", "07");

	// "126" is 1900 + 126 = 2026. In the last two rows 2026 stands where the month or day belongs,
	// and the year argument holds the day: taken as given, 21 would mean 2021.
	struct Case {
		const char* day;
		const char* month;
		const char* year;
	} cases[] = {
		{"21", "12", "26"},		// two-digit year
		{"21", "12", "126"},	// LHA: years since 1900
		{"21", "Dec", "2026"},	// month by name
		{"12", "2026", "21"},	// printed 2026-12-21, read as month-day-year
		{"2026", "12", "21"},	// printed 2026-12-21, read as day-month-year
	};
	for (const Case& c : cases) {
		struct tm brokenDown;
		time_t value;
		host.MakeTime(&brokenDown, &value, c.day, c.month, c.year, "13", "45", "07");
		EXPECT_EQ(expectedTime, value) << c.day << "-" << c.month << "-" << c.year;
		EXPECT_EQ(126, brokenDown.tm_year);
		EXPECT_EQ(11, brokenDown.tm_mon);
		EXPECT_EQ(21, brokenDown.tm_mday);
	}
	EXPECT_EQ(13, expected.tm_hour);
	EXPECT_EQ(45, expected.tm_min);
	EXPECT_EQ(7, expected.tm_sec);

	struct tm old;
	time_t oldTime;
	host.MakeTime(&old, &oldTime, "01", "05", "98", "00", "00", "00");
	EXPECT_EQ(98, old.tm_year) << "two-digit years from 70 up are 19xx";
}

TEST(MakeTimeTest, FormatDateFitsItsBuffer)
{
	Archiver host;
	struct tm brokenDown;
	time_t value;
	host.MakeTime(&brokenDown, &value, "01", "05", "2009", "12", "34", "00");
	char text[60];
	host.FormatDate(text, sizeof(text), &brokenDown);
	EXPECT_STREQ("2009-05-01 12:34", text);
	// The date needs 16 characters and a terminator, so 4 bytes cannot hold it. The old "xyz"
	// shows that the buffer is emptied, not left as it was.
	char tiny[4] = "xyz";
	host.FormatDate(tiny, sizeof(tiny), &brokenDown);
	EXPECT_STREQ("", tiny);
}

status_t ReadErrText(Archiver& host, const std::string& text, const char* tolerated)
{
	FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
	// fmemopen may refuse a size of zero, so empty text is read from /dev/null, which ends at
	// once.
	if (text.empty())
		stream = fopen("/dev/null", "r");
	status_t result = host.ReadErrStream(stream, tolerated);
	fclose(stream);
	return result;
}

TEST(ReadErrStreamTest, ToleratedAndBlankLinesDoNotCount)
{
	// The tolerated text may be just a part of a line and excuses that line alone: "other trouble"
	// after it still counts. So does a line without an end, or one of 200000 characters.
	struct Case {
		std::string text;
		const char* tolerated;
		status_t result;
	} cases[] = {
		{"", nullptr, RESULT_DONE},
		{"\n\n  \n", nullptr, RESULT_DONE},
		{"tar: a: Cannot open\n", nullptr, RESULT_ERRORS_FOUND},
		{"zip warning: couldn't write complete file type\n",
			"zip warning: couldn't write complete file type", RESULT_DONE},
		{"unzip:  x.zip:  zipfile is empty\nother trouble\n", ":  zipfile is empty",
			RESULT_ERRORS_FOUND},
		{"no line end at all", nullptr, RESULT_ERRORS_FOUND},
		{std::string(200000, 'e') + "\n", nullptr, RESULT_ERRORS_FOUND},
	};
	for (const Case& c : cases) {
		Archiver host;
		EXPECT_EQ(c.result, ReadErrText(host, c.text, c.tolerated)) << c.text.substr(0, 60);
	}
	Archiver host;
	ReadErrText(host, "fine: tolerated\nreal error\n", "tolerated");
	EXPECT_STREQ("real error\n", host.ErrorText());
}

TEST(PathFunctionsTest, LeafCountAndEscapes)
{
	// A trailing slash stays with the leaf: "dir/sub/" gives "sub/", not an empty string.
	struct Case {
		const char* path;
		const char* leaf;
	} leaves[] = {
		{"dir/sub/file.txt", "file.txt"}, {"dir/sub/", "sub/"}, {"file", "file"},
		{"/", "/"}, {"", ""}, {"a b/c d", "c d"},
	};
	for (const Case& c : leaves) {
		EXPECT_STREQ(c.leaf, LeafFromPath(c.path)) << c.path;
		EXPECT_STREQ(c.leaf, FinalPathComponent(c.path)) << c.path;
	}
	char dashes[] = "--x-";
	EXPECT_EQ(2, CountCharsInFront(dashes, '-'));
	// As plain text the result is a\*b\?\[c\]\\d e, with the backslash escaped too. The set form
	// leaves "]" alone, as it is literal outside a set.
	EXPECT_STREQ("a\\*b\\?\\[c\\]\\\\d e", SupressWildcards("a*b?[c]\\d e").String());
	EXPECT_STREQ("a[*]b[?][[]c]", SupressWildcardSet("a*b?[c]").String());
}

TEST(IsBinaryFoundTest, SearchesPathForExecutableFiles)
{
	StandIn standIn({"some-tool"});
	TempDir dir;
	WriteFile(dir / "not-executable", "#!/bin/sh\n");
	Archiver host;
	char path[1024];
	ASSERT_TRUE(host.IsBinaryFound(path, "some-tool"));
	EXPECT_EQ(standIn.ToolPath("some-tool"), path);
	EXPECT_FALSE(host.IsBinaryFound(path, "no-such-tool-anywhere"));
	// A failed search clears the path, so the tool found before cannot be taken for this one.
	EXPECT_STREQ("", path);
	EXPECT_FALSE(host.IsBinaryFound(path, (dir / "not-executable").c_str()));
	EXPECT_FALSE(host.IsBinaryFound(path, ""));
}

TEST(TempDirectoryTest, PrivateFolderWithoutTrailingSlash)
{
	Archiver host;
	std::string folder = host.TempDirectoryPath();
	struct stat info;
	// lstat does not follow links, so a link to a folder would fail the next check.
	ASSERT_EQ(0, lstat(folder.c_str(), &info));
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(0700u, info.st_mode & 0777);
	EXPECT_NE('/', folder.back());
	EXPECT_EQ(folder, Archiver().TempDirectoryPath()) << "one folder for the process";
}

}	// namespace
