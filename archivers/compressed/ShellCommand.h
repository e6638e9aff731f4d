// Command texts for "/bin/sh -c": the compressor's output redirected into a file. Every path in
// a text is single-quoted, so the shell takes it literally whatever it holds (blanks, quotes, $,
// backquotes, ;, line ends) and runs nothing else.
#ifndef _SHELL_COMMAND_H
#define _SHELL_COMMAND_H

#include <PipeMgr.h>
#include <String.h>

// 'text', with each ' written as '\''.
BString ShellQuote(const char* text);

// compressor -c -d archive
BString DecompressCommand(const char* compressor, const char* archive);
// compressor -c -LEVEL source
BString CompressCommand(const char* compressor, long level, const char* source);

// Runs "/bin/sh" "-c" "COMMAND > 'output'" to its end through the argument list, which it
// flushes before and after. B_OK only when the command exited with status 0.
status_t RunShellInto(PipeMgr& pipe, const BString& command, const char* output);

#endif
