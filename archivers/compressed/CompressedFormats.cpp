#include "CompressedFormats.h"

namespace {

// All a compressor writes on its error stream is kept in the error text, and how it ended
// decides.
ToolProfile CompressorProfile(const char* name, const std::vector<ExitMeaning>& exits)
{
	ToolProfile profile = {};
	profile.name = name;
	profile.exits = exits;
	profile.complaints = ERRORS_KEPT;
	profile.killedBySignal = true;
	return profile;
}

// gzip's manual (DIAGNOSTICS): a warning (trailing garbage after the data) ends with 2, the
// data whole.
const ToolProfile kGZipProfile = CompressorProfile("gzip", {
	{0, 0, END_DONE, "success"},
	{1, 1, END_FAILURE, "an error occurred"},
	{2, 2, END_WARNING, "a warning"},
});

// xz's manual (EXIT STATUS).
const ToolProfile kXzProfile = CompressorProfile("xz", {
	{0, 0, END_DONE, "all is good"},
	{1, 1, END_FAILURE, "an error occurred"},
	{2, 2, END_WARNING, "something worth a warning occurred, but no actual errors occurred"},
});

// bzip2's manual (its return values); its warning (trailing garbage) ends with 0.
const ToolProfile kBZip2Profile = CompressorProfile("bzip2", {
	{0, 0, END_DONE, "a normal exit"},
	{1, 1, END_FAILURE, "environmental problems (file not found, invalid flags, I/O errors)"},
	{2, 2, END_DAMAGE, "a corrupt compressed file"},
	{3, 3, END_FAILURE, "an internal consistency error which caused bzip2 to panic"},
});

// zstd's manual names no statuses: 0 is success, any other a failure.
const ToolProfile kZstdProfile = CompressorProfile("zstd", {
	{0, 0, END_DONE, "success"},
});

}	// namespace

const ToolProfile kCompressedTestWarnings = {
	"compressor",
	{},
	COMPLAINTS_ON_ERRORS,
	{{nullptr, "decompression OK, trailing garbage ignored"},
		{nullptr, "trailing garbage after EOF ignored"},
		{nullptr, "Unsupported type of integrity check; not verifying file integrity"}},
	{}, {}, {}, nullptr, false, false,
};

// gzip stores the name of the file it compresses in its header, and "gunzip -N" makes that
// file: the temporary tar's name is a scratch name (beside a new archive that the host makes
// under one), so it stores none ("-n", which leaves out the temporary tar's time too).
const CompressedFormat kGZipFormat = {
	"gzip", "gzip", ".tar.gz",
	{"application/x-gzip", "application/x-gunzip", "application/gzip", "application/gunzip",
		nullptr},
	{".gz", ".Z"}, ".tgz", LISTING_BY_TOOL, false, &kGZipProfile,
	9, 6, "-n"
};

// xz decompresses in one thread, as under the bare "tar -J": into tar's pipe, two threads ("-T2",
// for an archive written in blocks as "xz -T0" writes it) were slower on random data and in
// extractions, and each holds a whole block (24 MiB at -6).
const CompressedFormat kXzFormat = {
	"xz", "xz", ".tar.xz",
	{"application/x-xz", nullptr},
	{".xz", ".xzip"}, ".txz", LISTING_BY_TOOL, false, &kXzProfile,
	9, 6
};

const CompressedFormat kBZip2Format = {
	"bzip2", "bzip2", ".tar.bz2",
	{"application/x-bzip2", "application/bzip2", nullptr},
	{".bz2", ".bz"}, ".tbz", LISTING_FROM_FILE, true, &kBZip2Profile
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
	{".zst", nullptr}, ".tzst", LISTING_BY_TOOL, false, &kZstdProfile,
	19, 3, "-T0", "-q", true, "*** Zstandard CLI (", "--no-asyncio",
	true
};
