// Files a host writes outside its temporary folder while it works (a new archive beside the one
// it will replace, a work copy's private folder) are noted in that folder for as long as they
// exist. A host killed before it could remove one leaves the note behind, and the next host to
// start, which removes the dead one's folder, removes the noted files first: only what is named
// as such scratch files are, of the same user: regular files ".NAME.new-...", and folders
// ".NAME-XXXXXX" as mkdtemp makes them.
#ifndef _SCRATCH_FILES_H
#define _SCRATCH_FILES_H

#include <string>

void NoteScratchFile(const std::string& path);
// Once the file is gone or has become what it was written for (renamed over its target).
void ForgetScratchFile(const std::string& path);

#endif
