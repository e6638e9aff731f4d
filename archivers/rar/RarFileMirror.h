// Adding named files and nothing else. rar reads "*" and "?" in a file name as wildcards
// (also in subfolders, with "-r0") and has no escape for them; so when a name holds one, the
// files are added from a private folder beside them that holds hard links to the named files
// only, under the same relative names.
#ifndef _RAR_FILE_MIRROR_H
#define _RAR_FILE_MIRROR_H

#include <sys/types.h>

#include <string>
#include <vector>

class RarFileMirror {
public:
	// folder: where the relative names are found.
	explicit RarFileMirror(const std::string& folder);
	// Removes the mirror folder (the links only; the files stay where they are).
	~RarFileMirror();

	// Links every name into the mirror; false (and nothing to add from) when a name is not a
	// relative path below the folder or cannot be linked.
	bool Build(const std::vector<std::string>& names);
	const std::string& Folder() const { return fMirror; }
	const std::string& Base() const { return fFolder; }

private:
	bool Link(const std::string& from, const std::string& to);

	std::string fFolder;
	std::string fMirror;
	dev_t fMirrorDevice = 0;
	ino_t fMirrorNode = 0;
};

#endif
