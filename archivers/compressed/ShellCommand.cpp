#include "ShellCommand.h"

#include "ToolRun.h"

#include <stdio.h>

BString ShellQuote(const char* text)
{
	BString quoted(text);
	quoted.ReplaceAll("'", "'\\''");
	quoted.Prepend("'");
	quoted.Append("'");
	return quoted;
}

BString DecompressCommand(const char* compressor, const char* archive, const char* extraSwitch)
{
	BString command(ShellQuote(compressor));
	command << " -c -d ";
	if (extraSwitch != nullptr)
		command << ShellQuote(extraSwitch) << " ";
	command << ShellQuote(archive);
	return command;
}

BString CompressCommand(const char* compressor, long level, const char* source,
	const char* extraSwitch)
{
	char levelSwitch[32];
	snprintf(levelSwitch, sizeof(levelSwitch), " -%ld ", level);
	BString command(ShellQuote(compressor));
	command << " -c" << levelSwitch;
	if (extraSwitch != nullptr)
		command << ShellQuote(extraSwitch) << " ";
	command << ShellQuote(source);
	return command;
}

ShellRun RunShellInto(Archiver& archiver, const BString& command, const char* output)
{
	// exec: the shell becomes the tool once it has opened the file, one process fewer.
	BString text("exec ");
	text << command << " > " << ShellQuote(output);
	archiver.fPipeMgr.FlushArgs();
	archiver.fPipeMgr << "/bin/sh" << "-c" << text;

	ShellRun outcome;
	ToolRun run;
	run.errors = ERRORS_AS_TEXT;
	run.errorText = &outcome.complaints;
	run.exitStatus = &outcome.exitStatus;
	run.flushAfter = true;
	RunTool(archiver, run);
	return outcome;
}
