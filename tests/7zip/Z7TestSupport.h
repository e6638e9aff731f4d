// What the 7-Zip suites share: the add-on loaded against the stand-in 7za, an archive file for
// it to work on, and reading the stand-in's argument lists.
#ifndef _Z7_TEST_SUPPORT_H
#define _Z7_TEST_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef std::vector<std::string> Args;

// Test of the archive the add-on has open, with progress: Test's status; texts (may be null)
// gets the member names the progress messages carried.
status_t TestWithProgress(Archiver* archiver, std::vector<std::string>* texts = nullptr);

class Z7ContractTest : public ::testing::Test {
protected:
	Z7ContractTest();

	// The add-on points at this archive without running a tool.
	void UseArchive(const std::string& path);
	// The arguments of the last run, without the program path.
	Args LastArgs() const;
	std::string LastTool() const;
	std::string Archive() const { return fDir / "my archive.7z"; }
	// The private copy 7za changes in place of the archive: "<dir>/.my archive.7z.7za-XXXXXX/
	// my archive.7z"; the argument in the list is replaced by "{copy}" when it is one.
	Args WithCopyNamed(Args args) const;
	void SetMark(const char* label, bool marked);
	void SetPassword(const char* password) { (*fAddon)->SetPassword(password); }
	Archiver* Z7() const { return fAddon->Get(); }
	std::string Fixture(const std::string& name) const;

	TempDir fDir;
	StandIn fStandIn;
	std::unique_ptr<LoadedAddon> fAddon;
};

#endif
