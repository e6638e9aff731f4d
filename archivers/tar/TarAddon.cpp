// The factory of fmt_tar; kept apart from tar's code library, which the compressed-tar add-ons
// link as well.
#include "TarArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(TarArchiver)
