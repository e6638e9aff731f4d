// The new file that replaces an archive: private until it is put in place, never put in place
// once the user cancelled, and gone when it is not.
#include "TestSupport.h"

#include "ReplacementFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the permission bits including set-id and sticky, without the file type, or 0 if the path
// cannot be looked up.
mode_t ModeOf(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ReplacementFileTest, ACancelledChangeIsNeverPutInPlace)
{
	TempDir dir;
	WriteFile(dir / "a.tar.gz", "old");
	std::string newFile;
	{
		// The inner block ends the object's life before the checks below, since cleaning up is
		// left to its destructor.
		ReplacementFile file((dir / "a.tar.gz").c_str(), true);
		ASSERT_EQ(B_OK, file.InitCheck());
		newFile = file.Path();
		WriteFile(newFile, "new");
		volatile bool cancel = true;
		EXPECT_FALSE(MayCommit(&cancel));
		EXPECT_EQ(B_NOT_ALLOWED, file.Commit(&cancel));
		EXPECT_EQ("old", ReadFile(dir / "a.tar.gz"));
	}
	EXPECT_FALSE(Exists(newFile)) << "the refused file was left behind";
	EXPECT_EQ(1u, ListTree(dir.Path()).size());
}

TEST(ReplacementFileTest, TheNewFileIsPrivateUntilItReplacesTheOld)
{
	TempDir dir;
	WriteFile(dir / "a.tar.gz", "old");
	// Set explicitly so that the result does not depend on the umask of whoever runs the test.
	ASSERT_EQ(0, chmod((dir / "a.tar.gz").c_str(), 0644));
	ReplacementFile file((dir / "a.tar.gz").c_str(), true);
	ASSERT_EQ(B_OK, file.InitCheck());
	EXPECT_EQ(0600u, ModeOf(file.Path()));
	WriteFile(file.Path(), "new");
	EXPECT_EQ(B_OK, file.Commit(nullptr));
	EXPECT_EQ("new", ReadFile(dir / "a.tar.gz"));
	// The old file's 0644 is carried over, replacing the private 0600.
	EXPECT_EQ(0644u, ModeOf(dir / "a.tar.gz"));
	EXPECT_EQ("", file.Error());
	EXPECT_EQ(1u, ListTree(dir.Path()).size());
}

TEST(ReplacementFileTest, ANewTargetTakesANewFilesPermissions)
{
	TempDir dir;
	// With 022 a new file gets 0666 less 022, which is 0644. The mask belongs to the whole
	// process, so it is put back, but only after the commit.
	mode_t mask = umask(022);
	{
		ReplacementFile file((dir / "new.tar.gz").c_str(), true);
		ASSERT_EQ(B_OK, file.InitCheck());
		WriteFile(file.Path(), "new");
		EXPECT_EQ(B_OK, file.Commit(nullptr));
	}
	umask(mask);
	EXPECT_EQ("new", ReadFile(dir / "new.tar.gz"));
	EXPECT_EQ(0644u, ModeOf(dir / "new.tar.gz"));
}

}	// namespace
