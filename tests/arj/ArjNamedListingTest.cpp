// Open with a request naming members, against the real arj: the members named are listed and
// no other, whatever else arj's own matching of the names takes in; where a name cannot be put
// to arj exactly, every member is.
#include "ArjTestSupport.h"
#include "RealToolSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

typedef std::vector<std::string> Names;

// Each beside the members arj's reading of it as a pattern, or a looser match of case,
// folders or blanks, would take in too.
const Names kStored = {"a.txt", "A.TXT", "ab.txt", "a?.txt", "a*.txt", "b[1].txt", "b1.txt",
	"back\\slash", "backXslash", "-dash", "with blank", "trail ", "trail", "na\xc3\xafve",
	"naXve", "!bang", "$HOME.txt", "q\"uote's", "a\nb.txt", "sub/a.txt", "sub/x.txt",
	"Sub/a.txt", "w[1]/in", "w1/in", "a*/x", "ab/x", "-d/x", " lead/x", "!top/in"};

class ArjNamedListingTest : public ArjToolTest {
protected:
	void SetUp() override
	{
		ArjToolTest::SetUp();
		for (const std::string& name : kStored)
			Put("src/" + name, name + "\n");
		ASSERT_EQ(0, ShellIn(fDir / "src", "arj a -r -y ../named.arj '*' >/dev/null"));
	}

	std::set<std::string> ListedFor(const std::string& archive, const Names& request)
	{
		fAddon->ClearEntries();
		fAddon->ClearErrorText();
		entry_ref ref = RefFor(archive);
		BMessage message = PathsMessage(request);
		EXPECT_EQ(RESULT_DONE, fAddon->Open(&ref, &message)) << fAddon->ErrorText();
		std::set<std::string> listed;
		for (const auto& [path, folder] : EntryNames(fAddon.Get()))
			EXPECT_TRUE(listed.insert(path).second) << "listed twice: " << path;
		return listed;
	}

	std::string Archive() const { return fDir / "named.arj"; }
};

}	// namespace

TEST_F(ArjNamedListingTest, EachMemberNamedAloneIsListedAlone)
{
	for (const std::string& name : kStored) {
		if (name == "!top/in")
			continue;
		EXPECT_EQ(std::set<std::string>{name}, ListedFor(Archive(), {name})) << name;
	}
}

TEST_F(ArjNamedListingTest, RequestsListTheirMembersOrEveryMember)
{
	const std::set<std::string> every = NameSet(kStored);
	struct Case {
		const char* what;
		Names request;
		std::set<std::string> listed;
	} cases[] = {
		{"several", {"a.txt", "sub/x.txt", "a*/x", "a.txt"}, {"a.txt", "sub/x.txt", "a*/x"}},
		{"one missing", {"a.txt", "missing.txt"}, {"a.txt"}},
		{"none there", {"missing.txt", "sub/A.TXT"}, {}},
		{"a folder's name", {"sub"}, {}},
		// arj finds no path with folders that begins with "!"; it reads an empty name, or one
		// ending in "/", as the top folder's members.
		{"a folder beginning with !", {"a.txt", "!top/in"}, every},
		{"a name ending in /", {"sub/"}, every},
		{"an empty name", {""}, every},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.listed, ListedFor(Archive(), c.request)) << c.what;
}

TEST_F(ArjNamedListingTest, AnEncryptedMemberNamedAsksForItsPassword)
{
	Put("enc/secret.txt", "the secret\n");
	Put("enc/plain.txt", "plain\n");
	ASSERT_EQ(0, ShellIn(fDir / "enc", "arj a -i -gpw.1 ../enc.arj secret.txt >/dev/null"
		" && arj a -i ../enc.arj plain.txt >/dev/null"));
	EXPECT_EQ(std::set<std::string>{"secret.txt"}, ListedFor(fDir / "enc.arj", {"secret.txt"}));
	EXPECT_TRUE(fAddon->PasswordRequired());
	EXPECT_EQ(std::set<std::string>{"plain.txt"}, ListedFor(fDir / "enc.arj", {"plain.txt"}));
	EXPECT_FALSE(fAddon->PasswordRequired()) << "the member named needs none";
}

TEST_F(ArjNamedListingTest, AVolumeSetListsEveryMember)
{
	MakeVolumeSet();
	for (const char* volume : {"set.arj", "set.a02"})
		EXPECT_EQ((std::set<std::string>{"f0", "f1", "f2", "f3"}),
			ListedFor(fDir / volume, {"f1"})) << volume;
}

TEST_F(ArjNamedListingTest, FoldersStoredOnWindowsNamedAreFolders)
{
	std::string archive = fDir / "arj32-folders.arj";
	WriteFile(archive, ReadFile(std::string(FIXTURE_DIR) + "/arj/arj32-folders.arj"));
	ListedFor(archive, {"Empty", "zero.txt", "Docs/Sub", "Docs/readme.txt"});
	std::vector<std::pair<std::string, bool>> listed = EntryNames(fAddon.Get());
	EXPECT_EQ((std::map<std::string, bool>{{"Empty/", true}, {"zero.txt", false},
		{"Docs/Sub/", true}, {"Docs/readme.txt", false}}),
		(std::map<std::string, bool>(listed.begin(), listed.end())));
}
