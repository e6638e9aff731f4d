// The factory of fmt_zstd.
#include "ZstdArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(ZstdArchiver)
