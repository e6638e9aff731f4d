#include "Z7TestSupport.h"

#include <MenuItem.h>

Z7ContractTest::Z7ContractTest()
	: fStandIn({"7za"})
{
	WriteFile(Archive(), "7z\xbc\xaf\x27\x1c");
	fAddon.reset(new LoadedAddon("fmt_7zip"));
	UseArchive(Archive());
}

void Z7ContractTest::UseArchive(const std::string& path)
{
	get_ref_for_path(path.c_str(), &(*fAddon)->fArchiveRef);
	(*fAddon)->fArchivePath.SetTo(path.c_str());
}

Args Z7ContractTest::LastArgs() const
{
	Args args = fStandIn.LastCall().args;
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

std::string Z7ContractTest::LastTool() const
{
	Args args = fStandIn.LastCall().args;
	return args.empty() ? "" : args[0];
}

Args Z7ContractTest::WithCopyNamed(Args args) const
{
	std::string folder = fDir / ".my archive.7z.7za-";
	// Six varying characters stand between the two fixed parts. The length is checked before the
	// second compare, which would throw if its start lay beyond the end of a shorter argument.
	for (std::string& arg : args)
		if (arg.compare(0, folder.size(), folder) == 0 && arg.size() == folder.size() + 6
				+ std::string("/my archive.7z").size()
			&& arg.compare(folder.size() + 6, std::string::npos, "/my archive.7z") == 0)
			arg = "{copy}";
	return args;
}

void Z7ContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}

std::string Z7ContractTest::Fixture(const std::string& name) const
{
	return std::string(FIXTURE_DIR) + "/7zip/" + name;
}

status_t TestWithProgress(Archiver* archiver, std::vector<std::string>* texts)
{
	ProgressRecorder progress;
	char* report = nullptr;
	status_t result = archiver->Test(report, progress.Messenger(), nullptr);
	delete[] report;
	if (texts != nullptr)
		*texts = progress.Texts();
	return result;
}
