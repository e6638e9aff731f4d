// The factory of fmt_tar; kept apart so that the compressed-tar add-ons can compile every other
// source of this folder into themselves.
#include "TarArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(TarArchiver)
