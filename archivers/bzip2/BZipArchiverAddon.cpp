// The factory of fmt_bzip2.
#include "BZipArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(BZipArchiver)
