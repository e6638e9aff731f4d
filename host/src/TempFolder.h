// The host process's private temporary folder (mode 0700, its own in every process, a forked
// copy's too) and the sweep that removes the folders, and the noted scratch files, of hosts that
// no longer run. Private to the host side.
#ifndef _TEMP_FOLDER_H
#define _TEMP_FOLDER_H

#pragma GCC visibility push(hidden)

// The folder, made at the first call; a path below a plain file when none could be made.
const char* temp_folder();
// Once per process: removes the temporary folders whose owner is gone.
void sweep_dead_temp_folders();

#pragma GCC visibility pop

#endif
