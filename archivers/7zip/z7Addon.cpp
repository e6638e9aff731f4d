// The factory of fmt_7zip; the rest of the add-on is its code library.
#include "z7Archiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(z7Archiver)
