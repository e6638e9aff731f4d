#include "SevenZipOutcome.h"

const ToolProfile kSevenZipProfile = {
	"7za",
	{
		{0, 0, END_DONE, "done"},
		// A warning ("WARNING: ...") keeps its text and lets the run succeed; where it meant
		// that nothing was done, the parser found no success line.
		{1, 1, END_FAILURE, "a warning, with an error", "ERROR"},
		{1, 1, END_WARNING, "a warning"},
		{2, 2, END_FAILURE, "a fatal error"},
		{7, 7, END_FAILURE, "a command-line error"},
		{8, 8, END_FAILURE, "not enough memory"},
		{255, 255, END_FAILURE, "broken off"},
	},
	// 7za is a shell script that starts the real program: the shell's own complaints (a
	// working directory that has gone) are no failure of 7za's, so the exit status decides.
	ERRORS_KEPT,
	{},
	// "Wrong password?" after a 7z member's data error, "Wrong password : NAME" for a zip
	// member; "Break signaled" where the prompt met the end of its input.
	{"Wrong password", "Break signaled"},
	// "ERROR: x.7z : Can not open the file as archive" / "Open ERROR: Cannot open the file as
	// [7z] archive" and "Is not archive": the file is no 7z archive, or one too damaged to read.
	{"open the file as", "Is not archive"},
	{},
	nullptr,
	false,
};
