// Tars compressed with zstd, and single zstd files.
#ifndef _ZSTDARCHIVER_H
#define _ZSTDARCHIVER_H

#include "CompressedArchiver.h"

class ZstdArchiver : public CompressedArchiver {
public:
	ZstdArchiver() : CompressedArchiver(kZstdFormat) {}
};

#endif
