// Reading 7za's output lines (prefixes, member paths), and naming members and files for it.
#ifndef _SEVEN_ZIP_LINES_H
#define _SEVEN_ZIP_LINES_H

#include "LineText.h"

#include <PipeMgr.h>
#include <String.h>

#include <Message.h>

#include <stdio.h>

// Whether a member path as 7za prints it names a folder (it ends in "/").
bool IsFolderPath(const char* path);

// The name 7za knows a member by: as listed, without the "/" the listing gives folders.
BString MemberName(const char* listed);

// The end of an argument list that names members or files exactly: "-spd" (no wildcards),
// "--" (nothing after it is a switch), the archive, then each "path" string of the message,
// passed through the conversion when one is given.
void AppendExactNames(PipeMgr& arguments, const char* archive, const BMessage* paths,
	BString (*convert)(const char*) = nullptr);

#endif
