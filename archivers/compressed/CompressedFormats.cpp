#include "CompressedFormats.h"

const CompressedFormat kGZipFormat = {
	"gzip", "gzip", ".tar.gz",
	{"application/x-gzip", "application/x-gunzip", "application/gzip", "application/gunzip",
		nullptr},
	{".gz", ".Z"}, ".tgz", LISTING_BY_TOOL, false
};

const CompressedFormat kXzFormat = {
	"xz", "xz", ".tar.xz",
	{"application/x-xz", nullptr},
	{".xz", ".xzip"}, ".txz", LISTING_BY_TOOL, false
};

const CompressedFormat kBZip2Format = {
	"bzip2", "bzip2", ".tar.bz2",
	{"application/x-bzip2", "application/bzip2", nullptr},
	{".bz2", ".bz"}, ".tbz", LISTING_FROM_FILE, true
};
