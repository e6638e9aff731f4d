// Reading 7za's extraction ("x") and test ("t") output, in the older form ("Extracting  NAME",
// "Testing     NAME", an error text after five blanks) and today's ("- NAME" and "T NAME" with
// "-bb1", complaints such as "ERROR: CRC Failed : NAME" on standard error or, with "-bse1",
// among the member lines, and "Sub items Errors:" in the summary).
#ifndef _SEVEN_ZIP_READERS_H
#define _SEVEN_ZIP_READERS_H

#include <Messenger.h>
#include <String.h>

#include <stdio.h>

// One extraction run's reading of 7za's output. A member's progress message goes once its
// member is done (at the next member line or at the end), so that the complaints that follow
// its line go into its "error" field.
class SevenZipExtractionReader {
public:
	// destination: the folder 7za writes to, which its complaints put before a member's name;
	// wholeArchive: no member was named, so that "No files to process" means an empty archive.
	SevenZipExtractionReader(BMessenger* progress, const char* destination, bool wholeArchive);
	~SevenZipExtractionReader();
	SevenZipExtractionReader(const SevenZipExtractionReader&) = delete;
	SevenZipExtractionReader& operator=(const SevenZipExtractionReader&) = delete;

	// RESULT_DONE, RESULT_ERRORS_FOUND, RESULT_ARCHIVE_ERROR or RESULT_CANCELLED.
	status_t Read(FILE* output, volatile bool* cancel);
	// The complaints found among the member lines, as 7za would have written them on
	// standard error.
	const BString& Complaints() const;

private:
	class Reader;
	Reader* fReader;
};

// A test run's reading: progress for each member tested, the whole text as the report (a new
// character array); RESULT_DONE, RESULT_ERRORS_FOUND or RESULT_CANCELLED.
status_t ReadSevenZipTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel);

#endif
