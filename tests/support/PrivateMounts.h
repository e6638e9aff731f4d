// Running a piece of a test in a child process that has a mount namespace of its own, so that
// a small tmpfs (a full disk) or a read-only bind (a folder the user cannot write) is seen by
// the add-on in that child alone and vanishes with it. Needs root; where the namespace cannot
// be had, the caller skips with the reason.
#ifndef _PRIVATE_MOUNTS_H
#define _PRIVATE_MOUNTS_H

#include <functional>
#include <string>

struct ChildOutcome {
	bool ran = false;			// false: no private namespace here, see skipReason
	std::string skipReason;
	std::string failure;		// what the body reported; empty when all it checked held
};

// Forks; the child makes its mounts private and runs body, whose result (empty for success,
// else what went wrong) comes back as failure. The body must not use the test framework's
// assertions: it runs in another process.
ChildOutcome InPrivateMounts(const std::function<std::string()>& body);

// For the body: a tmpfs of that size ("2m") on folder; folder bound read-only over itself;
// file bound writable over itself (inside a read-only folder: the file stays writable). Each
// returns an empty text or what failed.
std::string MountTmpfs(const std::string& folder, const char* size);
std::string BindReadOnly(const std::string& folder);
std::string BindWritable(const std::string& file);

#endif
