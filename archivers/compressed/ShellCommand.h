// Command texts for "/bin/sh -c": the compressor's output redirected into a file. Every path in
// a text is single-quoted, so the shell takes it literally whatever it holds (blanks, quotes, $,
// backquotes, ;, line ends) and runs nothing else.
#ifndef _SHELL_COMMAND_H
#define _SHELL_COMMAND_H

#include <Archiver.h>
#include <String.h>

// 'text', with each ' written as '\''.
BString ShellQuote(const char* text);

// compressor -c -d [extraSwitch] archive
BString DecompressCommand(const char* compressor, const char* archive,
	const char* extraSwitch = nullptr);
// compressor -c -LEVEL [extraSwitch] source
BString CompressCommand(const char* compressor, long level, const char* source,
	const char* extraSwitch = nullptr);

// How one shell run ended: its exit status (-1 when it did not start or its end is unknown)
// and what it wrote on its error stream.
struct ShellRun {
	int exitStatus = -1;
	BString complaints;
};

// Runs "/bin/sh" "-c" "exec COMMAND > 'output'" to its end through the archiver's argument
// list, which it flushes before and after.
ShellRun RunShellInto(Archiver& archiver, const BString& command, const char* output);

#endif
