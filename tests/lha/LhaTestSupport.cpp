#include "LhaTestSupport.h"

#include <MenuItem.h>

#include <stdlib.h>

std::string LhaFixture(const std::string& leaf)
{
	return std::string(FIXTURE_DIR) + "/lha/" + leaf;
}

LhaContractTest::LhaContractTest(const std::vector<std::string>& tools)
	: fStandIn(tools)
{
	// No real tool runs here, and no installed lhasa is found.
	const char* path = getenv("PATH");
	fStandInPath = path != nullptr ? path : "";
	setenv("PATH", fStandIn.BinDir().c_str(), 1);
	WriteFile(Archive(), "the stand-in reads no archive\n");
	fAddon.reset(new LoadedAddon("fmt_lha"));
	UseArchive(Archive());
}

LhaContractTest::~LhaContractTest()
{
	fAddon.reset();
	setenv("PATH", fStandInPath.c_str(), 1);
}

void LhaContractTest::UseArchive(const std::string& path)
{
	get_ref_for_path(path.c_str(), &(*fAddon)->fArchiveRef);
	(*fAddon)->fArchivePath.SetTo(path.c_str());
}

std::vector<std::string> LhaContractTest::LastArgs() const
{
	std::vector<std::string> args = fStandIn.LastCall().args;
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

void LhaContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	// A fatal assertion leaves only this helper, so the calling test runs on after a missing
	// label.
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}
