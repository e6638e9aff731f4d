// What sets the gzip, xz and bzip2 add-ons apart: one row of values each. Everything else about
// them is CompressedArchiver's, shared by all three.
#ifndef _COMPRESSED_FORMATS_H
#define _COMPRESSED_FORMATS_H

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
	const char* suffixes[2];	// cut off by OutputFileName, tried in this order
	const char* shortTarSuffix;	// replaced by ".tar"
	SingleFileListing singleFileListing;
	bool hidesSingleFileColumns;	// a single file shows only the name, size and date columns
};

extern const CompressedFormat kGZipFormat;
extern const CompressedFormat kXzFormat;
extern const CompressedFormat kBZip2Format;

#endif
