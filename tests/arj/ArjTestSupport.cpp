#include "ArjTestSupport.h"

#include "ArchiverAddon.h"
#include "RealToolSupport.h"

#include <MenuItem.h>

#include <unistd.h>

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
	// Erasing from an empty vector is undefined, so a call without arguments stays empty.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

void ArjContractTest::SetMark(const char* label, bool marked)
{
	BMenuItem* item = (*fAddon)->fSettingsMenu->FindItem(label);
	// A failure returns from this helper only; the calling test runs on.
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

ArjToolTest::~ArjToolTest()
{
	// This body runs before the members are destroyed, so the process has left fDir when it goes.
	chdir("/");
}

void ArjToolTest::SetUp()
{
	ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
	ASSERT_EQ(RESULT_DONE, fAddon->fError) << "arj is installed";
}

void ArjToolTest::Put(const std::string& relative, const std::string& content)
{
	std::string path = fDir / relative;
	MakeDirs(path.substr(0, path.rfind('/')));
	WriteFile(path, content);
}

status_t ArjToolTest::ExtractInto(const std::string& folder, BMessage* request,
	ProgressRecorder* progress)
{
	MakeDirs(folder);
	entry_ref out = RefFor(folder);
	return fAddon->Extract(&out, request, progress ? progress->Messenger() : nullptr, nullptr);
}

void ArjToolTest::MakeVolumeSet()
{
	std::string random;
	for (int i = 0; i < 240000; i++)
		random += (char)((i * 2654435761u) >> 13);
	for (int i = 0; i < 4; i++)
		Put("vol/f" + std::to_string(i), random.substr(i * 60000, 60000));
	ASSERT_EQ(0, ShellIn(fDir / "vol", "arj a -i -y -m0 -v50k ../set.arj f0 f1 f2 f3"
		" >/dev/null"));
	// With -m0 storing the data uncompressed, 240,000 bytes at 50,000 a volume take five volumes:
	// .arj, then .a01 to .a04.
	ASSERT_TRUE(Exists(fDir / "set.a04"));
}
