// What sets the gzip, xz, bzip2 and zstd add-ons apart: one row of values each. Everything else
// about them is CompressedArchiver's, shared by all of them.
#ifndef _COMPRESSED_FORMATS_H
#define _COMPRESSED_FORMATS_H

#include "ToolProfile.h"

#include <stdint.h>

// How a single compressed file (one that is not a tar) is listed.
enum SingleFileListing {
	LISTING_BY_TOOL,	// the tool's own "-lv" listing
	LISTING_FROM_FILE	// the decompressed file's size alone (bzip2 has no listing switch)
};

struct CompressedFormat {
	const char* toolName;		// looked up on PATH
	const char* typeName;		// archive type, also the settings menu's title
	const char* extension;
	const char* mimeTypes[5];	// preferred first, ended by a null
	const char* suffixes[2];	// cut off by OutputFileName, tried in this order; the second
								// may be null
	const char* shortTarSuffix;	// replaced by ".tar"
	SingleFileListing singleFileListing;
	bool hidesSingleFileColumns;	// a single file shows only the name, size and date columns
	// How the tool's runs end, from its manual: which statuses are a warning (the data whole),
	// which a failure. All it writes on its error stream is kept in the error text.
	const ToolProfile* profile;

	// What a row may leave out from here on: the values of bzip2.
	int32_t levelCount = 9;		// the level menu runs from 1 to this
	int32_t defaultLevel = 6;	// the tool's own default, marked at first
	const char* compressSwitch = nullptr;	// one more switch for the recompression
	const char* quietSwitch = nullptr;		// before "-t": the tool then writes complaints alone
	bool skipsLinks = false;	// the tool skips an archive named through a symbolic link: it
								// is given the file the link names
	const char* listingBanner = nullptr;	// a line "-lv" writes on the error stream that is no
											// complaint
	// For the decompression of a small archive into the temporary file: a switch that saves
	// the tool work that pays off only on large data. A tool that refuses it (an older
	// version) is run again without it, and the archiver passes it no more.
	const char* smallArchiveSwitch = nullptr;
	// The tool's "-lv" may never end on data that does not decompress (zstd 1.5.4 reads a
	// skippable frame whose length wraps to 0 again and again): it runs only after a
	// decompression that succeeded, and a file that did not decompress is listed from what
	// the decompression wrote.
	bool listsOnlyWhatDecompresses = false;
};

// At most this many bytes make a small archive.
const int64_t kSmallArchiveBytes = 1024 * 1024;

// What the tools' tests ("-t") say of data that decompressed whole: something after the stream
// (gzip's exit 2, bzip2's exit 0), or a check xz does not know and so did not verify (exit 2).
// These are warnings, read from the text whatever the status: the test passes and its report
// keeps them.
extern const ToolProfile kCompressedTestWarnings;

extern const CompressedFormat kGZipFormat;
extern const CompressedFormat kXzFormat;
extern const CompressedFormat kBZip2Format;
extern const CompressedFormat kZstdFormat;

#endif
