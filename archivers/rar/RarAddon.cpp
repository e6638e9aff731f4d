// The factory of fmt_rar; the rest of the add-on is its code library.
#include "RarArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(RarArchiver)
