// A compressed tar listed in the same pass that decompresses it:
//
//   decompressor -c -d ARCHIVE | tee -p TEMP.tar | tar -tv -f -
//
// tee writes every byte into the temporary tar and passes it on to tar's listing. "-p" keeps
// tee writing the file when tar stops reading early (GNU tar leaves the pipe once it has read
// the end blocks, and a plain tee would then die of SIGPIPE with the file cut short).
//
// A decompressor that runs in threads is held back by tee, which copies 8 KiB at a time; it
// decompresses twice at once instead, once into the temporary tar and once into the listing:
//
//   decompressor -c -d -T2 ARCHIVE > TEMP.tar & decompressor -c -d -T2 ARCHIVE | tar -tv -f -
//
// The first run alone decides whether the temporary tar is whole, and says why not; the
// second's complaints would only repeat the first's, and its end is tar's to see (it dies of
// SIGPIPE when tar stops reading early).
//
// dash has no pipefail and no PIPESTATUS, so bash runs the pipeline and reports how each stage
// ended on the last line of the error stream. It runs in POSIX mode, in which it reads no
// BASH_ENV file: such a file could write into the listing.
#ifndef _TEE_LISTING_H
#define _TEE_LISTING_H

#include <String.h>

// How each stage ended: its exit status, 128 + N after signal N, -1 when it was not seen
// (the shell was ended before it could say).
struct PipelineEnds {
	int decompressor = -1;	// the one that writes the temporary tar
	int tee = -1;			// 0 where the decompressor writes the temporary tar itself
	int tar = -1;
};

// The shell text around a decompression command (ShellText of DecompressArguments).
BString TeeListingCommand(const BString& decompress, const char* tee, const char* tempTar,
	const char* tar);

// The same around the two decompressions of OPEN_TWICE_AT_ONCE.
BString TwiceAtOnceCommand(const BString& decompress, const char* tempTar, const char* tar);

// Cuts the shell's report of the ends off what the pipeline wrote on its error stream, leaving
// the stages' own complaints; all ends -1 when the report is not the last line.
PipelineEnds TakePipelineEnds(BString& complaints);

#endif
