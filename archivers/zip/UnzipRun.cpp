#include "UnzipRun.h"
#include "ZipArchiver.h"
#include "ZipNames.h"

#include "ArchiverAddon.h"
#include "ToolRun.h"
#include "ToolProfile.h"

#include <stdio.h>
#include <string.h>

#include <string>

// unzip's manual: 0 done, 1 warnings only (the work was done: data in front of the archive,
// backslashes as separators, an empty archive), 2 and up an error.
const ToolProfile kUnzipProfile = {
	"unzip",
	{
		// A listing that warns (a name's Unicode Path field does not match it) ends with 0.
		{0, 0, END_WARNING, "done, with a warning", "warning:  Unicode Path checksum invalid"},
		{0, 0, END_DONE, "done"},
		{1, 1, END_WARNING, "warnings only: the work was done"},
		{2, 2, END_DAMAGE, "the archive's format is damaged"},
		{3, 3, END_DAMAGE, "the archive's format is badly damaged"},
		{4, 4, END_FAILURE, "not enough memory"},
		// Run without a terminal, unzip cannot ask for a password: exit 5 after a complaint
		// that names a password, or alone, is a missing one.
		{5, 5, END_PASSWORD, "no password could be read for an encrypted member, or not enough "
			"memory", "password"},
		{5, 5, END_PASSWORD, "no password could be read for an encrypted member, or not enough "
			"memory", kSilentText},
		{5, 5, END_FAILURE, "no password could be read for an encrypted member, or not enough "
			"memory"},
		{6, 7, END_FAILURE, "not enough memory"},
		{9, 9, END_FAILURE, "the archive was not found"},
		{10, 10, END_FAILURE, "unzip did not take its switches"},
		{11, 11, END_FAILURE, "no matching members were found"},
		{50, 50, END_DISK_FULL, "the disk is full"},
		{51, 51, END_DAMAGE, "the archive ended too early"},
		{80, 80, END_FAILURE, "unzip was interrupted"},
		{81, 81, END_FAILURE, "a member uses a method or an encryption unzip cannot read"},
		{82, 82, END_PASSWORD, "no member could be decrypted (wrong password)"},
		{2, 128, END_FAILURE, "unzip reported an error"},
	},
	// Its complaints come on the error stream; zip's own tools write theirs on standard output.
	COMPLAINTS_ON_ERRORS,
	// Notes on a sound run: the switches it ignored, an archive without members.
	{{nullptr, "caution:  both -n and -o specified; ignoring -o"},
		{nullptr, ":  zipfile is empty"}},
	{},
	{},
	{},
	nullptr,
	// A warning's text was read as the error stream's complaints: the work was done all the
	// same.
	true,
};

bool UnzipTakesJunkAttributes(Archiver& archiver)
{
	// Kept by the add-on object, which runs one operation at a time: no lock.
	ZipArchiver& zip = static_cast<ZipArchiver&>(archiver);
	if (zip.fUnzipTakesJunk >= 0)
		return zip.fUnzipTakesJunk == 1;
	// With the switch, unzip goes on to complain about /dev/null; without it, it prints its
	// usage and exits with 10.
	zip.fPipeMgr.FlushArgs();
	zip.fPipeMgr << zip.fUnzipPath << "-J" << "-l" << "/dev/null";
	bool usage = false;
	ToolRun run;
	run.parser = [&](FILE* output) {
		char line[256];
		while (fgets(line, sizeof(line), output) != nullptr)
			if (strstr(line, "Usage: unzip") != nullptr)
				usage = true;
		return RESULT_DONE;
	};
	run.errorPipe = false;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(archiver, run);
	if (ran.result != RESULT_DONE)
		return true;	// not learned: the switch as the menu asks for it
	bool takes = !usage && ran.exitStatus != 10;
	zip.fUnzipTakesJunk = takes ? 1 : 0;
	return takes;
}
