// The factory of fmt_zip; the rest of the add-on is its code library.
#include "ZipArchiver.h"

#include "AddonExport.h"

DEFINE_ARCHIVER_FACTORY(ZipArchiver)
