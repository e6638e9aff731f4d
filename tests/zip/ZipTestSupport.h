// What the zip suites share: the add-on loaded against the stand-in tools, an archive file for
// it to work on, and reading the stand-in's argument lists.
#ifndef _ZIP_TEST_SUPPORT_H
#define _ZIP_TEST_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

// The stand-in under unzip, zip and zipnote, and the add-on constructed after it.
class ZipContractTest : public ::testing::Test {
protected:
	ZipContractTest();

	// The add-on points at this archive without running a tool.
	void UseArchive(const std::string& path);
	// The arguments of the last run, without the program path.
	std::vector<std::string> LastArgs() const;
	// zip and zipnote change a copy of the archive in a private folder beside it: args with
	// each such copy's path given as CopyOf(the archive's path).
	std::vector<std::string> WithCopiesNamed(std::vector<std::string> args) const;
	static std::string CopyOf(const std::string& archive);
	// The program path of the last run.
	std::string LastTool() const;
	std::string Archive() const { return fDir / "my archive.zip"; }
	void SetMark(const char* label, bool marked);
	Archiver* Zip() const { return fAddon->Get(); }

	TempDir fDir;
	StandIn fStandIn;
	std::unique_ptr<LoadedAddon> fAddon;
};

typedef std::vector<std::string> Args;

// Extracts the whole archive with progress into folder, made anew.
status_t ExtractWhole(Archiver* addon, const std::string& folder);

// The time_t of a local date and time, as zip stores and unzip prints it.

#endif
