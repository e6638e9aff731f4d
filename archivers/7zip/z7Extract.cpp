// Extraction ("x") and test ("t"). The older 7za printed "Extracting  NAME" and "Testing     NAME"
// lines, with an error text after five blanks; today's prints "- NAME" and "T NAME" with "-bb1",
// tells of damaged members on standard error ("ERROR: CRC Failed : NAME"), or among the
// member lines with "-bse1", and counts them in "Sub items Errors:".
#include "z7Archiver.h"
#include "LinkedFolders.h"
#include "SevenZipLines.h"
#include "z7Menu.h"

#include "ArchiverAddon.h"
#include "Requests.h"
#include "SevenZipExtract.h"
#include "SevenZipReaders.h"

#include <string.h>

#include <string>

status_t z7Archiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;
	std::string archive;
	status_t ready = ToolArchive(archive);
	if (ready != RESULT_DONE)
		return ready;

	BPath destinationPath(destination);
	SevenZipExtraction extraction;
	extraction.tool = f7zaPath;
	extraction.archive = archive.c_str();
	extraction.destination = destinationPath.Path();
	extraction.overwrite = progress != nullptr ? OverwriteSwitch(fSettingsMenu) : "-aoa";
	// 7za writes through a symbolic link that stands in the destination where a member's
	// folder goes: such members are refused, the others extracted.
	BMessage narrowed;
	std::vector<std::string> refused;
	if (!RefuseMembersThroughLinks(destinationPath.Path() != nullptr ? destinationPath.Path()
			: ".", request, narrowed, fEntriesList, refused))
		return ReportRefusedMembers(*this, "7za", refused, RESULT_DONE);
	extraction.request = request;
	if (request == nullptr)
		extraction.excluded = refused;
	status_t result = ExtractWithSevenZip(*this, extraction, progress, cancel);
	result = ReportRefusedMembers(*this, "7za", refused, result);
	return JudgeVolumes(result);
}

status_t z7Archiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	SevenZipExtractionReader reader(progress, nullptr, false);
	return reader.Read(output, cancel);
}

status_t z7Archiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	std::string archive;
	status_t ready = ToolArchive(archive);
	if (ready != RESULT_DONE)
		return ready;
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "t" << "-bd" << "-bb1" << "--" << archive.c_str();
	status_t result = RunSevenZip([&](FILE* out) {
		return ReadTest(out, report, progress, cancel);
	});
	if (result != RESULT_CANCELLED)
		AppendErrorText(report);
	return JudgeVolumes(result);
}

status_t z7Archiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	return ReadSevenZipTest(output, report, progress, cancel);
}
