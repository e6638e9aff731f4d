// What the installed unzip says beyond its text: how it ended, and which switches it knows.
#ifndef _UNZIP_RUN_H
#define _UNZIP_RUN_H

#include <Archiver.h>

#include <vector>

// The result of an unzip run from what its text said and how it ended (ToolRun's exitStatus).
// unzip's manual: 0 done, 1 warnings only (the work was done: data in front of the archive,
// backslashes as separators, an empty archive), 2 and up an error. An error that the text did
// not explain gets a line of its own in ErrorText, so that the user learns why.
status_t JudgeUnzipEnd(Archiver& archiver, status_t textResult, int exitStatus);

// Whether this unzip takes "-J" (keep no file attributes): only some builds have it, and one
// without prints its usage and does nothing. Asked of the tool once per process and path.
bool UnzipTakesJunkAttributes(Archiver& archiver);

// The request's "path" strings as patterns for a tool (escape gives a tool's pattern for one
// literal name), from index 0 up or from the last down. A name shown in caret form (see
// NameFromCaretForm) stands for the member stored with control characters, or for one whose
// name holds the caret itself: unzip is asked which of the two the archive holds, and each
// that it holds gets its pattern (the shown form where neither is there, for the tool to say).
std::vector<BString> RequestPatterns(Archiver& archiver, const BMessage* request,
	BString (*escape)(const char*), bool lastFirst = false);

#endif
