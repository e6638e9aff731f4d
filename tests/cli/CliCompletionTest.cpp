// The bash completion: what it offers is what the command takes, and names that come from an
// archive are offered quoted, never run.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kCompletion = std::string(SOURCE_DIR) + "/packaging/archive.bash-completion";

// The words offered for the last word of the line, one a line.
std::string Offered(const TempDir& dir, const std::vector<std::string>& words)
{
	std::string line;
	for (const std::string& word : words)
		line += " " + Quote(word);
	std::string script = "source " + Quote(kCompletion) + "; COMP_WORDS=(" + Quote(kArchiveCommand)
		+ line + "); COMP_CWORD=" + std::to_string(words.size()) + "; COMPREPLY=(); _archive; "
		"printf '%s\\n' \"${COMPREPLY[@]}\" > offered.txt";
	EXPECT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && bash -c " + Quote(script)));
	return ReadFile(dir / "offered.txt");
}

TEST(CliCompletion, MembersAreOfferedQuotedAndNeverRun)
{
	if (!AddonBuilt("tar"))
		GTEST_SKIP() << "fmt_tar is not built";
	TempDir dir;
	MakeDirs(dir / "src/sub dir");
	WriteFile(dir / "src/sub dir/a b.txt", "a\n");
	WriteFile(dir / "src/$(touch ran)", "x\n");
	ASSERT_EQ(0, Shell("tar -cf " + Quote(dir / "x.tar") + " -C " + Quote(dir / "src") + " ."));
	std::string offered = Offered(dir, {"extract", dir / "x.tar", "./sub"});
	EXPECT_EQ("./sub\\ dir/\n./sub\\ dir/a\\ b.txt\n", offered);
	std::string all = Offered(dir, {"delete", dir / "x.tar", ""});
	EXPECT_NE(std::string::npos, all.find("./\\$\\(touch\\ ran\\)")) << all;
	EXPECT_FALSE(Exists(dir / "ran"));

	// Each word offered for --set is one the command takes.
	if (AddonBuilt("gzip")) {
		std::string set = Offered(dir, {"create", "y.tar.gz", "--set", "Compression"});
		EXPECT_NE(std::string::npos, set.find("Compression\\ Level/9\\ \\(Best\\)\n")) << set;
		WriteFile(dir / "f", "f\n");
		CliResult created = RunArchive({"create", "y.tar.gz", "f", "--set",
			"Compression Level/9 (Best)"}, {"", dir.Path(), {}});
		EXPECT_EQ(0, created.status) << created.err;
	}
	EXPECT_NE(std::string::npos, Offered(dir, {"extract", "x.tar", "--h"}).find("--here"));
}

}	// namespace
