// Status and message codes, for the add-ons: the contract's own header holds them.
#ifndef _ARCHIVER_CODES_H
#define _ARCHIVER_CODES_H

#include <ArchiverAddon.h>

#endif
