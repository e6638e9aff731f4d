#include "CompressedFormats.h"

// gzip and xz end with status 2 for a warning (trailing garbage after the data): the data is
// whole. bzip2 warns with status 0 and fails with 2.
// gzip stores the name of the file it compresses in its header, and "gunzip -N" makes that
// file: the temporary tar's name is a scratch name (beside a new archive that the host makes
// under one), so it stores none ("-n", which leaves out the temporary tar's time too).
const CompressedFormat kGZipFormat = {
	"gzip", "gzip", ".tar.gz",
	{"application/x-gzip", "application/x-gunzip", "application/gzip", "application/gunzip",
		nullptr},
	{".gz", ".Z"}, ".tgz", LISTING_BY_TOOL, false, 2,
	9, 6, "-n"
};

// xz decompresses an archive written in blocks (as "xz -T0" writes it) in threads, and one
// written in a single block (plain "xz") in one thread whatever the switch says. Two threads
// decompress faster than the main thread writes the output out; more only take more memory
// (each holds a whole block).
const CompressedFormat kXzFormat = {
	"xz", "xz", ".tar.xz",
	{"application/x-xz", nullptr},
	{".xz", ".xzip"}, ".txz", LISTING_BY_TOOL, false, 2,
	9, 6, nullptr, nullptr, false, nullptr, OPEN_TWICE_AT_ONCE, "-T2"
};

const CompressedFormat kBZip2Format = {
	"bzip2", "bzip2", ".tar.bz2",
	{"application/x-bzip2", "application/bzip2", nullptr},
	{".bz2", ".bz"}, ".tbz", LISTING_FROM_FILE, true
};

// zstd writes a line on its error stream for every file it tests unless told to be quiet, and a
// banner there before its "-lv" report; it skips a symbolic link (writing nothing, status 0)
// unless forced, and forced it passes data of no known format through as it is. Recompression
// uses every processor. It decompresses faster than tee copies (tee moves 8 KiB a call): a tar of
// a few large members lists several times faster from the written file, and one of many small
// members as fast. Into a file, zstd 1.5.3 and later start two threads for asynchronous reads and
// writes, which cost a small archive a third of a millisecond; older versions know no switch for
// them ("Incorrect parameter").
const CompressedFormat kZstdFormat = {
	"zstd", "zstd", ".tar.zst",
	{"application/zstd", "application/x-zstd", nullptr},
	{".zst", nullptr}, ".tzst", LISTING_BY_TOOL, false, 0,
	19, 3, "-T0", "-q", true, "*** Zstandard CLI (", OPEN_IN_TWO_STEPS, nullptr, "--no-asyncio",
	true
};
