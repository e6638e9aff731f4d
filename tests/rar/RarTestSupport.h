// What the rar suites share: the add-on loaded against stand-ins for rar and unrar, pointed at
// an archive file, and the stand-in's record of each run.
#ifndef _RAR_TEST_SUPPORT_H
#define _RAR_TEST_SUPPORT_H

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef std::vector<std::string> Args;

class RarContractTest : public ::testing::Test {
protected:
	RarContractTest();

	Archiver* Rar() const { return fAddon->Get(); }
	std::string Archive() const { return fDir / "my archive.rar"; }
	void PointAt(const std::string& archive);
	// The run before last, the last run: which tool, with what arguments (program path cut).
	std::string ToolOf(const StandInCall& call) const;
	Args ArgsOf(const StandInCall& call) const;
	Args LastArgs() const { return ArgsOf(fStandIn.LastCall()); }
	std::string LastTool() const { return ToolOf(fStandIn.LastCall()); }
	void Mark(const char* label, bool marked);
	// A listing file from tests/fixtures/rar for the stand-in to print.
	static std::string Fixture(const std::string& name);

	TempDir fDir;
	StandIn fStandIn;
	std::unique_ptr<LoadedAddon> fAddon;
};

// Today's one-line listing of unrar around the given rows (each with its line end), under the
// given "Details:" text.
std::string OneLineListing(const std::string& rows, const std::string& details = "RAR 5");

// A script line for the stand-in: the text with its line ends as \n escapes.
std::string ErrLines(const std::string& text);

#endif
