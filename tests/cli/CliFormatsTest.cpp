// The command on every other format, each test running once its add-on is built and its tools
// are installed (skipped until then): archives made by the real tools, and round trips through
// the command.
#include "CliRun.h"
#include "RealToolSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <sstream>

namespace {

struct FormatCase {
	const char* type;			// the add-on's type name
	const char* extension;		// of the archives the test makes
	std::vector<std::string> tools;
	bool hasTest;				// the add-on can test an archive
	const char* make;			// the real tool's command, run in the source folder; {A} the archive
};

std::ostream& operator<<(std::ostream& out, const FormatCase& format)
{
	return out << format.type;
}

const FormatCase kFormats[] = {
	{"gzip", ".tar.gz", {"gzip", "tar"}, true, "tar -czf {A} plain.txt 'sub dir'"},
	{"xz", ".tar.xz", {"xz", "tar"}, true, "tar -cJf {A} plain.txt 'sub dir'"},
	{"bzip2", ".tar.bz2", {"bzip2", "tar"}, true, "tar -cjf {A} plain.txt 'sub dir'"},
	{"zstd", ".tar.zst", {"zstd", "tar"}, true, "tar --zstd -cf {A} plain.txt 'sub dir'"},
	{"zip", ".zip", {"zip", "unzip"}, true, "zip -qr {A} plain.txt 'sub dir'"},
	{"7zip", ".7z", {"7za"}, true, "7za a -bd {A} plain.txt 'sub dir' >/dev/null"},
	{"rar", ".rar", {"rar", "unrar"}, true, "rar a -r -idq {A} plain.txt 'sub dir'"},
	{"arj", ".arj", {"arj"}, true, "arj a -r {A} plain.txt 'sub dir' >/dev/null"},
	{"lha", ".lzh", {"lha"}, true, "lha aq {A} plain.txt 'sub dir'"},
};

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
		text.replace(at, what.size(), with);
		at += with.size();
	}
	return text;
}

class CliFormat : public ::testing::TestWithParam<FormatCase> {
protected:
	void SetUp() override
	{
		std::string why = NotReady(GetParam().type, GetParam().tools);
		if (!why.empty())
			GTEST_SKIP() << why;
		MakeDirs(fDir / "src/sub dir");
		WriteFile(fDir / "src/plain.txt", "plain\n");
		WriteFile(fDir / "src/sub dir/with blank.txt", std::string(5000, 'b'));
		WriteFile(fDir / "src/sub dir/caf\xc3\xa9.txt", "accents\n");
	}

	std::string MadeByTheTool(const std::string& name)
	{
		std::string archive = fDir / name;
		std::string command = Replace(GetParam().make, "{A}", Quote(archive));
		EXPECT_EQ(0, Shell("cd " + Quote(fDir / "src") + " && " + command)) << command;
		return archive;
	}

	std::set<std::string> ListedFiles(const std::string& archive)
	{
		std::set<std::string> files;
		for (const auto& [path, folder] : ListedMembers(archive))
			if (!folder)
				files.insert(path);
		return files;
	}

	TempDir fDir;
};

const std::set<std::string> kMembers = {"plain.txt", "sub dir/with blank.txt",
	"sub dir/caf\xc3\xa9.txt"};

TEST_P(CliFormat, ArchiveMadeByTheToolIsListedTestedAndExtracted)
{
	std::string archive = MadeByTheTool(std::string("made") + GetParam().extension);
	EXPECT_EQ(kMembers, ListedFiles(archive));
	if (GetParam().hasTest) {
		CliResult tested = RunArchive({"test", archive});
		EXPECT_EQ(0, tested.status) << tested.out << tested.err;
	}
	CliResult extracted = RunArchive({"extract", archive, "-C", fDir / "out"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "out"));
}

TEST_P(CliFormat, FormatsNamesItsToolsAndAMissingOneNamesItsPackage)
{
	std::string archive = MadeByTheTool(std::string("made") + GetParam().extension);
	CliResult formats = RunArchive({"formats", "--json"});
	ASSERT_EQ(0, formats.status) << formats.err;
	Json json;
	ASSERT_TRUE(ParseJson(formats.out, json)) << formats.out;
	std::set<std::string> named;
	for (const Json& format : json.items)
		if (format["type"].text == GetParam().type)
			for (const Json& tool : format["tools"].items)
				named.insert(tool["name"].text);
	for (const std::string& tool : GetParam().tools)
		EXPECT_EQ(1u, named.count(tool)) << tool << " in " << formats.out;

	TempDir emptyPath;
	CliResult listed = RunArchive({"list", archive}, {"", "", {{"PATH", emptyPath.Path()}}});
	EXPECT_EQ(1, listed.status);
	EXPECT_NE(std::string::npos, listed.err.find("tool missing (axnf)")) << listed.err;
	EXPECT_NE(std::string::npos, listed.err.find("(Debian package ")) << listed.err;
}

TEST_P(CliFormat, ContentChoosesTheAddOnWhateverTheName)
{
	// A compressed tar goes to its compressor's add-on, which can test it; the tar add-on
	// could not.
	std::string archive = MadeByTheTool("data.bin");
	EXPECT_EQ(kMembers, ListedFiles(archive));
	if (GetParam().hasTest) {
		EXPECT_EQ(0, RunArchive({"test", archive}).status);
	}
}

TEST_P(CliFormat, ANameOfAnotherFormatDoesNotOverrideTheContent)
{
	// The extension of the format after this one in the table: its add-on is chosen by the name
	// alone only when the file begins as its archives do.
	const size_t count = sizeof(kFormats) / sizeof(kFormats[0]);
	size_t self = 0;
	while (self < count && strcmp(kFormats[self].type, GetParam().type) != 0)
		self++;
	const FormatCase& other = kFormats[(self + 1) % count];
	std::string archive = MadeByTheTool(std::string("misnamed") + other.extension);
	EXPECT_EQ(kMembers, ListedFiles(archive));
}

TEST_P(CliFormat, RoundTripThroughTheCommand)
{
	std::string archive = fDir / (std::string("new") + GetParam().extension);
	CliResult created = RunArchive({"create", archive, "-C", fDir / "src", "plain.txt",
		"sub dir"});
	ASSERT_EQ(0, created.status) << created.err;
	EXPECT_EQ(kMembers, ListedFiles(archive));
	CliResult extracted = RunArchive({"extract", archive, "-C", fDir / "out", "plain.txt"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ((std::map<std::string, std::string>{{"plain.txt", "plain\n"}}),
		FilesBelow(fDir / "out"));
}

TEST_P(CliFormat, DamagedArchiveFailsAndNamesTheStatus)
{
	std::string archive = MadeByTheTool(std::string("made") + GetParam().extension);
	std::string data = ReadFile(archive);
	// Keep the head the sniffer and the tool recognise, spoil the rest. Both lha programs read
	// an archive spoiled inside a member header as a shorter, sound one (exit 0, nothing on
	// either stream), so for lha the damage starts in a member's data, which the tools can see.
	size_t start = std::min<size_t>(64, data.size() / 2);
	if (std::string(GetParam().type) == "lha")
		start = data.size() * 2 / 3;
	for (size_t i = start; i < data.size(); i++)
		data[i] = (char)(data[i] ^ 0x5a);
	WriteFile(archive, data);
	CliResult result = GetParam().hasTest ? RunArchive({"test", archive})
		: RunArchive({"extract", archive, "-C", fDir / "out"});
	EXPECT_EQ(1, result.status) << result.out << result.err;
	EXPECT_NE(std::string::npos, result.err.find("archive: ")) << result.err;
	EXPECT_NE(std::string::npos, result.err.find(" (")) << result.err;
}

TEST_P(CliFormat, ANamedFolderStandsForEverythingBelowIt)
{
	// Not every tool takes a folder's name for its content: the command names each member.
	std::string archive = MadeByTheTool(std::string("made") + GetParam().extension);
	CliResult extracted = RunArchive({"extract", archive, "-C", fDir / "out", "sub dir"});
	ASSERT_EQ(0, extracted.status) << extracted.err;
	std::map<std::string, std::string> below = FilesBelow(fDir / "src");
	below.erase("plain.txt");
	EXPECT_EQ(below, FilesBelow(fDir / "out"));
	EXPECT_NE(std::string::npos, extracted.err.find("(2/2)")) << extracted.err;
}

// What the add-on says it can do, from "archive formats --json".
Json Capabilities(const std::string& type)
{
	CliResult formats = RunArchive({"formats", "--json"});
	Json json;
	EXPECT_TRUE(ParseJson(formats.out, json)) << formats.out;
	for (const Json& format : json.items)
		if (format["type"].text == type)
			return format;
	ADD_FAILURE() << type << " missing from formats";
	return Json();
}

TEST_P(CliFormat, AddThenDeleteThroughTheCommand)
{
	std::string archive = fDir / (std::string("grown") + GetParam().extension);
	ASSERT_EQ(0, RunArchive({"create", archive, "-C", fDir / "src", "plain.txt"}).status);
	CliResult added = RunArchive({"add", archive, "-C", fDir / "src", "sub dir"});
	ASSERT_EQ(0, added.status) << added.err;
	EXPECT_EQ(kMembers, ListedFiles(archive));

	CliResult deleted = RunArchive({"delete", archive, "plain.txt"});
	if (!Capabilities(GetParam().type)["delete"].boolean) {
		EXPECT_EQ(1, deleted.status);
		EXPECT_NE(std::string::npos, deleted.err.find("not supported (anso)")) << deleted.err;
		return;
	}
	ASSERT_EQ(0, deleted.status) << deleted.err;
	EXPECT_EQ((std::set<std::string>{"sub dir/with blank.txt", "sub dir/caf\xc3\xa9.txt"}),
		ListedFiles(archive));

	// A folder goes with all it holds, its own entry too.
	CliResult folder = RunArchive({"delete", archive, "sub dir/"});
	ASSERT_EQ(0, folder.status) << folder.err;
	EXPECT_TRUE(ListedMembers(archive).empty());
}

// An add does not list the archive first where the format's tool refuses a damaged one: the
// refusal reads as the listing's would, and the archive stays as it was.
TEST_P(CliFormat, AddToADamagedArchiveIsRefusedAndChangesNothing)
{
	if (std::string(GetParam().type) == "lha")
		GTEST_SKIP() << "lha refuses a cut archive in the add itself, in its own words";
	// Bytes no format packs much, so that the cut falls inside the data.
	ASSERT_EQ(0, Shell("head -c 200000 /dev/urandom > " + Quote(fDir / "src/big.bin")));
	std::string whole = fDir / (std::string("whole") + GetParam().extension);
	ASSERT_EQ(0, RunArchive({"create", whole, "-C", fDir / "src", "big.bin", "plain.txt"}).status);
	std::string bytes = ReadFile(whole);
	std::string archive = fDir / (std::string("cut") + GetParam().extension);
	WriteFile(archive, bytes.substr(0, bytes.size() / 2));

	CliResult added = RunArchive({"add", archive, "-C", fDir / "src", "sub dir",
		"--no-progress"});
	EXPECT_EQ(1, added.status) << added.err;
	EXPECT_NE(std::string::npos, added.err.find("cannot read " + archive)) << added.err;
	EXPECT_EQ(bytes.substr(0, bytes.size() / 2), ReadFile(archive));
}

TEST_P(CliFormat, CommentIsWrittenAndReadBackWhereTheFormatHasOne)
{
	if (!Capabilities(GetParam().type)["comment"].boolean)
		GTEST_SKIP() << GetParam().type << " has no comments here";
	std::string archive = MadeByTheTool(std::string("noted") + GetParam().extension);
	CliResult set = RunArchive({"comment", archive, "--set", "A comment with $ and 'quotes'"});
	ASSERT_EQ(0, set.status) << set.err;
	CliResult read = RunArchive({"comment", archive});
	ASSERT_EQ(0, read.status) << read.err;
	EXPECT_NE(std::string::npos, read.out.find("A comment with $ and 'quotes'")) << read.out;
	EXPECT_EQ(kMembers, ListedFiles(archive));
}

INSTANTIATE_TEST_SUITE_P(Formats, CliFormat, ::testing::ValuesIn(kFormats),
	[](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.type; });

// A single compressed file (no tar inside) is one member.
struct CompressorCase {
	const char* type;
	const char* tool;
	const char* suffix;
};

std::ostream& operator<<(std::ostream& out, const CompressorCase& format)
{
	return out << format.type;
}

class CliSingleFile : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(CliSingleFile, ListsAndExtractsTheOneFile)
{
	const CompressorCase& format = GetParam();
	std::string why = NotReady(format.type, {format.tool});
	if (!why.empty())
		GTEST_SKIP() << why;
	TempDir dir;
	MakeDirs(dir / "packed");
	WriteFile(dir / "packed/notes.txt", "some notes\n");
	ASSERT_EQ(0, Shell(std::string(format.tool) + " " + Quote(dir / "packed/notes.txt")));
	// Relative names: the single-file listing moves the working directory to the archive's
	// folder; the user's names still mean what they meant where the command started.
	std::string archive = std::string("packed/notes.txt") + format.suffix;
	CliOptions here{"", dir.Path(), {}};
	CliResult listed = RunArchive({"list", archive, "--json"}, here);
	ASSERT_EQ(0, listed.status) << listed.err;
	Json json;
	ASSERT_TRUE(ParseJson(listed.out, json)) << listed.out;
	ASSERT_EQ(1u, json.Size());
	EXPECT_EQ("notes.txt", json[0]["path"].text);
	CliResult extracted = RunArchive({"extract", archive, "-C", "out"}, here);
	ASSERT_EQ(0, extracted.status) << extracted.err;
	EXPECT_EQ("some notes\n", ReadFile(dir / "out/notes.txt"));
}

const CompressorCase kCompressors[] = {
	{"gzip", "gzip", ".gz"}, {"xz", "xz", ".xz"}, {"bzip2", "bzip2", ".bz2"},
	{"zstd", "zstd", ".zst"},
};

std::string CompressorName(const ::testing::TestParamInfo<CompressorCase>& info)
{
	return info.param.type;
}

INSTANTIATE_TEST_SUITE_P(Compressors, CliSingleFile, ::testing::ValuesIn(kCompressors),
	CompressorName);

// An add to a compressed tar lists nothing first: the add-on decompresses the archive into its
// temporary tar itself. What a listing would have refused is refused all the same, as the
// listing says it, and the archive stays as it was.
class CliCompressedAdd : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(CliCompressedAdd, ListsNothingFirstAndRefusesWhatIsNoTar)
{
	const CompressorCase& format = GetParam();
	std::string why = NotReady(format.type, {format.tool, "tar"});
	if (!why.empty())
		GTEST_SKIP() << why;
	struct AddCase {
		std::string name;
		const char* make;	// in the source folder; {A} the archive
		int status;
		std::string said;	// on standard error, where the add fails
	};
	std::string tool = format.tool, suffix = format.suffix;
	const std::vector<AddCase> cases = {
		{"made.tar" + suffix, "tar -cf - plain.txt | {T} -c > {A}", 0, ""},
		{"notes.txt" + suffix, "{T} -c < plain.txt > {A}", 1,
			"the " + std::string(format.type) + " add-on cannot add to this archive"},
		{"short.tar" + suffix, "{T} -c < plain.txt > {A}", 1, "cannot read "},
	};
	TempDir dir;
	MakeDirs(dir / "src");
	WriteFile(dir / "src/plain.txt", "plain\n");
	WriteFile(dir / "new.txt", "new\n");
	// tar as the add-on finds it on PATH: each run noted, then the real tar.
	MakeDirs(dir / "bin");
	std::string log = dir / "tar-runs";
	ASSERT_EQ(0, Shell("printf '#!/bin/sh\\necho \"$*\" >> %s\\nexec %s \"$@\"\\n' "
		+ Quote(Quote(log)) + " \"$(command -v tar)\" > " + Quote(dir / "bin/tar")
		+ " && chmod +x " + Quote(dir / "bin/tar") + " && ln -s \"$(command -v " + tool
		+ ")\" " + Quote(dir / "bin") + "/"));
	CliOptions options;
	options.env["PATH"] = dir / "bin";
	for (const AddCase& test : cases) {
		SCOPED_TRACE(test.name);
		std::string archive = dir / test.name;
		std::string make = Replace(Replace(test.make, "{T}", tool), "{A}", Quote(archive));
		ASSERT_EQ(0, Shell("cd " + Quote(dir / "src") + " && " + make)) << make;
		std::string before = ReadFile(archive);
		unlink(log.c_str());
		CliResult added = RunArchive({"add", archive, "-C", dir.Path(), "new.txt",
			"--no-progress"}, options);
		EXPECT_EQ(test.status, added.status) << added.err;
		if (test.status == 0) {
			EXPECT_NE(std::string::npos, ReadFile(log).find("-r new.txt")) << ReadFile(log);
			EXPECT_EQ(std::string::npos, ReadFile(log).find("-tv")) << ReadFile(log);
			std::set<std::string> members;
			for (const auto& [path, folder] : ListedMembers(archive))
				members.insert(path);
			EXPECT_EQ((std::set<std::string>{"plain.txt", "new.txt"}), members);
		} else {
			EXPECT_NE(std::string::npos, added.err.find(test.said)) << added.err;
			EXPECT_EQ(before, ReadFile(archive));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Compressors, CliCompressedAdd, ::testing::ValuesIn(kCompressors),
	CompressorName);

}	// namespace

namespace {

// A password read from standard input opens an archive the real tool encrypted.
struct EncryptedCase {
	const char* type;
	std::vector<std::string> tools;
	const char* extension;
	const char* make;	// {A} the archive; the password is "Open $esame"
};

std::ostream& operator<<(std::ostream& out, const EncryptedCase& format)
{
	return out << format.type;
}

class CliEncrypted : public ::testing::TestWithParam<EncryptedCase> {
protected:
	// The archive the real tool encrypted, of secret.txt.
	void SetUp() override
	{
		const EncryptedCase& format = GetParam();
		std::string why = NotReady(format.type, format.tools);
		if (!why.empty())
			GTEST_SKIP() << why;
		MakeDirs(dir / "src");
		WriteFile(dir / "src/secret.txt", "the secret\n");
		archive = dir / (std::string("locked") + format.extension);
		std::string command = Replace(format.make, "{A}", Quote(archive));
		ASSERT_EQ(0, Shell("cd " + Quote(dir / "src") + " && " + command)) << command;
	}

	TempDir dir;
	std::string archive;
};

TEST_P(CliEncrypted, PasswordFromStandardInputOpensTheArchive)
{

	CliResult wrong = RunArchive({"extract", archive, "-C", dir / "wrong", "--password"},
		{"not it\n", "", {}});
	EXPECT_EQ(1, wrong.status) << wrong.err;
	EXPECT_NE("the secret\n", ReadFile(dir / "wrong/secret.txt"));

	CliResult right = RunArchive({"extract", archive, "-C", dir / "right", "--password"},
		{"Open $esame\n", "", {}});
	ASSERT_EQ(0, right.status) << right.err;
	EXPECT_EQ("the secret\n", ReadFile(dir / "right/secret.txt"));
}

// Off a terminal, no password: the failure says what is missing, not that every member's
// password was wrong. With the right one, no word of encryption.
TEST_P(CliEncrypted, WithoutAPasswordTheFailureSaysToGiveOne)
{

	for (const char* operation : {"extract", "test"}) {
		CliResult result = RunArchive({operation, archive, "-C", dir / "out"}, {"", "", {}});
		if (std::string(operation) == "test")
			result = RunArchive({operation, archive});
		EXPECT_EQ(1, result.status) << result.err;
		EXPECT_NE(std::string::npos, result.err.find("encrypted: give --password"))
			<< result.err;
		EXPECT_EQ(std::string::npos, result.err.find("ncorrect password")) << result.err;
	}
	CliResult listed = RunArchive({"list", archive, "--password"}, {"Open $esame\n", "", {}});
	ASSERT_EQ(0, listed.status) << listed.err;
	EXPECT_EQ(std::string::npos, listed.err.find("encrypted")) << listed.err;
	CliResult noted = RunArchive({"list", archive});
	EXPECT_NE(std::string::npos, noted.err.find("some members are encrypted")) << noted.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, CliEncrypted, ::testing::Values(
	EncryptedCase{"7zip", {"7za"}, ".7z",
		"7za a -bd '-pOpen $esame' {A} secret.txt >/dev/null"},
	EncryptedCase{"rar", {"rar", "unrar"}, ".rar",
		"rar a -idq '-pOpen $esame' {A} secret.txt"}),
	[](const ::testing::TestParamInfo<EncryptedCase>& info) { return info.param.type; });

}	// namespace

namespace {

// Names encrypted too: on a terminal the listing asks for the password.
TEST(CliEncryptedNames, TheListingAsksForThePasswordOnATerminal)
{
	std::string why = NotReady("7zip", {"7za"});
	if (!why.empty())
		GTEST_SKIP() << why;
	TempDir dir;
	WriteFile(dir / "secret.txt", "the secret\n");
	std::string archive = dir / "names.7z";
	ASSERT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && 7za a -bd -mhe=on '-pOpen $esame' "
		+ Quote(archive) + " secret.txt >/dev/null"));
	TerminalRun run = RunOnTerminal({"list", archive}, "Password: ", "Open $esame\n");
	EXPECT_EQ(0, run.status) << run.shown;
	EXPECT_TRUE(run.typed) << run.shown;
	EXPECT_NE(std::string::npos, run.shown.find("secret.txt")) << run.shown;
	EXPECT_EQ(std::string::npos, run.shown.find("some members are encrypted")) << run.shown;
	EXPECT_EQ(std::string::npos, run.shown.find("Open $esame")) << run.shown;

	CliResult off = RunArchive({"list", archive});
	EXPECT_EQ(1, off.status);
	EXPECT_NE(std::string::npos, off.err.find("encrypted: give --password")) << off.err;
}

}	// namespace

namespace {

// A volume set made by the command, each volume under its own name, read back by the bare tool.
struct VolumeSetCase {
	const char* type;
	std::vector<std::string> tools;
	const char* archive;
	std::vector<std::string> volumes;
	const char* check;	// the bare tool's test of the set, run in its folder
};

std::ostream& operator<<(std::ostream& out, const VolumeSetCase& format)
{
	return out << format.type;
}

class CliMadeVolumes : public ::testing::TestWithParam<VolumeSetCase> {};

TEST_P(CliMadeVolumes, TheSetIsReadBackByTheBareTool)
{
	const VolumeSetCase& format = GetParam();
	std::string why = NotReady(format.type, format.tools);
	if (!why.empty())
		GTEST_SKIP() << why;
	TempDir dir;
	MakeDirs(dir / "set");
	ASSERT_EQ(0, Shell("head -c 250000 /dev/urandom > " + Quote(dir / "big.bin")));
	CliResult created = RunArchive({"create", dir / ("set/" + std::string(format.archive)),
		dir / "big.bin", "--volume-size", "100k", "--no-progress"});
	if (created.err.find("does not split") != std::string::npos)
		GTEST_SKIP() << created.err;
	ASSERT_EQ(0, created.status) << created.err;
	std::map<std::string, std::string> made = ListTree(dir / "set");
	std::vector<std::string> names;
	for (const auto& [name, content] : made) {
		names.push_back(name);
		EXPECT_LE(content.size(), 100u * 1024) << name;
	}
	EXPECT_EQ(format.volumes, names);
	EXPECT_EQ(0, Shell("cd " + Quote(dir / "set") + " && " + format.check + " >/dev/null 2>&1"))
		<< format.check;
	// A second set in its place is refused without --force, and the first stays.
	CliResult again = RunArchive({"create", dir / ("set/" + std::string(format.archive)),
		dir / "big.bin", "--volume-size", "100k", "--no-progress"});
	EXPECT_EQ(1, again.status);
	EXPECT_EQ(made, ListTree(dir / "set"));
	// With --force a smaller set replaces it whole: no volume of the old one stays.
	ASSERT_EQ(0, Shell("head -c 150000 /dev/urandom > " + Quote(dir / "big.bin")));
	CliResult forced = RunArchive({"create", dir / ("set/" + std::string(format.archive)),
		dir / "big.bin", "--volume-size", "100k", "--no-progress", "--force"});
	ASSERT_EQ(0, forced.status) << forced.err;
	EXPECT_EQ(2u, ListTree(dir / "set").size());
	EXPECT_EQ(0, Shell("cd " + Quote(dir / "set") + " && " + format.check + " >/dev/null 2>&1"))
		<< format.check;
}

INSTANTIATE_TEST_SUITE_P(Formats, CliMadeVolumes, ::testing::Values(
	VolumeSetCase{"7zip", {"7za"}, "v.7z", {"v.7z.001", "v.7z.002", "v.7z.003"},
		"7za t v.7z.001"},
	VolumeSetCase{"rar", {"rar", "unrar"}, "v.rar",
		{"v.part1.rar", "v.part2.rar", "v.part3.rar"}, "unrar t -idq v.part1.rar"},
	VolumeSetCase{"arj", {"arj"}, "v.arj", {"v.a01", "v.a02", "v.arj"}, "arj t -v -y v.arj"},
	VolumeSetCase{"zip", {"zip", "unzip"}, "v.zip", {"v.z01", "v.z02", "v.zip"},
		"zip -s 0 v.zip --out ../whole.zip && unzip -tq ../whole.zip && rm ../whole.zip"}),
	[](const ::testing::TestParamInfo<VolumeSetCase>& info) { return info.param.type; });

}	// namespace
