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

// The add-on loaded against the real arj, with a folder for the archives and files.
class ArjToolTest : public ::testing::Test {
protected:
	ArjToolTest() : fAddon("fmt_arj") {}
	// Add leaves the process in the folder it added from, which goes with fDir.
	~ArjToolTest() override;

	void SetUp() override;
	// A file below fDir, with the folders it lies in.
	void Put(const std::string& relative, const std::string& content);
	// Extract into folder (made first), with progress to the recorder when one is given.
	status_t ExtractInto(const std::string& folder, BMessage* request,
		ProgressRecorder* progress = nullptr);
	// A set of four 60,000-byte files (fDir/vol) in volumes of 50,000 bytes made by arj:
	// set.arj, set.a01 ... set.a04.
	void MakeVolumeSet();

	TempDir fDir;
	LoadedAddon fAddon;
};

// The stand-in script that prints these lines on standard output, then exits with status.
std::string PrintLines(const std::vector<std::string>& lines, int status = 0);

#endif
