// What the lha suites share: the add-on loaded against the stand-in lha, an archive for it to
// work on, and the real tools' archives.
#ifndef _LHA_TEST_SUPPORT_H
#define _LHA_TEST_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef std::vector<std::string> Args;

// A small real archive of other systems' members, made by make-fixtures.py.
std::string LhaFixture(const std::string& leaf);

// The stand-in under the name lha (and, given "lhasa", under that name too), alone on PATH,
// and the add-on constructed after it: with lha alone, jlha or lhasa reads and writes as its
// script says; with lhasa beside it, lhasa reads and lha writes.
class LhaContractTest : public ::testing::Test {
protected:
	explicit LhaContractTest(const std::vector<std::string>& tools = {"lha"});
	~LhaContractTest();

	// The add-on points at this archive without running a tool.
	void UseArchive(const std::string& path);
	// The arguments of the last run, without the program path.
	std::vector<std::string> LastArgs() const;
	std::string Archive() const { return fDir / "my archive.lzh"; }
	void SetMark(const char* label, bool marked);
	Archiver* Lha() const { return fAddon->Get(); }

	TempDir fDir;
	StandIn fStandIn;
	std::string fStandInPath;
	std::unique_ptr<LoadedAddon> fAddon;
};

#endif
