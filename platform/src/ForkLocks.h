// The process-wide locks that threads hold for short whiles (the working directory and its
// fork, the temporary folder, the MIME sniffer, the lifeline, the running tools' groups, the
// thread registry). A process forked while another thread holds one would find it held for
// ever; the launcher takes them all across every fork, in that order, and gives them up on both
// sides. None of them is held while another is waited for, but for the working directory's.
#ifndef _FORK_LOCKS_H
#define _FORK_LOCKS_H

void LockThreadRegistry();
void UnlockThreadRegistry();
void LockTempFolder();
void UnlockTempFolder();
void LockMimeSniffer();
void UnlockMimeSniffer();

// The calling thread holds the working directory's lock (it forks a tool's supervisor).
bool WorkingDirectoryHeldHere();

#endif
