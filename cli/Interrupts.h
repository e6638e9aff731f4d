// Ctrl-C: the first one sets the cancel flag of the running operation, the second (or one
// during an operation that takes no cancel flag) ends every tool and leaves at once.
// SIGTERM and SIGHUP leave at once too.
#ifndef _INTERRUPTS_H
#define _INTERRUPTS_H

#include <functional>

class AddonCatalog;

namespace Interrupts {

// Blocks the signals in the whole process and starts the thread that waits for them. Call
// before any other thread exists, so that every thread inherits the mask.
void Start();

// The flag handed to the add-ons; written by the signal thread, read by the parsers.
volatile bool* CancelFlag();
// Whether a Ctrl-C now asks the running operation to stop (else it leaves at once).
void SetCancellable(bool cancellable);
// What to put back before leaving at once (the terminal's echo while a password is typed).
void SetRestore(std::function<void()> restore);
// Whose temporary folder to remove when leaving at once.
void SetCatalog(const AddonCatalog* catalog);

}	// namespace Interrupts

#endif
