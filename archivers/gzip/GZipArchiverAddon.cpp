// The factory of fmt_gzip.
#include "GZipArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(GZipArchiver)
