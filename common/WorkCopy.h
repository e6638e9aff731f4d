// A tool that changes an archive in ways that could hurt the user's file (writing it anew and
// renaming it over the old one, leaving a backup or a half-written archive beside it, locking
// it) works on a copy of it instead, in a private folder beside the archive. The copy takes the
// archive's place through ReplacementFile, which keeps the archive the same file (mode, owner,
// attributes, hard links), only once the run succeeded and neither the user's cancel nor the
// host's leaving says no. The folder goes with whatever the tool left in it.
//
//	WorkCopy work(archive, WorkCopyNames::Fixed("arj", "work.arj"));
//	if (work.InitCheck() != B_OK)
//		return work.Failure(archiver);
//	... run the tool on work.Path() ...
//	return work.CommitFor(archiver, cancel);
#ifndef _WORK_COPY_H
#define _WORK_COPY_H

#include <Archiver.h>

#include <string>

// How the private folder and the copy in it are named.
struct WorkCopyNames {
	// ".TOOL-work-XXXXXX/LEAF": a short leaf of the tool's own, for a tool that adds to an
	// archive name without an extension or names files of its own after the archive.
	static WorkCopyNames Fixed(const char* tool, const char* leaf);
	// ".ARCHIVE.TOOL-XXXXXX/ARCHIVE": the archive's own leaf, so that the tool's messages name
	// the archive the user knows; longLeaf stands in for a leaf too long to extend.
	static WorkCopyNames AfterArchive(const char* tool, const char* longLeaf);

	std::string tool;
	std::string leaf;
	bool afterArchive = false;
};

class WorkCopy {
public:
	// archive: the archive's path; a link is followed, so that it stays a link. A missing
	// archive gives a copy that does not exist yet, for the tool to create. fallbackFolder (may
	// be null) takes the private folder when the archive's folder takes no new one.
	// The copy shares the archive's blocks where the file system clones, and is made by the
	// kernel where it can copy between the two folders.
	WorkCopy(const char* archive, const WorkCopyNames& names,
		const char* fallbackFolder = nullptr);
	// Removes the private folder and all it holds.
	~WorkCopy();

	WorkCopy(const WorkCopy&) = delete;
	WorkCopy& operator=(const WorkCopy&) = delete;

	// B_OK when the copy is ready; else Problem() says why.
	status_t InitCheck() const { return fReady ? B_OK : B_ERROR; }
	const std::string& Problem() const { return fProblem; }
	// Where the tool works.
	const char* Path() const { return fCopy.c_str(); }
	// The private folder, for the tool's own temporary files.
	const std::string& Folder() const { return fFolder; }
	// Whether the copy is there as a plain file: the archive was copied, or the tool made it.
	bool CopyExists() const;
	// For a change that must not make a new archive: false, with Problem() saying so, when
	// there was no archive to copy.
	bool RequireArchive();

	// Puts the copy in the archive's place. B_OK when done; B_NOT_ALLOWED when the user
	// cancelled or the host is leaving (the archive untouched); B_ERROR when there is no copy
	// or it cannot be put in place (Problem() says why).
	status_t Commit(volatile bool* cancel);
	// Commit as an operation's result: RESULT_DONE, RESULT_CANCELLED when refused, else
	// RESULT_ERRORS_FOUND with the problem in the archiver's error text.
	status_t CommitFor(Archiver& archiver, volatile bool* cancel);
	// RESULT_ERRORS_FOUND with the problem, named after the tool, in the archiver's error text.
	status_t Failure(Archiver& archiver) const;
	// The end of a change: the tool's complaints name the archive instead of the copy, and
	// a run that succeeded (runResult RESULT_DONE) is committed as CommitFor does.
	status_t Finish(Archiver& archiver, status_t runResult, volatile bool* cancel);

private:
	bool MakeFolder(const std::string& parent, const std::string& stem);

	std::string fTarget;
	std::string fTool;
	std::string fFallback;
	std::string fFolder;
	std::string fCopy;
	std::string fProblem;
	bool fReady = false;
};

#endif
