// How GNU tar spells names: it prints them with C escapes, and it reads the member operands and
// the -C folder on its command line with C escapes too (but matches them verbatim, no wildcards).
#ifndef _TAR_NAMES_H
#define _TAR_NAMES_H

#include <Message.h>
#include <PipeMgr.h>
#include <String.h>

#include <stddef.h>

// Undoes the escapes tar prints (\\ \n \t \a \b \f \r \v \" and three-digit octal) in place;
// an unknown escape stays as it is. Returns the new length.
size_t TarUnescape(char* text);

// A command-line operand that tar reads back as exactly this name: backslashes doubled.
BString TarOperand(const char* name);

// Appends each "path" string of message as a tar operand, after a "--" when one of them would
// otherwise read as an option (a member named "--to-command=...").
void AppendTarOperands(PipeMgr& arguments, const BMessage* message);

// Whether the "path" strings of message, as tar operands, leave room on a command line.
bool OperandsFit(const BMessage* message);

#endif
