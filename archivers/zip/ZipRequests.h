// The members a request names, as the patterns zip's tools are given.
#ifndef _ZIP_REQUESTS_H
#define _ZIP_REQUESTS_H

#include <Archiver.h>
#include <Message.h>

#include <vector>

// The request's "path" strings as patterns for a tool (escape gives a tool's pattern for one
// literal name), from index 0 up or from the last down. A name shown in caret form (see
// NameFromCaretForm) stands for the member stored with control characters, or for one whose
// name holds the caret itself, and kNamelessMember for a member with an empty name or one of
// that name: unzip is asked which of the two the archive holds, and each that it holds gets
// its pattern (the shown form where neither is there, for the tool to say).
std::vector<BString> RequestPatterns(Archiver& archiver, const BMessage* request,
	BString (*escape)(const char*), bool lastFirst = false);

#endif
