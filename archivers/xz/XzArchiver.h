// Tars compressed with xz, and single xz files.
#ifndef _XZARCHIVER_H
#define _XZARCHIVER_H

#include "CompressedArchiver.h"

class XzArchiver : public CompressedArchiver {
public:
	XzArchiver() : CompressedArchiver(kXzFormat) {}
};

#endif
