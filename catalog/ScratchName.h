// The name a new archive is made under, beside its place, until it is complete.
#ifndef _SCRATCH_NAME_H
#define _SCRATCH_NAME_H

#include <string>

// ".archive-PID-N-LEAF" beside the archive, free now: it ends with the archive's own name, so
// that every tool sees the extension it expects, and a host that starts after this one was
// killed removes it.
std::string ScratchNameFor(const std::string& archive);

#endif
