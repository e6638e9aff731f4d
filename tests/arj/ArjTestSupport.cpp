#include "ArjTestSupport.h"

#include <MenuItem.h>

ArjContractTest::ArjContractTest()
	: fStandIn({"arj"})
{
	WriteFile(Archive(), "`\xea");
	fAddon.reset(new LoadedAddon("fmt_arj"));
	UseArchive(Archive());
}

void ArjContractTest::UseArchive(const std::string& path)
{
	get_ref_for_path(path.c_str(), &(*fAddon)->fArchiveRef);
	(*fAddon)->fArchivePath.SetTo(path.c_str());
}

Args ArjContractTest::ArgsOf(const StandInCall& call) const
{
	Args args = call.args;
	// A call recorded without arguments stays empty, since erase() needs an element.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

void ArjContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	// A failure here ends this helper only; the calling test goes on.
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}

std::string PrintLines(const std::vector<std::string>& lines, int status)
{
	std::string script;
	for (const std::string& line : lines)
		script += "out " + line + "\n";
	return script + "exit " + std::to_string(status) + "\n";
}
