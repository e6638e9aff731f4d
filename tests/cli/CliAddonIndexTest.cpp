// The command's index of the add-ons: a command loads the add-on it uses and no other, and what
// the index says never outlives the module file it describes.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, in which find() returns npos.
std::string ReadAll(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

class CliAddonIndex : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!AddonBuilt("tar") || !ToolInstalled("tar"))
			GTEST_SKIP() << "needs fmt_tar and tar";
		MakeDirs(fDir / "addons");
		MakeDirs(fDir / "cache");
		MakeDirs(fDir / "src");
		WriteFile(fDir / "src/plain.txt", "plain\n");
		ASSERT_EQ(0, Shell("tar -cf " + Quote(fDir / "x.tar") + " -C " + Quote(fDir / "src")
			+ " plain.txt"));
	}

	// Copying onto a name already there overwrites that module, which is how a test swaps an
	// add-on under an unchanged name.
	void AddModule(const std::string& from, const std::string& as)
	{
		ASSERT_EQ(0, Shell("cp " + Quote(from) + " " + Quote(fDir / ("addons/" + as))));
	}

	// Points the command at the test's own add-on and cache folders. extraEnv is one NAME=value,
	// cut at its first '=': "LD_DEBUG=files" sets LD_DEBUG to files, and a later '=' would stay in
	// the value.
	CliResult Run(std::vector<std::string> args, const std::string& extraEnv = "")
	{
		args.push_back("--addons");
		args.push_back(fDir / "addons");
		CliOptions options;
		options.env["XDG_CACHE_HOME"] = fCache.empty() ? fDir / "cache" : fCache;
		if (!extraEnv.empty())
			options.env[extraEnv.substr(0, extraEnv.find('='))]
				= extraEnv.substr(extraEnv.find('=') + 1);
		return RunArchive(args, options);
	}

	// The index under the default cache folder; it does not follow fCache.
	std::string IndexFile() { return fDir / "cache/archive/addons.index"; }

	TempDir fDir;
	std::string fCache;
};

TEST_F(CliAddonIndex, AListingLoadsTheAddOnItUsesAndNoOther)
{
	AddModule(std::string(ADDON_DIR) + "/fmt_tar.so", "fmt_tar.so");
	AddModule(std::string(kProbeAddons) + "/fmt_probe.so", "fmt_probe.so");
	ASSERT_EQ(0, Run({"list", fDir / "x.tar"}).status);	// describes both, writes the index
	EXPECT_NE(std::string::npos, ReadAll(IndexFile()).find("fmt_probe.so\t")) << IndexFile();

	// The loader names every object it opens.
	CliResult listed = Run({"list", fDir / "x.tar"}, "LD_DEBUG=files");
	ASSERT_EQ(0, listed.status) << listed.err;
	EXPECT_NE(std::string::npos, listed.out.find("plain.txt"));
	// The loader writes its trace to standard error, apart from the listing on standard output.
	EXPECT_NE(std::string::npos, listed.err.find("fmt_tar.so")) << listed.err;
	EXPECT_EQ(std::string::npos, listed.err.find("fmt_probe.so")) << listed.err;

	// What needs every add-on still has every one.
	CliResult formats = Run({"formats"});
	ASSERT_EQ(0, formats.status) << formats.err;
	EXPECT_NE(std::string::npos, formats.out.find("probe\n")) << formats.out;
	EXPECT_NE(std::string::npos, formats.out.find("tar\n")) << formats.out;
}

TEST_F(CliAddonIndex, AModuleReplacedInPlaceIsDescribedAnew)
{
	// First the folder's only module is the stand-in, under the name the tar add-on will take.
	AddModule(std::string(kProbeAddons) + "/fmt_probe.so", "fmt_tar.so");
	CliResult before = Run({"list", fDir / "x.tar"});
	EXPECT_NE(0, before.status);	// no add-on takes a tar
	// Tabs separate the fields, so this matches a whole field and not the letters probe inside a
	// file name.
	EXPECT_NE(std::string::npos, ReadAll(IndexFile()).find("\tprobe\t"));

	AddModule(std::string(ADDON_DIR) + "/fmt_tar.so", "fmt_tar.so");
	// The file name is the one the index already knows, so an entry matched by name alone would
	// still say probe and the listing would fail.
	CliResult after = Run({"list", fDir / "x.tar"});
	ASSERT_EQ(0, after.status) << after.err;
	EXPECT_NE(std::string::npos, after.out.find("plain.txt"));
	EXPECT_EQ(std::string::npos, ReadAll(IndexFile()).find("\tprobe\t"));
}

TEST_F(CliAddonIndex, AnUnreadableOrUnwritableIndexChangesNothing)
{
	AddModule(std::string(ADDON_DIR) + "/fmt_tar.so", "fmt_tar.so");
	struct Case {
		const char* what;
		std::string index;	// the file's text; empty for a cache folder that is a file
	};
	// The second stops its module line after two numbers where the third has four. The third is
	// complete but calls the tar module a zip add-on, so believing it would leave no add-on for
	// x.tar.
	const Case cases[] = {
		{"garbage", std::string("\x01\x02 not an index\n\xff\xfe")},
		{"cut lines", "archive add-on index 1\nfolder\t" + (fDir / "addons") + "\nmodule\tfmt_tar.so\t12 3\n"},
		{"stamps of another file", "archive add-on index 1\nfolder\t" + (fDir / "addons")
			+ "\nmodule\tfmt_tar.so\t1 2 3 4.000000005 6.000000007\tzip\t.zip\t0"
			"\tapplication/zip\n"},
		{"a cache folder that is a file", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// What the previous case left must go, or this one could start from an index already
		// written anew.
		Shell("rm -rf " + Quote(fDir / "cache") + " " + Quote(fDir / "cachefile"));
		fCache.clear();
		if (c.index.empty()) {
			WriteFile(fDir / "cachefile", "x");
			fCache = fDir / "cachefile";
		} else {
			MakeDirs(fDir / "cache/archive");
			WriteFile(IndexFile(), c.index);
		}
		// The first run meets the spoiled index, the second whatever the first left behind.
		for (int run = 0; run < 2; run++) {
			CliResult listed = Run({"list", fDir / "x.tar"});
			ASSERT_EQ(0, listed.status) << listed.err;
			EXPECT_NE(std::string::npos, listed.out.find("plain.txt"));
		}
		if (!c.index.empty()) {
			// Position 0: the text has to begin with the header, which for the garbage means the
			// file was written anew.
			EXPECT_EQ(0u, ReadAll(IndexFile()).find("archive add-on index 1\n"));
		}
	}
}

TEST_F(CliAddonIndex, AModuleThatCannotBeUsedIsNeverTakenFromTheIndex)
{
	AddModule(std::string(ADDON_DIR) + "/fmt_tar.so", "fmt_tar.so");
	WriteFile(fDir / "addons/fmt_broken.so", "not a shared object");
	// The second run may find an index from the first and must still report the broken module.
	for (int run = 0; run < 2; run++) {
		CliResult formats = Run({"formats"});
		ASSERT_EQ(0, formats.status) << formats.err;
		EXPECT_NE(std::string::npos, formats.out.find("fmt_broken.so: not usable")) << formats.out;
	}
	EXPECT_EQ(std::string::npos, ReadAll(IndexFile()).find("fmt_broken.so"));
	ASSERT_EQ(0, Run({"list", fDir / "x.tar"}).status);
}

}	// namespace
