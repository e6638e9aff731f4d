// A compressed tar is read without a decompressed copy: the listing and the extraction take the
// decompressor's output through a pipe,
//
//   decompressor -c -d ARCHIVE | tar -tv -f -
//   decompressor -c -d ARCHIVE | tar -xpv -f - -C FOLDER [NAME...]
//
// so that nothing of the archive's size goes to the temporary folder and tar's lines come as the
// data does. Only a change (add, delete) decompresses the archive into the temporary tar.
//
// dash has no pipefail and no PIPESTATUS, so bash runs the pipeline and reports how each stage
// ended on the last line of the error stream. It runs in POSIX mode, in which it reads no
// BASH_ENV file: such a file could write into the listing.
//
// GNU tar leaves the pipe once it has read the end blocks, so the decompressor may die of
// SIGPIPE with the rest of the stream unread, as it does under the bare "tar -x[zJj]f": tar's
// end then judges the run. Test reads the whole stream.
#ifndef _STREAMED_TAR_H
#define _STREAMED_TAR_H

#include <String.h>

// How each stage ended: its exit status, 128 + N after signal N, -1 when it was not seen
// (the shell was ended before it could say).
struct PipelineEnds {
	int decompressor = -1;
	int tar = -1;
};

// The shell text: the decompression command piped into the tar command (ShellText of each).
BString StreamedTarCommand(const BString& decompress, const BString& tar);

// Cuts the shell's report of the ends off what the pipeline wrote on its error stream, leaving
// the stages' own complaints; all ends -1 when the report is not the last line.
PipelineEnds TakePipelineEnds(BString& complaints);

#endif
