// Folders the command makes: the destination of an extraction, the cache of its add-on index.
#ifndef _FOLDERS_H
#define _FOLDERS_H

#include <sys/types.h>

#include <string>

// Makes the folder and those above it that are missing; true when it is a folder in the end.
bool MakeFolders(const std::string& path, mode_t mode = 0777);

#endif
