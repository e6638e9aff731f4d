// One extraction by 7za ("x") into a destination, with progress and the user's password on
// standard input; shared by the add-ons that read through 7za.
#ifndef _SEVEN_ZIP_EXTRACT_H
#define _SEVEN_ZIP_EXTRACT_H

#include <Archiver.h>

#include <string>
#include <vector>

struct SevenZipExtraction {
	const char* tool = nullptr;			// 7za's path
	const char* archive = nullptr;		// the file 7za reads
	const char* destination = nullptr;
	const char* overwrite = "-aoa";		// "-aoa", "-aos", "-aot", "-aou"
	BMessage* request = nullptr;		// the members as listed; null: all
	// Members (as listed) left out of a whole extraction.
	std::vector<std::string> excluded;
};

// Runs the extraction: the files that "-aoa" replaces are kept aside first and put back when it
// does not succeed (7za writes over a file before it knows the member's data or the password
// is sound). Without a messenger 7za runs to its end unread. The argument list is flushed.
status_t ExtractWithSevenZip(Archiver& archiver, const SevenZipExtraction& extraction,
	BMessenger* progress, volatile bool* cancel);

#endif
