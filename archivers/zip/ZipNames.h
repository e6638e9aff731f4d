// How member names reach unzip and zip, and how they come back in the tools' progress lines.
#ifndef _ZIP_NAMES_H
#define _ZIP_NAMES_H

#include <String.h>

#include <stddef.h>

// A member name as an unzip pattern that matches that member only: SupressWildcards, and a
// backslash before a leading '-' so that unzip does not take the name for a switch.
BString UnzipMemberPattern(const char* name);

// A member name as a zip pattern for "zip -d": zip, like unzip, reads a backslash as an escape,
// so the backslash is doubled before * ? [ go into sets of their own; a leading '-' gets a
// backslash too.
BString ZipMemberPattern(const char* name);

// The archive as unzip's operand. unzip reads the last component of its archive operand as a
// pattern (it would also work on "ab.zip" when asked for "a*.zip"), with a backslash as an
// escape there; the folders before it are taken as they are. Where the last component holds
// * ? or [, each of these goes into a set of its own and each backslash is doubled.
BString UnzipArchiveOperand(const char* path);

// unzip and zip show a control character in a name as '^' and a letter ("new^Jline.txt" for a
// line end), and match a name only in its stored form. The name with each such pair turned
// back into its control character ("^?" for DEL); the same text where it holds none. The
// listing cannot tell such a name from one that holds "^J" itself.
BString NameFromCaretForm(const char* shown);

// The path a member whose stored name is empty is listed under: no entry has an empty path.
// unzip matches such a member by an empty pattern (and extracts none: it has no file name).
extern const char* const kNamelessMember;

// The name unzip matches for a path the listing gave: the empty name for kNamelessMember,
// else NameFromCaretForm's.
BString StoredNameOf(const char* shown);

// A file path for zip's file list: one starting with '-' is written "./-..." so that zip does
// not read it as a switch (zip stores it without the "./").
BString ZipFileArgument(const char* path);

// The path an unzip extraction line names, its last three characters already cut. unzip
// prints the name left-aligned in 22 columns, and a link as "name -> target"; both paddings
// and the target are removed in place. Returns the new length.
size_t StripExtractionPadding(char* line, size_t length, bool isLink);

// Where a second extraction line starts inside this one, or 0. When unzip finds a member
// damaged it reports that on standard error and leaves its line open, so the next member's
// line follows on the same line.
size_t NextExtractionLine(const char* line);

#endif
