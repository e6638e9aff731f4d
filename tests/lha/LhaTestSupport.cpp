#include "LhaTestSupport.h"

#include <MenuItem.h>

std::string LhaFixture(const std::string& leaf)
{
	return std::string(FIXTURE_DIR) + "/lha/" + leaf;
}

LhaContractTest::LhaContractTest()
	: fStandIn({"lha", "lhasa"})
{
	// lhasa too, as the second reader where jlha lists nothing: no real tool runs here.
	WriteFile(Archive(), "the stand-in reads no archive\n");
	fAddon.reset(new LoadedAddon("fmt_lha"));
	UseArchive(Archive());
}

void LhaContractTest::UseArchive(const std::string& path)
{
	get_ref_for_path(path.c_str(), &(*fAddon)->fArchiveRef);
	(*fAddon)->fArchivePath.SetTo(path.c_str());
}

std::vector<std::string> LhaContractTest::LastArgs() const
{
	std::vector<std::string> args = fStandIn.LastCall().args;
	// Erasing from an empty vector is undefined, so a call without arguments gives an empty list.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

void LhaContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}
