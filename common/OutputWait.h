// Waiting for a tool's next output line with an eye on the cancel flag.
#ifndef _OUTPUT_WAIT_H
#define _OUTPUT_WAIT_H

#include <stdio.h>

// Waits until the stream has a line to read, or until the cancel flag (may be null) is set:
// false then. 7za prints nothing while it compresses or unpacks one large file, and a cancel
// is otherwise seen only at its next line.
bool WaitForOutput(FILE* stream, volatile bool* cancel);

#endif
