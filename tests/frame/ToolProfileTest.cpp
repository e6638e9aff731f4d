// Judge: how a run ended, read from a tool's profile.
#include "ArchiverAddon.h"
#include "ToolProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The profile that the tests below judge by. A row gives the first and last exit status, the kind
// of end, its meaning and, optionally, a text the errors must hold. Rows are tried in order, so
// narrow ones come first: status 5 is a password error if the text has "password" and a failure
// otherwise; status 2 is damage although 2 to 128 would also cover it. The lists after it hold
// tolerated lines by their beginning or ending, password and damage markers, and the words around
// the name of a file that could not be written.
const ToolProfile kProfile = {
	"tool",
	{
		{0, 0, END_DONE, "done"},
		{1, 1, END_WARNING, "a warning"},
		{2, 2, END_DAMAGE, "the archive is damaged"},
		{5, 5, END_PASSWORD, "no password, or no memory", "password"},
		{5, 5, END_FAILURE, "no password, or no memory"},
		{2, 128, END_FAILURE, "an error"},
	},
	COMPLAINTS_ON_ERRORS,
	{{"note: ", nullptr}, {nullptr, "is empty"}},
	{"Wrong password"},
	{"not an archive"},
	{{"Write error in ", " [R]"}},
	nullptr,
	false,
};

ToolOutcome Ended(const char* errors, int exitStatus)
{
	// A run that started and was not cancelled, so that the verdict rests on the errors, the
	// status and the parser's result.
	ToolOutcome run;
	run.started = true;
	run.errors = errors;
	run.exitStatus = exitStatus;
	run.result = RESULT_DONE;
	return run;
}

TEST(JudgeTest, TheProfileDecides)
{
	// The errorText column is all that the archiver holds afterwards. An explanation is added when
	// the tool said nothing: an empty text with status 2 gains a line, "it broke" with status 9
	// does not. A full disk is the exception, where out.bin is cut from between "Write error in "
	// and " [R]" and named in an extra line.
	struct Case {
		const char* what;
		const char* errors;
		int exitStatus;
		status_t textResult;
		status_t expected;
		const char* errorText;
	} cases[] = {
		{"sound", "", 0, RESULT_DONE, RESULT_DONE, ""},
		{"tolerated and blank lines", "note: skipped\n  \nx is empty\n", 0, RESULT_DONE,
			RESULT_DONE, ""},
		{"a complaint on a sound end", "it broke\n", 0, RESULT_DONE, RESULT_ERRORS_FOUND,
			"it broke\n"},
		{"the parser's finding", "", 0, RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND, ""},
		{"a silent failure is explained", "", 2, RESULT_DONE, RESULT_ERRORS_FOUND,
			"tool: exit status 2: the archive is damaged\n"},
		{"a failure the text explains", "it broke", 9, RESULT_DONE, RESULT_ERRORS_FOUND,
			"it broke\n"},
		{"a warning leaves the text's result", "", 1, RESULT_ERRORS_FOUND, RESULT_ERRORS_FOUND,
			""},
		{"a warning alone", "", 1, RESULT_DONE, RESULT_DONE, ""},
		{"a signal", "", 128 + 9, RESULT_DONE, RESULT_ERRORS_FOUND, "tool: ended by signal 9\n"},
		{"an unknown end", "", -1, RESULT_DONE, RESULT_ERRORS_FOUND,
			"tool: how the tool ended is not known\n"},
		{"a password marker", "Wrong password : a.txt\n", 2, RESULT_DONE,
			RESULT_PASSWORD_ERROR, "Wrong password : a.txt\n"},
		{"an entry held by the text", "no password given\n", 5, RESULT_DONE,
			RESULT_PASSWORD_ERROR, "no password given\n"},
		{"the same status otherwise", "out of memory\n", 5, RESULT_DONE, RESULT_ERRORS_FOUND,
			"out of memory\n"},
		{"a damage marker", "a.x: not an archive\n", 2, RESULT_DONE, RESULT_ARCHIVE_ERROR,
			"a.x: not an archive\n"},
		{"a full disk", "Write error in out.bin [R]etry\n", 9, RESULT_DONE, RESULT_ERRORS_FOUND,
			"Write error in out.bin [R]etry\ntool: could not write out.bin (is the disk full?)\n"},
		{"the parser's own status stands", "", 9, RESULT_ARCHIVE_ERROR, RESULT_ARCHIVE_ERROR,
			"tool: exit status 9: an error\n"},
		{"a cancel", "it broke\n", 2, RESULT_CANCELLED, RESULT_CANCELLED, ""},
	};
	for (const Case& c : cases) {
		// A new Archiver for each case, as error text left from one would be compared in the next.
		Archiver archiver;
		EXPECT_EQ(c.expected, Judge(archiver, kProfile, Ended(c.errors, c.exitStatus),
			c.textResult)) << c.what;
		EXPECT_EQ(std::string(c.errorText), archiver.ErrorText()) << c.what;
	}
}

TEST(JudgeTest, WhatTheRunSaysBeforeTheTable)
{
	Archiver archiver;
	ToolOutcome notStarted;
	EXPECT_EQ(-1, Judge(archiver, kProfile, notStarted, notStarted.result));
	// Status -1 alone would be judged an unknown end and explained; the cancel comes first, so the
	// text stays empty.
	ToolOutcome cancelled = Ended("", -1);
	cancelled.cancelled = true;
	EXPECT_EQ(RESULT_CANCELLED, Judge(archiver, kProfile, cancelled, RESULT_DONE))
		<< "a host that is leaving cancels whatever the parser found";
	EXPECT_EQ(-1, Judge(archiver, kProfile, Ended("", 0), -1)) << "a parser's own -1";
	EXPECT_STREQ("", archiver.ErrorText());

	// A status tolerated in one run, and a warning that passes whatever the text said.
	EXPECT_EQ(RESULT_DONE, Judge(archiver, kProfile.Tolerating(9, "nothing matched"),
		Ended("", 9), RESULT_DONE));
	// By default a warning leaves the parser's result standing. With warningPasses set, status 1
	// turns even RESULT_ERRORS_FOUND into RESULT_DONE.
	ToolProfile passing = kProfile;
	passing.warningPasses = true;
	EXPECT_EQ(RESULT_DONE, Judge(archiver, passing, Ended("", 1), RESULT_ERRORS_FOUND));
	// The same line whoever judges: an explanation names the profile's tool.
	EXPECT_EQ("tool: exit status 2: the archive is damaged\n",
		std::string(EndText(kProfile, 2).String()));
	EXPECT_EQ("tool: ended by signal 15\n", std::string(EndText(kProfile, 128 + 15).String()));
}

TEST(JudgeTest, ErrorsKeptCountOnlyAsTheEndSays)
{
	ToolProfile kept = kProfile;
	// The same note under kProfile would make status 0 an error. Here it is only stored, and the
	// status decides; at status 9 it also takes the place of the added explanation.
	kept.complaints = ERRORS_KEPT;
	struct Case {
		int exitStatus;
		status_t expected;
	} cases[] = {{0, RESULT_DONE}, {1, RESULT_DONE}, {9, RESULT_ERRORS_FOUND}};
	for (const Case& c : cases) {
		Archiver archiver;
		EXPECT_EQ(c.expected, Judge(archiver, kept, Ended("a shell's note\n", c.exitStatus),
			RESULT_DONE)) << c.exitStatus;
		EXPECT_STREQ("a shell's note\n", archiver.ErrorText()) << "kept, and it explains";
	}
}

}	// namespace
