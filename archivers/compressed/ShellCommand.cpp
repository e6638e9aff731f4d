#include "ShellCommand.h"

#include <stdio.h>

BString ShellQuote(const char* text)
{
	BString quoted(text);
	quoted.ReplaceAll("'", "'\\''");
	quoted.Prepend("'");
	quoted.Append("'");
	return quoted;
}

BString DecompressCommand(const char* compressor, const char* archive)
{
	BString command(ShellQuote(compressor));
	command << " -c -d " << ShellQuote(archive);
	return command;
}

BString CompressCommand(const char* compressor, long level, const char* source)
{
	char levelSwitch[32];
	snprintf(levelSwitch, sizeof(levelSwitch), " -%ld ", level);
	BString command(ShellQuote(compressor));
	command << " -c" << levelSwitch << ShellQuote(source);
	return command;
}

status_t RunShellInto(PipeMgr& pipe, const BString& command, const char* output)
{
	BString text(command);
	text << " > " << ShellQuote(output);
	pipe.FlushArgs();
	pipe << "/bin/sh" << "-c" << text;
	status_t result = pipe.Pipe();
	pipe.FlushArgs();
	return result;
}
