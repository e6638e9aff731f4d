// The choice of the add-on for volume sets and self-extractors: by content where a volume or
// a program carries its format's signature, by the set's name where a volume carries none.
#include "CliRun.h"
#include "FormatMatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

const std::string kFixtures = std::string(FIXTURE_DIR) + "/cli";

TEST(CliChoice, ALaterVolumeGoesByTheNameOfItsSet)
{
	struct Case {
		const char* name;
		const char* extension;
		bool explained;
	};
	const Case kCases[] = {
		{"photos.r00", ".rar", true}, {"photos.R01", ".rar", true}, {"photos.s02", ".rar", true},
		{"photos.part2.rar", ".rar", true}, {"photos.7z.001", ".7z", true},
		{"photos.7z.002", ".7z", true}, {"photos.z01", ".zip", true},
		{"photos.z100", ".zip", true}, {"photos.a01", ".arj", true},
		// Not volumes of these sets.
		{"photos.7z.01", ".7z", false}, {"photos.001", ".7z", false},
		{"photos.r0", ".rar", false}, {"photos.a01", ".zip", false}, {"photos.rar.001", ".rar", false},
		{"photos.tar.001", ".tar", false},
	};
	for (const Case& c : kCases)
		EXPECT_EQ(c.explained, ExtensionMatch(c.name, c.extension) > 0) << c.name;
	const std::pair<const char*, const char*> kSets[] = {
		{"photos.Part02.rar", "photos.rar"}, {"photos.r00", "photos.rar"},
		{"photos.7z.003", "photos.7z"}, {"photos.z03", "photos.zip"}, {"photos.a03", "photos.arj"},
		{"photos.rar", "photos.rar"}, {"photos.part.rar", "photos.part.rar"},
		{"photos.tar.gz", "photos.tar.gz"}, {"photos", "photos"},
	};
	for (const auto& [volume, set] : kSets)
		EXPECT_EQ(set, VolumeSetName(volume)) << volume;
}

// A DOS program: its header names 2 pages, the last of them 32 bytes long (544 bytes in all).
std::string DosProgram()
{
	std::string program(544, '\0');
	program[0] = 'M';
	program[1] = 'Z';
	program[2] = 32;
	program[4] = 2;
	// Its code happens to hold the signatures, without an archive header after them.
	memcpy(&program[100], "Rar!\x1a\x07\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d", 20);
	memcpy(&program[200], "7z\xbc\xaf\x27\x1c\x00\x04garbage-garbage-garbage", 30);
	return program;
}

class CliSelfExtractor : public ::testing::Test {
protected:
	TempDir fDir;
};

TEST_F(CliSelfExtractor, TheArchiveBehindAProgramIsFoundByContent)
{
	EXPECT_EQ("application/x-rar", ArchiveBehindProgram(kFixtures + "/rar-sfx.exe"));
	EXPECT_EQ("application/x-lzh-compressed", ArchiveBehindProgram(kFixtures + "/lha-sfx.exe"));

	// A program of ours with a 7z archive, a RAR 5 archive behind it.
	std::string program = DosProgram();
	WriteFile(fDir / "plain.txt", "plain\n");
	if (ToolInstalled("7za")) {
		ASSERT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && 7za a -bd a.7z plain.txt >/dev/null"));
		WriteFile(fDir / "7z-sfx.exe", program + ReadFile(fDir / "a.7z"));
		EXPECT_EQ("application/x-7z-compressed", ArchiveBehindProgram(fDir / "7z-sfx.exe"));
	}
	if (ToolInstalled("rar")) {
		ASSERT_EQ(0, Shell("cd " + Quote(fDir.Path()) + " && rar a -idq a.rar plain.txt"));
		WriteFile(fDir / "rar5-sfx.exe", program + ReadFile(fDir / "a.rar"));
		EXPECT_EQ("application/x-rar", ArchiveBehindProgram(fDir / "rar5-sfx.exe"));
	}

	// The signatures in the program's code are no archive, nor is an archive in front of the
	// program, nor one past the window searched.
	WriteFile(fDir / "program.exe", program + std::string(3000, 'x'));
	EXPECT_EQ("", ArchiveBehindProgram(fDir / "program.exe"));
	std::string rar = ReadFile(kFixtures + "/rar-sfx.exe").substr(98816);
	WriteFile(fDir / "far.exe", program + std::string(kProgramSearchWindow, 'x') + rar);
	EXPECT_EQ("", ArchiveBehindProgram(fDir / "far.exe"));
	WriteFile(fDir / "not-a-program.bin", rar);
	EXPECT_EQ("", ArchiveBehindProgram(fDir / "not-a-program.bin"));
	WriteFile(fDir / "near.exe", program + std::string(1000, 'x') + rar);
	EXPECT_EQ("application/x-rar", ArchiveBehindProgram(fDir / "near.exe"));
}

// Which add-on the command chose: with no tool on the PATH, each says which tool it lacks.
std::string ChosenAddOn(const std::string& archive)
{
	TempDir emptyPath;
	CliResult listed = RunArchive({"list", archive}, {"", "", {{"PATH", emptyPath.Path()}}});
	const std::string mark = "tool missing (axnf): the ";
	size_t at = listed.err.find(mark);
	if (at == std::string::npos)
		return listed.err;
	at += mark.size();
	return listed.err.substr(at, listed.err.find(' ', at) - at);
}

TEST_F(CliSelfExtractor, ASelfExtractorGoesToTheAddOnOfItsArchiveAndNamesAMissingTool)
{
	if (!AddonBuilt("rar") || !AddonBuilt("lha"))
		GTEST_SKIP() << "fmt_rar and fmt_lha are not built";
	EXPECT_EQ("rar", ChosenAddOn(kFixtures + "/rar-sfx.exe"));
	EXPECT_EQ("lha", ChosenAddOn(kFixtures + "/lha-sfx.exe"));
	TempDir emptyPath;
	CliResult listed = RunArchive({"list", kFixtures + "/lha-sfx.exe"},
		{"", "", {{"PATH", emptyPath.Path()}}});
	EXPECT_EQ(1, listed.status);
	EXPECT_NE(std::string::npos, listed.err.find("lha (Debian package ")) << listed.err;

	WriteFile(fDir / "program.exe", DosProgram());
	CliResult refused = RunArchive({"list", fDir / "program.exe"});
	EXPECT_EQ(1, refused.status);
	EXPECT_NE(std::string::npos, refused.err.find("no add-on takes")) << refused.err;
}

struct VolumeCase {
	const char* type;			// the add-on expected
	std::vector<std::string> tools;
	const char* make;			// run in a folder holding big.bin
	std::vector<std::string> volumes;	// each volume, and the name it is given
};

std::ostream& operator<<(std::ostream& out, const VolumeCase& format)
{
	return out << format.type;
}

class CliVolumeSet : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(CliVolumeSet, EveryVolumeGoesToTheAddOnOfItsSet)
{
	const VolumeCase& format = GetParam();
	std::string why = NotReady(format.type, format.tools);
	if (!why.empty())
		GTEST_SKIP() << why;
	TempDir dir;
	ASSERT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && head -c 250000 /dev/urandom >big.bin && "
		+ format.make + " >/dev/null"));
	for (size_t i = 0; i + 1 < format.volumes.size(); i += 2) {
		std::string volume = dir / format.volumes[i];
		ASSERT_TRUE(Exists(volume)) << volume;
		std::string named = dir / format.volumes[i + 1];
		if (named != volume) {
			ASSERT_EQ(0, rename(volume.c_str(), named.c_str()));
		}
		EXPECT_EQ(format.type, ChosenAddOn(named)) << named;
	}
}

INSTANTIATE_TEST_SUITE_P(Formats, CliVolumeSet, ::testing::Values(
	VolumeCase{"rar", {"rar"}, "rar a -idq -v100k v.rar big.bin",
		{"v.part2.rar", "v.part2.rar", "v.part1.rar", "v.rar", "v.part3.rar", "v.r00"}},
	VolumeCase{"7zip", {"7za"}, "7za a -bd -v100k v.7z big.bin",
		{"v.7z.002", "v.7z.002", "v.7z.001", "v.7z.001", "v.7z.003", "v.7z.003"}},
	VolumeCase{"zip", {"zip"}, "zip -q -s 100k v.zip big.bin",
		{"v.z01", "v.z01", "v.z02", "v.z02", "v.zip", "v.zip"}},
	VolumeCase{"arj", {"arj"}, "arj a -v100K -y v.arj big.bin",
		{"v.a01", "v.a01", "v.a02", "v.a02", "v.arj", "v.arj"}}),
	[](const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.type; });

}	// namespace
