// Tars compressed with gzip, and single gzip files.
#ifndef _GZIPARCHIVER_H
#define _GZIPARCHIVER_H

#include "CompressedArchiver.h"

class GZipArchiver : public CompressedArchiver {
public:
	GZipArchiver() : CompressedArchiver(kGZipFormat) {}
};

#endif
