// What the arj suites share: the add-on loaded against the stand-in tool, an archive file for
// it to work on, and reading the stand-in's argument lists.
#ifndef _ARJ_TEST_SUPPORT_H
#define _ARJ_TEST_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef std::vector<std::string> Args;

// The stand-in under the name arj, and the add-on constructed after it.
class ArjContractTest : public ::testing::Test {
protected:
	ArjContractTest();

	// The add-on points at this archive without running a tool.
	void UseArchive(const std::string& path);
	// The arguments of a run (the last one by default), without the program path.
	Args ArgsOf(const StandInCall& call) const;
	Args LastArgs() const { return ArgsOf(fStandIn.LastCall()); }
	std::string Archive() const { return fDir / "my archive.arj"; }
	void SetMark(const char* label, bool marked);
	Archiver* Arj() const { return fAddon->Get(); }

	TempDir fDir;
	StandIn fStandIn;
	std::unique_ptr<LoadedAddon> fAddon;
};

// The stand-in script that prints these lines on standard output, then exits with status.
std::string PrintLines(const std::vector<std::string>& lines, int status = 0);

#endif
