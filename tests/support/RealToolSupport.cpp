/*
 * Helpers for tests that drive an archiver through creating and listing, or run shell commands,
 * and then compare names and file contents. The fixture prepares a source folder with one file,
 * and skips when the command has not been built.
 */
#include "RealToolSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

const std::string SecretCommandTest::kCommand = std::string(BUILD_DIR) + "/bin/archive";

void SecretCommandTest::SetUp()
{
	if (!Exists(kCommand))
		GTEST_SKIP() << "the archive command is not built";
	MakeDirs(fDir / "src");
	WriteFile(fDir / "src/secret.txt", "the secret\n");
}

// Drops order and repeats, so b, a, b compares equal to a, b.
std::set<std::string> NameSet(const std::vector<std::string>& names)
{
	return std::set<std::string>(names.begin(), names.end());
}

std::map<std::string, std::string> FilesBelow(const std::string& root)
{
	std::map<std::string, std::string> files;
	for (const auto& [path, content] : ListTree(root))
		if (content != "<dir>")
			files[path] = content;
	return files;
}

int ShellIn(const std::string& folder, const std::string& command)
{
	// A failed cd stops the command from running in the wrong folder. Only the folder is quoted
	// here; the command reaches the shell as written.
	return Shell("cd " + Quote(folder) + " && " + command);
}

status_t CreateArchive(Archiver* archiver, const std::string& archive, const std::string& folder,
	const std::vector<std::string>& files, BMessage* added, BMessenger* progress)
{
	BPath path(archive.c_str());
	BMessage message = PathsMessage(files);
	BMessage own;
	return archiver->Create(&path, folder.c_str(), &message, added != nullptr ? added : &own,
		progress, nullptr);
}

std::string CreatedArchive(Archiver* archiver, const std::string& archive,
	const std::string& folder, const std::vector<std::string>& files, BMessage* added)
{
	// EXPECT rather than ASSERT, which cannot be used in a function returning a value; the path is
	// returned even after a failure.
	EXPECT_EQ(RESULT_DONE, CreateArchive(archiver, archive, folder, files, added))
		<< archiver->ErrorText();
	return archive;
}

std::vector<std::string> ListedNames(Archiver* archiver, const std::string& archive,
	status_t expected)
{
	// Clears earlier entries first, so the names returned belong to this archive.
	archiver->ClearEntries();
	entry_ref ref = RefFor(archive);
	EXPECT_EQ(expected, archiver->Open(&ref, nullptr)) << archiver->ErrorText();
	std::vector<std::string> names;
	for (const auto& entry : EntryNames(archiver))
		names.push_back(entry.first);
	return names;
}
