// The compressor's command lines, as argument lists for a run of their own and as texts for
// "/bin/sh -c" pipelines. Every path in a text is single-quoted, so the shell takes it
// literally whatever it holds (blanks, quotes, $, backquotes, ;, line ends) and runs nothing
// else.
#ifndef _SHELL_COMMAND_H
#define _SHELL_COMMAND_H

#include "ToolRun.h"

#include <Archiver.h>
#include <String.h>

#include <vector>

typedef std::vector<BString> Arguments;

// 'text', with each ' written as '\''.
BString ShellQuote(const char* text);
// The arguments quoted and joined by blanks.
BString ShellText(const Arguments& arguments);

// compressor -c -d [extraSwitch] archive
Arguments DecompressArguments(const char* compressor, const char* archive,
	const char* extraSwitch = nullptr);
// compressor -c -LEVEL [extraSwitch] source
Arguments CompressArguments(const char* compressor, long level, const char* source,
	const char* extraSwitch = nullptr);

// How a run into a file ended: the tool's outcome (its errors read as text, its end left to the
// caller), or why the file could not be opened (the tool then did not start).
struct IntoFileRun {
	ToolOutcome tool;
	BString problem;
};

// A run of the arguments with standard output written into the file at output, made or emptied
// as a shell's "> output" does, through the archiver's argument list, which it flushes before
// and after. It goes on beside other work from Start to Finish.
class StartedIntoFile {
public:
	void Start(Archiver& archiver, const Arguments& arguments, const char* output);
	// How it ended, or why it did not start.
	IntoFileRun Finish(Archiver& archiver);

private:
	IntoFileRun fOutcome;
	StartedTool fTool;
};

// Start and Finish at once.
IntoFileRun RunInto(Archiver& archiver, const Arguments& arguments, const char* output);

#endif
