// The factory of fmt_xz.
#include "XzArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(XzArchiver)
