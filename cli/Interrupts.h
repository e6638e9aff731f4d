// Ctrl-C: the first one sets the cancel flag of the running operation, the second (or one
// during an operation that takes no cancel flag) ends every tool and leaves at once.
// SIGTERM and SIGHUP leave at once too.
#ifndef _INTERRUPTS_H
#define _INTERRUPTS_H

#include <functional>
#include <string>

class AddonCatalog;

namespace Interrupts {

// Blocks the signals in the whole process and starts the thread that waits for them. Call
// before any other thread exists, so that every thread inherits the mask.
void Start();

// The flag handed to the add-ons; written by the signal thread, read by the parsers.
volatile bool* CancelFlag();
// Whether a Ctrl-C now asks the running operation to stop (else it leaves at once). True while
// an operation runs: leaving at once ends its tools, then waits a few seconds at most for it
// to return (HoldIfLeaving), so that what it made is removed by its own cleanup.
void SetCancellable(bool cancellable);
// The same for an operation that takes no cancel flag (writing a comment): leaving waits for
// it to return, and a first Ctrl-C leaves at once.
void SetRunning(bool running);
// What to put back before leaving at once (the terminal's echo while a password is typed).
void SetRestore(std::function<void()> restore);
// Whose temporary folder to remove when leaving at once.
void SetCatalog(const AddonCatalog* catalog);
// A file being written for the command (a new archive under its scratch name) to remove when
// leaving at once, after the tools ended; empty for none. With volumes, every file of the
// path's folder whose name begins so goes too (the volumes of a set made under that name).
void SetLeftover(const std::string& path, const std::string& volumes = "");

// Once leaving at once has started, the tools are being ended and their runs fail: a thread
// that would report a failure or finish the command calls this first, and then waits here,
// silent, for the signal thread to end the process with its own status and line. Its arrival
// tells the signal thread that the operation has returned.
void HoldIfLeaving();

}	// namespace Interrupts

#endif
