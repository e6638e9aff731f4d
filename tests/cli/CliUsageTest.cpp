// The command line's form: help, usage errors (status 2) and the failure line.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how the command answers before or instead of doing any archive work. Help exits with 0, a
// wrong command line with 2, and a well-formed request that cannot be carried out with 1. Tests
// that depend on which add-ons exist pass --addons, with the probe's folder or one they fill
// themselves, so that the add-ons of the build do not affect them.
TEST(CliUsage, HelpForTheCommandAndEachSubcommand)
{
	CliResult help = RunArchive({"--help"});
	EXPECT_EQ(0, help.status);
	for (const char* command : {"formats", "list", "extract", "test", "create", "add", "delete",
			"comment", "settings"}) {
		// The two blanks before and the one after tie the name to its entry in the command list;
		// "test" within a sentence or a longer word would not match.
		EXPECT_NE(std::string::npos, help.out.find(std::string("  ") + command + " "))
			<< command;
		CliResult own = RunArchive({command, "--help"});
		EXPECT_EQ(0, own.status) << command;
		// Position 0 means that the help begins with the usage line of this very command.
		EXPECT_EQ(0u, own.out.find(std::string("Usage: archive ") + command)) << own.out;
	}
}

TEST(CliUsage, WrongFormsExitWithTwoAndSayWhy)
{
	struct Case {
		std::vector<std::string> args;
		const char* says;
	};
	// No archive is made for these cases. The form has to be judged before the archive is looked
	// for, or the status would be 1, as for a missing archive.
	const Case cases[] = {
		{{}, "no command"},
		{{"frobnicate"}, "unknown command"},
		{{"list"}, "wrong number of arguments"},
		{{"list", "a.tar", "b.tar"}, "wrong number of arguments"},
		{{"create", "a.tar"}, "wrong number of arguments"},
		{{"list", "a.tar", "--bogus"}, "unknown option --bogus"},
		{{"list", "a.tar", "--force"}, "does not apply"},
		{{"extract", "a.tar", "-C"}, "needs a value"},
		{{"extract", "a.tar", "--password=secret"}, "--password takes no value"},
		{{"comment", "a.zip", "--set", "one", "--set", "two"}, "give one comment"},
	};
	for (const Case& each : cases) {
		CliResult result = RunArchive(each.args);
		// The arguments joined by blanks tell which case of the table failed.
		std::string shown;
		for (const std::string& arg : each.args)
			shown += arg + " ";
		EXPECT_EQ(2, result.status) << shown;
		EXPECT_NE(std::string::npos, result.err.find(each.says)) << shown << ": " << result.err;
		// The complaint goes to standard error alone, so a script reading the output gets nothing
		// it could take for a result.
		EXPECT_EQ("", result.out) << shown;
	}
}

TEST(CliUsage, AMissingArchiveNamesTheStatusAndItsCode)
{
	TempDir dir;
	CliResult result = RunArchive({"list", dir / "absent.tar"});
	EXPECT_EQ(1, result.status);
	// Compares the whole stream: one line with the text, the code and the path as given, and
	// nothing after it.
	EXPECT_EQ("archive: archive missing (apie): " + (dir / "absent.tar") + "\n", result.err);
}

TEST(CliUsage, UnknownFormatNameIsAUsageError)
{
	TempDir dir;
	// The file exists, so the format name is the one thing wrong with the request.
	WriteFile(dir / "x.probe", "a 1\n");
	CliResult result = RunArchive({"list", dir / "x.probe", "--format", "nosuch", "--addons",
		kProbeAddons});
	EXPECT_EQ(2, result.status);
	EXPECT_NE(std::string::npos, result.err.find("found: probe")) << result.err;
}

TEST(CliUsage, AnArchiveNoAddOnTakesIsNotSupported)
{
	TempDir dir;
	WriteFile(dir / "notes.txt", "just text\n");
	CliResult result = RunArchive({"list", dir / "notes.txt", "--addons", kProbeAddons});
	EXPECT_EQ(1, result.status);
	EXPECT_NE(std::string::npos, result.err.find("not supported (anso)")) << result.err;
	EXPECT_NE(std::string::npos, result.err.find("text/plain")) << result.err;
}

TEST(CliUsage, AnAddOnFolderWithoutAddOnsIsReported)
{
	TempDir empty;
	CliResult result = RunArchive({"formats", "--addons", empty.Path()});
	EXPECT_EQ(1, result.status);
	EXPECT_NE(std::string::npos, result.err.find("no add-ons in")) << result.err;
}

TEST(CliUsage, AModuleThatIsNoAddOnIsListedAsNotUsable)
{
	TempDir dir;
	// The suffix is that of a loadable module, but the content cannot be loaded.
	WriteFile(dir / "broken.so", "not a shared object");
	ASSERT_EQ(0, Shell("cp " + Quote(std::string(kProbeAddons) + "/fmt_probe.so") + " "
		+ Quote(dir.Path())));
	CliResult result = RunArchive({"formats", "--json", "--addons", dir.Path()});
	ASSERT_EQ(0, result.status) << result.err;
	Json json;
	ASSERT_TRUE(ParseJson(result.out, json)) << result.out;
	// Both modules get an entry, and the command still exits with 0. The indexes below count on
	// the order of names, broken.so before fmt_probe.so.
	ASSERT_EQ(2u, json.Size());
	EXPECT_TRUE(json[0].Has("problem"));
	EXPECT_EQ("probe", json[1]["type"].text);
}

}	// namespace
