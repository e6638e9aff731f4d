// A compressor's "-lv" listing of one file, in the table form and in xz's and zstd's report
// forms. The input: a byte that picks the format (gzip, xz, bzip2, zstd), the archive's leaf
// name up to a NUL, then the output.
#include "CompressedArchiver.h"
#include "FuzzSupport.h"

#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const CompressedFormat* const kFormats[] = {&kGZipFormat, &kXzFormat,
		&kBZip2Format, &kZstdFormat};
	InputCursor cursor(data, size);
	CompressedArchiver archiver(*kFormats[cursor.Byte() % std::size(kFormats)]);
	// A leaf as the host hands it: never empty, no folder in it.
	std::string leaf = cursor.Field();
	for (char& c : leaf)
		if (c == '/')
			c = '_';
	if (leaf.empty() || leaf == "." || leaf == "..")
		leaf = "archive";
	get_ref_for_path(("/nonexistent/" + leaf).c_str(), &archiver.fArchiveRef);

	InputStream input(cursor.Rest());
	// zstd records no decompressed size for a frame it wrote from a pipe: the add-on says so.
	CheckRun(archiver, archiver.ReadOpen(input.Get()), "unknown");
	return 0;
}
