// The factory of fmt_arj; the rest of the add-on is its code library.
#include "ArjArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(ArjArchiver)
