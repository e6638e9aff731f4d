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
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

std::string ZipContractTest::CopyOf(const std::string& archive)
{
	return "{copy of " + archive + "}";
}

Args ZipContractTest::WithCopiesNamed(Args args) const
{
	// FOLDER/.LEAF.zip-XXXXXX/LEAF, the private folder's name made by mkdtemp.
	for (std::string& arg : args) {
		size_t slash = arg.rfind('/');
		if (slash == std::string::npos || slash < 12)
			continue;
		std::string leaf = arg.substr(slash + 1);
		std::string folder = arg.substr(0, slash);
		size_t parent = folder.rfind('/');
		std::string stem = "/." + leaf + ".zip-";
		// Six characters follow the stem: "/t/.a.zip.zip-Ab12Cd/a.zip" becomes "{copy of
		// /t/a.zip}". Arguments of another shape stay as they are.
		if (parent != std::string::npos && folder.size() == parent + stem.size() + 6
			&& folder.compare(parent, stem.size(), stem) == 0)
			arg = CopyOf(folder.substr(0, parent) + "/" + leaf);
	}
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
	// A fatal assertion leaves this function only; the calling test goes on.
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}


status_t ExtractWhole(Archiver* addon, const std::string& folder)
{
	MakeDirs(folder);
	entry_ref destination = RefFor(folder);
	ProgressRecorder progress;
	return addon->Extract(&destination, nullptr, progress.Messenger(), nullptr);
}
