/*
 * Builds a compressor's argument lists and runs the tool with its standard output going straight
 * into a file. RunInto waits for the end at once, while a caller with other work to do calls Start
 * and Finish itself. The arguments reach the tool one by one, without shell quoting.
 */
#include "ShellCommand.h"

#include "ToolRun.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

BString ShellQuote(const char* text)
{
	BString quoted(text);
	// Nothing can be escaped inside single quotes, so each quote closes the text, adds an escaped
	// one and reopens it: it's becomes 'it'\''s'. This comes before the outer quotes, which must
	// stay as they are.
	quoted.ReplaceAll("'", "'\\''");
	quoted.Prepend("'");
	quoted.Append("'");
	return quoted;
}

BString ShellText(const Arguments& arguments)
{
	BString text;
	for (const BString& argument : arguments) {
		if (!text.IsEmpty())
			text << " ";
		text << ShellQuote(argument.String());
	}
	return text;
}

Arguments DecompressArguments(const char* compressor, const char* archive,
	const char* extraSwitch)
{
	Arguments arguments = {compressor, "-c", "-d"};
	if (extraSwitch != nullptr)
		arguments.push_back(extraSwitch);
	arguments.push_back(archive);
	return arguments;
}

Arguments CompressArguments(const char* compressor, long level, const char* source,
	const char* extraSwitch)
{
	char levelSwitch[32];
	// Level 9 gives "-9".
	snprintf(levelSwitch, sizeof(levelSwitch), "-%ld", level);
	Arguments arguments = {compressor, "-c", levelSwitch};
	if (extraSwitch != nullptr)
		arguments.push_back(extraSwitch);
	arguments.push_back(source);
	return arguments;
}

void StartedIntoFile::Start(Archiver& archiver, const Arguments& arguments, const char* output)
{
	// The launcher gives this descriptor to the tool as its standard output: no shell runs
	// between, one program fewer to start.
	int file = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
	// The reason travels in fOutcome until Finish returns it, and CompressorSucceeded puts it
	// before its own message.
	if (file < 0) {
		fOutcome.problem << "cannot create " << output << ": " << strerror(errno) << "\n";
		return;
	}
	archiver.fPipeMgr.FlushArgs();
	for (const BString& argument : arguments)
		archiver.fPipeMgr << argument;
	archiver.fPipeMgr.SetStandardOutput(file);

	ToolRun run;
	run.errors = ERRORS_AS_TEXT;
	// The exit status and error text go back to the caller: DecompressedToTemp looks there for a
	// refused switch before it takes the run as failed.
	run.callerJudgesEnd = true;
	fTool.Start(archiver, run);
	// The tool has its own copy from here on.
	close(file);
	// Open starts the single-file listing through the same fPipeMgr while this tool may still run,
	// so these arguments must not linger.
	archiver.fPipeMgr.FlushArgs();
}

IntoFileRun StartedIntoFile::Finish(Archiver& archiver)
{
	fOutcome.tool = fTool.Finish(archiver);
	return fOutcome;
}

IntoFileRun RunInto(Archiver& archiver, const Arguments& arguments, const char* output)
{
	StartedIntoFile run;
	run.Start(archiver, arguments, output);
	return run.Finish(archiver);
}
