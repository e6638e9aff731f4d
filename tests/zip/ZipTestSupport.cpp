#include "ZipTestSupport.h"

#include <MenuItem.h>

ZipContractTest::ZipContractTest()
	: fStandIn({"unzip", "zip", "zipnote"})
{
	WriteFile(Archive(), "PK");
	fAddon.reset(new LoadedAddon("fmt_zip"));
	UseArchive(Archive());
}

void ZipContractTest::UseArchive(const std::string& path)
{
	get_ref_for_path(path.c_str(), &(*fAddon)->fArchiveRef);
	(*fAddon)->fArchivePath.SetTo(path.c_str());
}

std::vector<std::string> ZipContractTest::LastArgs() const
{
	std::vector<std::string> args = fStandIn.LastCall().args;
	// The first argument is the program path; with no arguments there is nothing to drop.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

std::string ZipContractTest::LastTool() const
{
	std::vector<std::string> args = fStandIn.LastCall().args;
	return args.empty() ? "" : args[0];
}

void ZipContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}

