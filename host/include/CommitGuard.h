// A file put in an archive's place by copying it over the old one in place (where a rename
// would lose what the old file is: another hard link to it) is half old, half new while the
// copy runs. A host that leaves (a signal) must not end its process in the middle of that: it
// waits for every commit in progress, and no commit begins once it has begun to leave.
#ifndef _COMMIT_GUARD_H
#define _COMMIT_GUARD_H

class CommitGuard {
public:
	// Admitted() is false when the host has begun to leave: nothing may be put in place then.
	CommitGuard();
	~CommitGuard();
	CommitGuard(const CommitGuard&) = delete;
	CommitGuard& operator=(const CommitGuard&) = delete;

	bool Admitted() const { return fAdmitted; }

private:
	bool fAdmitted;
};

// For a leaving host, after SetHostLeaving: returns once no commit is in progress; none
// begins after it.
void WaitForCommits();

#endif
