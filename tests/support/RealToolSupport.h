// What the real-tool suites share: an archive made through the add-on or by the tool itself in
// a folder, the names an add-on lists, and the files found below a folder.
#ifndef _REAL_TOOL_SUPPORT_H
#define _REAL_TOOL_SUPPORT_H

#include "ArchiverAddon.h"
#include "TestSupport.h"

#include <Archiver.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The names without their order.
std::set<std::string> NameSet(const std::vector<std::string>& names);

// Every file below root, folders left out: relative path -> content ("-> target" for links).
std::map<std::string, std::string> FilesBelow(const std::string& root);

// Runs a shell command line in folder (a real tool making a fixture); its exit status.
int ShellIn(const std::string& folder, const std::string& command);

// The add-on creates archive from the files named relative to folder; Create's status. added
// receives the added paths, progress the progress messages (either may be null).
status_t CreateArchive(Archiver* archiver, const std::string& archive, const std::string& folder,
	const std::vector<std::string>& files, BMessage* added = nullptr,
	BMessenger* progress = nullptr);
// The same, expecting RESULT_DONE; the archive's path.
std::string CreatedArchive(Archiver* archiver, const std::string& archive,
	const std::string& folder, const std::vector<std::string>& files,
	BMessage* added = nullptr);

// The add-on's entries of archive in listing order, after Open gave the expected status.
std::vector<std::string> ListedNames(Archiver* archiver, const std::string& archive,
	status_t expected = RESULT_DONE);

// This build's archive command on an archive that hides one file: skips where the command is
// not built, and leaves "the secret\n" in fDir/src/secret.txt for the archive.
class SecretCommandTest : public ::testing::Test {
public:
	static const std::string kCommand;

protected:
	void SetUp() override;

	TempDir fDir;
};

#endif
