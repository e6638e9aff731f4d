// The factory of fmt_lha; the rest of the add-on is its code library.
#include "LhaArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(LhaArchiver)
