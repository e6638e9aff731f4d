// A new file written apart and put in a target's place only once it is complete, so that a
// failed or interrupted write never leaves the target half written, and the target stays the
// same file to its user: its mode, owner, extended attributes (its file type among them) and
// its other hard links.
//
// The new file lies beside the target, so that a rename puts it in place. Where a rename would
// lose what the target is (another hard link to it, an owner or an attribute the new file cannot
// take), or the target's folder takes no new file (the new file then lies in a fallback folder),
// Commit copies the complete new file over the target in place instead. A failed copy keeps the
// new file and says where it is.
//
//	ReplacementFile file(archive, true, fallback);
//	... write file.Path() completely ...
//	if (file.Commit(cancel) != B_OK)
//		report file.Error()
#ifndef _REPLACEMENT_FILE_H
#define _REPLACEMENT_FILE_H

#include <SupportDefs.h>

#include <functional>
#include <string>

// Whether a finished change may replace a file now: not once the user cancelled it, nor once the
// host has begun to leave. cancel may be null.
bool MayCommit(volatile bool* cancel);

// Makes a new entry at stem followed by count random letters and digits, through make (a
// creation that fails with EEXIST where the name is taken), noted as a scratch file from before
// it exists: a host killed the moment it is made leaves it for the next host to remove. The
// path, or empty with errno saying why.
std::string MakeScratchEntry(const std::string& stem, int count,
	const std::function<bool(const std::string& path)>& make);

class ReplacementFile {
public:
	// With followLink, a symbolic link at target is kept and the file it names is replaced.
	// fallbackFolder (may be null) takes the new file when the target's folder does not.
	ReplacementFile(const char* target, bool followLink, const char* fallbackFolder = nullptr);
	// Removes the new file unless it was committed or kept after a failed copy.
	~ReplacementFile();

	ReplacementFile(const ReplacementFile&) = delete;
	ReplacementFile& operator=(const ReplacementFile&) = delete;

	status_t InitCheck() const { return fPath.empty() ? B_ERROR : B_OK; }
	// The new file: empty, made for this object alone, readable by its owner only until Commit.
	const char* Path() const { return fPath.c_str(); }
	// Puts the new file's content in the target's place. B_OK when done; B_NOT_ALLOWED when
	// MayCommit refused (the target untouched); B_ERROR when it failed (Error() says why).
	status_t Commit(volatile bool* cancel = nullptr);
	// Why the new file could not be made or put in place, naming the files; empty otherwise.
	const std::string& Error() const { return fError; }

private:
	bool Create(const std::string& folder, int mode);
	bool CopyInPlace();
	// Notes why, and with keep, that the complete new file stays where it is.
	void Fail(const char* what, const std::string& path, int error, bool keep);

	std::string fTarget;
	std::string fPath;
	std::string fError;
	bool fBesideTarget = false;
	bool fKeep = false;
};

#endif
