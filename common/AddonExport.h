// The one symbol an add-on exports: the factory the host looks up by name.
#ifndef _ADDON_EXPORT_H
#define _ADDON_EXPORT_H

#include <ArchiverAddon.h>

#define ARCHIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Defines load_archiver for an add-on class built with its default constructor.
#define DEFINE_ARCHIVER_FACTORY(ArchiverClass) \
	ARCHIVER_EXPORT Archiver* load_archiver() { return new ArchiverClass(); }

#endif
