// Adding a folder whose name rar reads as a pattern ("*", "?"): the files it holds are stored,
// and nothing of a look-alike beside it. (rar stores no entry of its own for a folder below it
// then: a folder with files in it comes back with them.)
#include "TestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <sstream>

namespace {

std::set<std::string> StoredNames(const std::string& archive)
{
	std::string out = archive + ".names";
	Shell("unrar lb " + Quote(archive) + " > " + Quote(out));
	std::string listing = ReadFile(out);
	std::set<std::string> names;
	std::istringstream lines(listing);
	for (std::string line; std::getline(lines, line);)
		if (!line.empty())
			names.insert(line);
	return names;
}

}	// namespace

TEST(RarPatternFolderTest, AFolderNamedLikeAPatternIsAddedWithWhatItHolds)
{
	LoadedAddon addon("fmt_rar");
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	TempDir dir;
	for (const char* name : {"n$e*w 'd'", "n?w"}) {
		SCOPED_TRACE(name);
		std::string folder = dir / ("src/" + std::string(name));
		MakeDirs(folder + "/deeper");
		WriteFile(folder + "/inside.dat", "inside\n");
		WriteFile(folder + "/deeper/down.dat", "down\n");
		// A look-alike the pattern would take too.
		MakeDirs(dir / "src/newer");
		WriteFile(dir / "src/newer/other.dat", "other\n");
		std::string archive = dir / "a.rar";
		unlink(archive.c_str());
		BPath path(archive.c_str());
		BMessage files = PathsMessage({name});
		BMessage added;
		ASSERT_EQ(RESULT_DONE, addon->Create(&path, (dir / "src").c_str(), &files, &added,
			nullptr, nullptr)) << addon->ErrorText();
		std::string top(name);
		std::set<std::string> stored = StoredNames(archive);
		stored.erase(top + "/deeper");
		EXPECT_EQ((std::set<std::string>{top, top + "/inside.dat", top + "/deeper/down.dat"}),
			stored);
	}
}
