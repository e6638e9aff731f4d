// Reading and writing the archive comment against the stand-in.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kMarker = "@ (zip file comment below this line)";
const std::string kMembers = "@ a\n@ (comment above this line)\n@ b\nmember note\n"
	"@ (comment above this line)\n";

}	// namespace

class ZipCommentTest : public ZipContractTest {
protected:
	// SetComment leaves its text in the folder passed to it, under the archive's leaf name plus
	// "_mvt_.txt"; tests that pass fTemp look for it here.
	std::string CommentFile() const { return fTemp / "my archive.zip_mvt_.txt"; }

	TempDir fTemp;
};

TEST_F(ZipCommentTest, GetCommentHandsBackUnzipsOutputWhole)
{
	// "outraw" takes what follows its one separating space and turns the two characters \n into a
	// line end, so the second space of the first case belongs to the comment and must survive. An
	// empty comment must come back as "", not as null.
	struct Case {
		std::string script;
		std::string comment;
	} cases[] = {
		{"outraw  first\\n\\nna\xc3\xafve \\n", " first\n\nna\xc3\xafve \n"},
		{"", ""},
	};
	for (const Case& c : cases) {
		fStandIn.Script("unzip", c.script);
		char* comment = nullptr;
		EXPECT_EQ(RESULT_DONE, Zip()->GetComment(comment));
		EXPECT_EQ((Args{"-qq", "-z", Archive()}), LastArgs());
		ASSERT_NE(nullptr, comment);
		EXPECT_EQ(c.comment, comment);
		delete[] comment;
	}
	UseArchive(fDir / "gone.zip");
	// Starts out non-null, so the check below proves that GetComment itself clears the pointer on
	// failure and a caller has nothing to delete.
	char* comment = (char*)"x";
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->GetComment(comment));
	EXPECT_EQ(nullptr, comment);
}

TEST_F(ZipCommentTest, ComplaintsOnTheErrorStreamAreNoComment)
{
	// What unzip and zipnote say of a file that is no zip archive; standard output stays empty.
	const std::string kNoZip = "err [my archive.zip]\n"
		"err   End-of-central-directory signature not found.  Either this file is not\n";
	fStandIn.Script("unzip", kNoZip);
	char* comment = (char*)"untouched";
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->GetComment(comment));
	EXPECT_EQ(nullptr, comment);

	fStandIn.Script("zipnote", "err zipnote warning: missing end signature--probably not a zip"
		" file (did you\nerr zipnote error: Zip file structure invalid (my archive.zip)");
	// Counted after the unzip run above, so the one further call is zipnote's listing run.
	size_t before = fStandIn.Calls().size();
	std::string text = "c";
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->SetComment(&text[0], fTemp.Path().c_str()));
	EXPECT_EQ(before + 1, fStandIn.Calls().size()) << "nothing is written back";
	EXPECT_FALSE(Exists(CommentFile()));
}

TEST_F(ZipCommentTest, SetCommentRewritesTheListingAfterTheMarker)
{
	// The listing is cut at the first line that is the marker, or gets a marker appended when it
	// has none. In the new text every @ and backslash gains a backslash, so "mid @ \" becomes "mid
	// \@ \\". A comment that ends in a line end gets one more, as "one\ntwo\n\n" shows, but "new"
	// gets none.
	struct Case {
		const char* what;
		std::string listing;	// what the first zipnote run prints
		std::string comment;
		std::string written;	// the file and the second run's standard input
	} cases[] = {
		{"old comment replaced", kMembers + kMarker + "\nold\ncomment\n", "new",
			kMembers + kMarker + "\nnew"},
		{"empty comment", kMembers + kMarker + "\nold\n", "", kMembers + kMarker + "\n"},
		{"no marker", kMembers, "c", kMembers + kMarker + "\nc"},
		{"nothing listed", "", "c", kMarker + "\nc"},
		{"marker first", kMarker + "\nold", "c", kMarker + "\nc"},
		{"marker text inside the old comment", kMembers + kMarker + "\nsee " + kMarker + "\n\\"
			+ kMarker + "\n", "c", kMembers + kMarker + "\nc"},
		{"line ends kept", kMembers + kMarker + "\n", "one\ntwo\n\n",
			kMembers + kMarker + "\none\ntwo\n\n\n"},
		{"escapes zipnote reads", kMembers + kMarker + "\n", "@ at\n\\back\nmid @ \\\n",
			kMembers + kMarker + "\n\\@ at\n\\\\back\nmid \\@ \\\\\n\n"},
	};
	for (const Case& c : cases) {
		WriteFile(fStandIn.Dir() / "listing", c.listing);
		// The script does not tell the two runs apart: the -w run prints the listing too, and that
		// must not count as an error.
		fStandIn.Script("zipnote", "outfile " + (fStandIn.Dir() / "listing"));
		size_t before = fStandIn.Calls().size();
		// A copy, because c is const and the pointer passed on is to writable characters; for the
		// empty comment it points at the terminating null.
		std::string comment = c.comment;
		EXPECT_EQ(RESULT_DONE, Zip()->SetComment(&comment[0], fTemp.Path().c_str())) << c.what;
		std::vector<StandInCall> calls = fStandIn.Calls();
		// Must stop the test on a mismatch, since the checks below index both new calls.
		ASSERT_EQ(before + 2, calls.size()) << c.what;
		EXPECT_EQ((Args{fStandIn.ToolPath("zipnote"), Archive()}), calls[before].args);
		EXPECT_EQ((Args{fStandIn.ToolPath("zipnote"), "-w", CopyOf(Archive())}),
			WithCopiesNamed(calls[before + 1].args));
		EXPECT_EQ(c.written, calls[before + 1].input) << c.what;
		EXPECT_EQ(c.written, ReadFile(CommentFile())) << c.what;
		struct stat info;
		ASSERT_EQ(0, lstat(CommentFile().c_str(), &info));
		EXPECT_EQ(0664u, info.st_mode & 0777);
	}
}

TEST_F(ZipCommentTest, PlantedLinkIsReplacedNotFollowed)
{
	std::string victim = fDir / "victim";
	WriteFile(victim, "precious");
	ASSERT_EQ(0, symlink(victim.c_str(), CommentFile().c_str()));
	std::string comment = "c";
	EXPECT_EQ(RESULT_DONE, Zip()->SetComment(&comment[0], fTemp.Path().c_str()));
	EXPECT_EQ("precious", ReadFile(victim));
	struct stat info;
	// lstat looks at the path itself; stat would follow a surviving link and report the victim as
	// a regular file.
	ASSERT_EQ(0, lstat(CommentFile().c_str(), &info));
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(kMarker + "\nc", ReadFile(CommentFile()));
}

TEST_F(ZipCommentTest, FailuresRunNothingOrReportIt)
{
	std::string comment = "c";
	// A folder stands where the file must go: it cannot be made, so zipnote -w is not run.
	MakeDirs(CommentFile());
	// A file inside keeps the folder from being removed by a plain rmdir or remove.
	WriteFile(CommentFile() + "/keep", "x");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->SetComment(&comment[0], fTemp.Path().c_str()));
	ASSERT_EQ(1u, fStandIn.Calls().size());
	EXPECT_EQ((Args{Archive()}), LastArgs());

	fStandIn.Script("zipnote", "err zipnote error: Interrupted (aborting)");
	EXPECT_EQ(RESULT_ERRORS_FOUND, Zip()->SetComment(&comment[0], fDir.Path().c_str()))
		<< "what the second run says on its error stream counts";

	UseArchive(fDir / "gone.zip");
	size_t before = fStandIn.Calls().size();
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, Zip()->SetComment(&comment[0], fTemp.Path().c_str()));
	EXPECT_EQ(before, fStandIn.Calls().size());
}

TEST(ZipCommentWithoutZipnoteTest, SetCommentFailsAndTouchesNothing)
{
	StandIn standIn({"unzip", "zip"});
	std::string oldPath = getenv("PATH");
	// PATH is replaced, not extended, so an installed zipnote cannot be found. It is put back once
	// the add-on has loaded, as the tools are looked up by then.
	setenv("PATH", standIn.BinDir().c_str(), 1);
	LoadedAddon addon("fmt_zip");
	setenv("PATH", oldPath.c_str(), 1);
	ASSERT_NE(nullptr, addon.Get()) << addon.Error();
	ASSERT_EQ(RESULT_OPTIONAL_BINARY_MISSING, addon->fError);

	TempDir dir;
	std::string archive = dir / "a.zip";
	WriteFile(archive, "PK");
	// Open is not called here, so the ref and the path are set by hand; both must name the same
	// file.
	get_ref_for_path(archive.c_str(), &addon->fArchiveRef);
	addon->fArchivePath.SetTo(archive.c_str());
	std::string comment = "c";
	EXPECT_EQ(RESULT_NOT_SUPPORTED, addon->SetComment(&comment[0], dir.Path().c_str()));
	EXPECT_TRUE(standIn.Calls().empty());
	EXPECT_FALSE(Exists(dir / "a.zip_mvt_.txt"));
	EXPECT_EQ("PK", ReadFile(archive));

	standIn.Script("unzip", "outraw still readable\\n");
	char* text = nullptr;
	EXPECT_EQ(RESULT_DONE, addon->GetComment(text)) << "reading needs unzip alone";
	ASSERT_NE(nullptr, text);
	EXPECT_STREQ("still readable\n", text);
	delete[] text;
}
