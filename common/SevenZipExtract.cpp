/*
 * Runs one 7za extraction: copies aside the files it may overwrite, builds the argument list, runs
 * the tool and restores the copies on any result but RESULT_DONE. The arguments go through the
 * archiver's own fPipeMgr, so the list is flushed before and after use.
 */
#include "SevenZipExtract.h"

#include "ArchiverAddon.h"
#include "KeptFiles.h"
#include "SevenZipLines.h"
#include "SevenZipReaders.h"
#include "SevenZipRun.h"

#include <string.h>

status_t ExtractWithSevenZip(Archiver& archiver, const SevenZipExtraction& extraction,
	BMessenger* progress, volatile bool* cancel)
{
	// Only "-aoa" writes over the user's files; the other modes keep or rename them.
	KeptFiles kept(archiver.TempDirectoryPath());
	// A failed copy ends the extraction before 7za has touched a file.
	if (strcmp(extraction.overwrite, "-aoa") == 0
		&& !kept.Keep(extraction.destination, archiver.fEntriesList, extraction.request))
		return RESULT_ERRORS_FOUND;

	BString output("-o");
	output << extraction.destination;
	PipeMgr& arguments = archiver.fPipeMgr;
	arguments.FlushArgs();
	arguments << extraction.tool << "x" << output << extraction.overwrite << "-bb1";
	// With progress, complaints come among the member lines, each after its member's.
	if (progress != nullptr)
		arguments << "-bse1";
	for (const std::string& name : extraction.excluded)
		arguments << (BString("-x!") << MemberName(name.c_str()));
	AppendExactNames(arguments, extraction.archive, extraction.request, MemberName);

	status_t result;
	if (progress != nullptr) {
		SevenZipExtractionReader reader(progress, extraction.destination,
			extraction.request == nullptr);
		result = RunSevenZip(archiver, [&](FILE* out) { return reader.Read(out, cancel); },
			false, 1, &reader.Complaints());
	} else
		result = RunSevenZip(archiver, nullptr, true);
	arguments.FlushArgs();
	// This must come before the return, where kept's destructor removes the copies.
	if (result != RESULT_DONE)
		kept.PutBack();
	return result;
}
