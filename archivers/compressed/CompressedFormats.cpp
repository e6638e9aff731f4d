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

// xz decompresses in one thread, as under the bare "tar -J": into tar's pipe, two threads ("-T2",
// for an archive written in blocks as "xz -T0" writes it) were slower on random data and in
// extractions, and each holds a whole block (24 MiB at -6).
const CompressedFormat kXzFormat = {
	"xz", "xz", ".tar.xz",
	{"application/x-xz", nullptr},
	{".xz", ".xzip"}, ".txz", LISTING_BY_TOOL, false, 2,
	9, 6
};

const CompressedFormat kBZip2Format = {
	"bzip2", "bzip2", ".tar.bz2",
	{"application/x-bzip2", "application/bzip2", nullptr},
	{".bz2", ".bz"}, ".tbz", LISTING_FROM_FILE, true
};

// zstd writes a line on its error stream for every file it tests unless told to be quiet, and a
// banner there before its "-lv" report; it skips a symbolic link (writing nothing, status 0)
// unless forced, and forced it passes data of no known format through as it is. Recompression
// uses every processor. Into a file, zstd 1.5.3 and later start two threads for asynchronous
// reads and writes, which cost a small archive a third of a millisecond; older versions know no
// switch for them ("Incorrect parameter").
const CompressedFormat kZstdFormat = {
	"zstd", "zstd", ".tar.zst",
	{"application/zstd", "application/x-zstd", nullptr},
	{".zst", nullptr}, ".tzst", LISTING_BY_TOOL, false, 0,
	19, 3, "-T0", "-q", true, "*** Zstandard CLI (", "--no-asyncio",
	true
};
