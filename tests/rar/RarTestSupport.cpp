#include "RarTestSupport.h"

#include <MenuItem.h>

RarContractTest::RarContractTest()
	: fStandIn({"rar", "unrar"})
{
	WriteFile(Archive(), "Rar!\x1a\x07\x01");
	fAddon.reset(new LoadedAddon("fmt_rar"));
	PointAt(Archive());
}

void RarContractTest::PointAt(const std::string& archive)
{
	get_ref_for_path(archive.c_str(), &Rar()->fArchiveRef);
	Rar()->fArchivePath.SetTo(archive.c_str());
}

std::string RarContractTest::ToolOf(const StandInCall& call) const
{
	return call.args.empty() ? "" : call.args[0];
}

Args RarContractTest::ArgsOf(const StandInCall& call) const
{
	if (call.args.empty())
		return Args();
	return Args(call.args.begin() + 1, call.args.end());
}

void RarContractTest::Mark(const char* label, bool marked)
{
	BMenuItem* item = Rar()->fSettingsMenu->FindItem(label);
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(marked);
}

std::string RarContractTest::Fixture(const std::string& name)
{
	return std::string(FIXTURE_DIR) + "/rar/" + name;
}

std::string ErrLines(const std::string& text)
{
	std::string escaped;
	for (char c : text)
		escaped += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\")
			: std::string(1, c);
	return escaped;
}

std::string OneLineListing(const std::string& rows, const std::string& details)
{
	const std::string kRule = "----------- ---------  -------- ----- ---------- -----  --------  "
		"----\n";
	return "\nArchive: x.rar\nDetails: " + details + "\n\n Attributes      Size    Packed Ratio"
		"    Date    Time   Checksum  Name\n" + kRule + rows + kRule;
}
