// Tars compressed with bzip2, and single bzip2 files.
#ifndef _BZIPARCHIVER_H
#define _BZIPARCHIVER_H

#include "CompressedArchiver.h"

class BZipArchiver : public CompressedArchiver {
public:
	BZipArchiver() : CompressedArchiver(kBZip2Format) {}
};

#endif
