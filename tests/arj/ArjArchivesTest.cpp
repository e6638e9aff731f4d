// The real arj on archives it did not make here the ordinary way: members stored on Windows,
// encrypted members, volume sets, names that arj's own matching gets wrong, names holding line
// ends, and a destination holding a symbolic link. The add-on is loaded as the host loads it.
#include "ArjTestSupport.h"
#include "RealToolSupport.h"

#include "ArchiverAddon.h"

#include <MenuItem.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

typedef std::vector<std::string> Names;

class ArjArchivesTest : public ArjToolTest {
protected:
	status_t TestArchive(ProgressRecorder* progress = nullptr)
	{
		// The report is the caller's to release; null at the start keeps the delete[] harmless
		// when none is given.
		char* report = nullptr;
		status_t result = fAddon->Test(report, progress ? progress->Messenger() : nullptr,
			nullptr);
		delete[] report;
		return result;
	}

	// Files and folders below root, folders with a trailing "/".
	static std::set<std::string> TreeBelow(const std::string& root)
	{
		std::set<std::string> tree;
		for (const auto& [path, content] : FilesBelow(root)) {
			tree.insert(path);
			for (size_t slash = path.find('/'); slash != std::string::npos;
					slash = path.find('/', slash + 1))
				tree.insert(path.substr(0, slash + 1));
		}
		return tree;
	}

};

}	// namespace

TEST_F(ArjArchivesTest, FoldersStoredOnWindowsAreListedAsFolders)
{
	std::string archive = fDir / "arj32-folders.arj";
	// The fixture is copied into the test's own folder, so nothing done here can touch the stored
	// file.
	WriteFile(archive, ReadFile(std::string(FIXTURE_DIR) + "/arj/arj32-folders.arj"));
	entry_ref ref = RefFor(archive);
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	std::map<std::string, bool> listed;
	// The entries are read directly because the names alone do not show the folder flag, which is
	// checked here beside the trailing "/".
	for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
		listed[entry->fPathStr] = entry->fIsDir;
	}
	EXPECT_EQ((std::map<std::string, bool>{{"Docs/", true}, {"Docs/Sub/", true},
		{"Empty/", true}, {"Docs/readme.txt", false}, {"zero.txt", false}}), listed);

	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", nullptr, &progress))
		<< fAddon->ErrorText();
	struct stat info;
	// "Empty" and "zero.txt" both have no content. Only their types on disk show that the one
	// became a folder and the other a file.
	EXPECT_TRUE(stat((fDir / "out/Empty").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
	EXPECT_TRUE(stat((fDir / "out/zero.txt").c_str(), &info) == 0 && S_ISREG(info.st_mode));
	EXPECT_EQ("read me\n", ReadFile(fDir / "out/Docs/readme.txt"));
}

TEST_F(ArjArchivesTest, EncryptedMembersNeedTheirPassword)
{
	Put("src/secret.txt", "the secret\n");
	Put("src/plain.txt", "plain\n");
	// arj itself makes the archive, and only "secret.txt" goes in. Opening it below needs no
	// password, since the names are not encrypted.
	ASSERT_EQ(0, ShellIn(fDir / "src", "arj a -i -gpw.1 ../enc.arj secret.txt >/dev/null"));
	entry_ref ref = RefFor(fDir / "enc.arj");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	EXPECT_TRUE(fAddon->PasswordRequired());

	struct Case {
		const char* what;
		const char* password;
		status_t expected;
	} cases[] = {
		{"no password", "", RESULT_PASSWORD_ERROR},
		{"a wrong one", "wrong", RESULT_PASSWORD_ERROR},
		{"the right one", "pw.1", RESULT_DONE},
	};
	int n = 0;
	for (const Case& c : cases) {
		fAddon->SetPassword(c.password);
		fAddon->ClearErrorText();
		ProgressRecorder progress;
		EXPECT_EQ(c.expected, TestArchive(&progress)) << c.what << ": " << fAddon->ErrorText();
		// A new folder for each case: a file found there can only come from this round, which the
		// check for its absence relies on.
		std::string folder = fDir / ("out" + std::to_string(n++));
		EXPECT_EQ(c.expected, ExtractInto(folder, nullptr, &progress))
			<< c.what << ": " << fAddon->ErrorText();
		if (c.expected == RESULT_DONE)
			EXPECT_EQ("the secret\n", ReadFile(folder + "/secret.txt")) << c.what;
		else {
			// A garbled member must not leave a file of garbage behind, and the error has to name
			// it so the user knows what failed.
			EXPECT_FALSE(Exists(folder + "/secret.txt")) << c.what;
			EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("secret.txt"))
				<< c.what << ": " << fAddon->ErrorText();
		}
	}

	// Adding with a password garbles what is added.
	fAddon->SetPassword("pw.2");
	BMessage files = PathsMessage({"plain.txt"});
	BMessage added;
	ASSERT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr)) << fAddon->ErrorText();
	EXPECT_NE(0, ShellIn(fDir.Path(), "arj t -i enc.arj plain.txt >/dev/null"));
	EXPECT_EQ(0, ShellIn(fDir.Path(), "arj t -i -gpw.2 enc.arj plain.txt >/dev/null"));
}

TEST_F(ArjArchivesTest, AnAddReplacesMembersWhoseNamesArjMatchesWrongly)
{
	const Names names = {"br[1].txt", "back\\slash.txt", "dir/sub/deep [x].txt", "star*.txt",
		"plain.txt"};
	for (const std::string& name : names)
		Put("src/" + name, "one\n");
	// Read as a pattern, "br[1].txt" fits this name and not its own. It is in the source folder
	// but never asked for, so it must not turn up in the archive.
	Put("src/br1.txt", "a decoy for [1]\n");
	std::string archive = CreatedArchive(fAddon.Get(), fDir / "t.arj", fDir / "src", names);
	// The new content shows on extraction whether a member was replaced or the old one was kept.
	for (const std::string& name : names)
		Put("src/" + name, "two\n");
	BMessage files = PathsMessage(names);
	BMessage added;
	// Called to open the archive in the add-on before the change; the names it returns are not
	// needed yet.
	ListedNames(fAddon.Get(), archive);
	ASSERT_EQ(RESULT_DONE, fAddon->Add(false, (fDir / "src").c_str(), &files, &added, nullptr,
		nullptr)) << fAddon->ErrorText();
	Names listed = ListedNames(fAddon.Get(), archive);
	// The set comparison below cannot see a name listed twice, as happens when the old member
	// stays beside the new one. The count can.
	EXPECT_EQ(names.size(), listed.size()) << "each name once";
	EXPECT_EQ(NameSet(names), NameSet(listed));
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "out", nullptr)) << fAddon->ErrorText();
	for (const std::string& name : names)
		EXPECT_EQ("two\n", ReadFile(fDir / ("out/" + name))) << name;
	EXPECT_FALSE(Exists(fDir / "out/br1.txt"));
}

TEST_F(ArjArchivesTest, AVolumeSetOpensFromAnyVolume)
{
	MakeVolumeSet();
	// The bytes of all five volumes, to be compared after the refused changes.
	std::map<std::string, std::string> before;
	for (const char* volume : {"set.arj", "set.a01", "set.a02", "set.a03", "set.a04"})
		before[volume] = ReadFile(fDir / volume);
	// A volume from the middle of the set: the add-on has to find the first one by itself.
	entry_ref ref = RefFor(fDir / "set.a02");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr)) << fAddon->ErrorText();
	std::map<std::string, std::string> listed;
	for (int32 i = 0; i < fAddon->fEntriesList.CountItems(); i++) {
		ArchiveEntry* entry = static_cast<ArchiveEntry*>(fAddon->fEntriesList.ItemAt(i));
		// A member split between two volumes appears in both. It must become one entry, with the
		// whole 60000 bytes as its size and not the size of a part.
		EXPECT_EQ(0u, listed.count(entry->fPathStr)) << "listed once: " << entry->fPathStr;
		listed[entry->fPathStr] = entry->fSizeStr;
	}
	EXPECT_EQ((std::map<std::string, std::string>{{"f0", "60000"}, {"f1", "60000"},
		{"f2", "60000"}, {"f3", "60000"}}), listed);

	ProgressRecorder testing;
	EXPECT_EQ(RESULT_DONE, TestArchive(&testing)) << fAddon->ErrorText();
	// The list is compared in order and with repeats, so a member that goes on in the next volume
	// may be reported only once.
	EXPECT_EQ((Names{"f0", "f1", "f2", "f3"}), testing.Texts());
	ProgressRecorder extracting;
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "whole", nullptr, &extracting))
		<< fAddon->ErrorText();
	EXPECT_EQ(FilesBelow(fDir / "vol"), FilesBelow(fDir / "whole"));
	EXPECT_EQ((Names{"f0", "f1", "f2", "f3"}), extracting.Texts());

	// No change to a set.
	BMessage files = PathsMessage({"f0"});
	BMessage added;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, (fDir / "vol").c_str(), &files, &added,
		nullptr, nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("volume"));
	char* report = nullptr;
	BMessage request = PathsMessage({"f1"});
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Delete(report, &request, nullptr, nullptr));
	for (const auto& [volume, data] : before)
		EXPECT_EQ(data, ReadFile(fDir / volume)) << volume;

	// A missing volume is named.
	unlink((fDir / "set.a03").c_str());
	fAddon->ClearErrorText();
	EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(fDir / "broken", nullptr, &extracting));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("set.a03"))
		<< fAddon->ErrorText();
	unlink((fDir / "set.arj").c_str());
	fAddon->ClearEntries();
	fAddon->ClearErrorText();
	// The reference still names "set.a02", which is there; the error has to name the absent first
	// volume instead.
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Open(&ref, nullptr));
	EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("set.arj"))
		<< fAddon->ErrorText();
}

TEST_F(ArjArchivesTest, AVolumeSetMadeByTheAddOnIsReadByArj)
{
	Put("src/small.txt", "small\n");
	// Random bytes do not compress, so 90000 of them fill at least three volumes of 30000 and both
	// ".a01" and ".a02" must exist.
	ASSERT_EQ(0, ShellIn(fDir / "src", "head -c 90000 /dev/urandom >big.bin"));
	BMessage files = PathsMessage({"big.bin", "small.txt"});
	files.AddInt64("volume size", 30000);
	BMessage added;
	BPath path((fDir / "made.arj").c_str());
	ASSERT_EQ(RESULT_DONE, fAddon->Create(&path, (fDir / "src").c_str(), &files, &added,
		nullptr, nullptr)) << fAddon->ErrorText();
	EXPECT_TRUE(Exists(fDir / "made.a01"));
	EXPECT_TRUE(Exists(fDir / "made.a02"));
	EXPECT_EQ(0, ShellIn(fDir.Path(), "arj x -i -y -v made.arj back/ >/dev/null"));
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "back"));

	// After .a99 arj goes on with .100.
	ASSERT_EQ(0, ShellIn(fDir / "src", "mkdir many && head -c 1010000 /dev/urandom >many/r.bin"));
	BMessage huge = PathsMessage({"r.bin"});
	huge.AddInt64("volume size", 10000);
	BPath hundred((fDir / "hundred.arj").c_str());
	ASSERT_EQ(RESULT_DONE, fAddon->Create(&hundred, (fDir / "src/many").c_str(), &huge, &added,
		nullptr, nullptr)) << fAddon->ErrorText();
	EXPECT_TRUE(Exists(fDir / "hundred.101"));
	EXPECT_EQ(0, ShellIn(fDir.Path(), "arj t -i -y -v hundred.arj >/dev/null"));
	// Opened from a volume with the longer numbering, so finding the first volume has to work from
	// ".100" as well as from ".a02".
	entry_ref later = RefFor(fDir / "hundred.100");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&later, nullptr)) << fAddon->ErrorText();
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "hundred out", nullptr)) << fAddon->ErrorText();
	EXPECT_EQ(ReadFile(fDir / "src/many/r.bin"), ReadFile(fDir / "hundred out/r.bin"));

	// Too small for arj, or in the way of a file: refused, nothing written.
	BMessage tiny = PathsMessage({"small.txt"});
	tiny.AddInt64("volume size", 5000);
	BPath other((fDir / "tiny.arj").c_str());
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Create(&other, (fDir / "src").c_str(), &tiny,
		&added, nullptr, nullptr));
	EXPECT_FALSE(Exists(fDir / "tiny.arj"));
	// Only a later volume's name is taken; "again.arj" itself is free. Looking at the first name
	// alone would miss this and overwrite the user's file.
	WriteFile(fDir / "again.a01", "the user's own");
	BPath again((fDir / "again.arj").c_str());
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Create(&again, (fDir / "src").c_str(), &files,
		&added, nullptr, nullptr));
	EXPECT_EQ("the user's own", ReadFile(fDir / "again.a01"));
	EXPECT_FALSE(Exists(fDir / "again.arj"));
}

TEST_F(ArjArchivesTest, NothingIsWrittenThroughALinkInTheDestination)
{
	Put("s/sub/b.bin", "b\n");
	Put("s/top.txt", "top\n");
	ASSERT_EQ(0, ShellIn(fDir / "s", "arj a -i -r ../a.arj 'sub/*' top.txt >/dev/null"));
	MakeDirs(fDir / "outside");
	entry_ref ref = RefFor(fDir / "a.arj");
	ASSERT_EQ(RESULT_DONE, fAddon->Open(&ref, nullptr));
	// Extracting everything and extracting by name are both tried, as each has to notice the link.
	struct Case {
		const char* what;
		bool named;
	} cases[] = {{"whole archive", false}, {"named member", true}};
	int n = 0;
	for (const Case& c : cases) {
		std::string destination = fDir / ("d" + std::to_string(n++));
		MakeDirs(destination);
		// With this link in place, "sub/b.bin" would land in "outside", beyond the folder the user
		// chose.
		ASSERT_EQ(0, symlink((fDir / "outside").c_str(), (destination + "/sub").c_str()));
		BMessage request = PathsMessage({"sub/b.bin", "top.txt"});
		ProgressRecorder progress;
		EXPECT_EQ(RESULT_ERRORS_FOUND, ExtractInto(destination, c.named ? &request : nullptr,
			&progress)) << c.what;
		EXPECT_NE(std::string::npos, std::string(fAddon->ErrorText()).find("sub/b.bin"))
			<< c.what;
		EXPECT_TRUE(FilesBelow(fDir / "outside").empty()) << c.what;
		// One refused member does not stop the rest: the call reports an error, yet "top.txt" is
		// written.
		EXPECT_EQ("top\n", ReadFile(destination + "/top.txt")) << c.what;
	}
	// A link that stays inside the destination is no way out.
	std::string inside = fDir / "inside";
	MakeDirs(inside + "/real");
	// A relative target is resolved from the folder the link is in, so "sub" leads to
	// "inside/real" and the member is written there.
	ASSERT_EQ(0, symlink("real", (inside + "/sub").c_str()));
	EXPECT_EQ(RESULT_DONE, ExtractInto(inside, nullptr)) << fAddon->ErrorText();
	EXPECT_EQ("b\n", ReadFile(inside + "/real/b.bin"));
}

TEST_F(ArjArchivesTest, NamesHoldingLineEnds)
{
	// arj's output is read by lines, and this name spreads over two of them. Split at the line end
	// it would give "a" and "b.txt", neither of which is a member.
	const std::string odd = "a\nb.txt";
	Put("src/" + odd, "odd\n");
	Put("src/ok.txt", "ok\n");
	BMessage added;
	std::string archive = CreatedArchive(fAddon.Get(), fDir / "nl.arj", fDir / "src",
		{odd, "ok.txt"}, &added);
	EXPECT_EQ(NameSet({odd, "ok.txt"}), NameSet(StringsOf(added)));
	EXPECT_EQ(NameSet({odd, "ok.txt"}), NameSet(ListedNames(fAddon.Get(), archive)));

	ProgressRecorder testing;
	EXPECT_EQ(RESULT_DONE, TestArchive(&testing)) << fAddon->ErrorText();
	EXPECT_EQ(NameSet({odd, "ok.txt"}), NameSet(testing.Texts()));
	ProgressRecorder extracting;
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "all", nullptr, &extracting))
		<< fAddon->ErrorText();
	EXPECT_EQ(FilesBelow(fDir / "src"), FilesBelow(fDir / "all"));
	EXPECT_EQ(NameSet({odd, "ok.txt"}), NameSet(extracting.Texts()));
	// The same request serves the extraction and the delete below, so both have to pass the line
	// end on to arj unchanged.
	BMessage request = PathsMessage({odd});
	EXPECT_EQ(RESULT_DONE, ExtractInto(fDir / "one", &request)) << fAddon->ErrorText();
	EXPECT_EQ((std::map<std::string, std::string>{{odd, "odd\n"}}), FilesBelow(fDir / "one"));

	char* report = nullptr;
	ProgressRecorder deleting;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, deleting.Messenger(), nullptr))
		<< fAddon->ErrorText();
	EXPECT_EQ((Names{odd}), deleting.Texts());
	// "ok.txt" must survive, and the list is compared whole, so no half of the odd name may remain
	// either.
	EXPECT_EQ((Names{"ok.txt"}), ListedNames(fAddon.Get(), archive));
}

TEST_F(ArjArchivesTest, AFolderAddedWholeGivesEachOfItsFilesOnce)
{
	for (const char* name : {"tree/.hidden", "tree/a b", "tree/[x]", "tree/st*r", "tree/!bang",
			"tree/-T", "tree/back\\slash", "tree/sub/inner", "tree/w[1]/in", "tree/w1/decoy",
			"other/unasked"})
		Put(std::string("src/") + name, name);
	// A link to a file in the same folder. It is expected as a member of its own, "tree/link",
	// with recursion and without.
	ASSERT_EQ(0, symlink("a b", (fDir / "src/tree/link").c_str()));
	// Without recursion the files directly in "tree" remain, eight with the link; the three in
	// "sub", "w[1]" and "w1" drop out. "other/unasked" is in neither list because only "tree" is
	// named.
	struct Case {
		const char* what;
		bool recurse;
		std::set<std::string> expected;
	} cases[] = {
		{"recursing", true, {"tree/.hidden", "tree/a b", "tree/[x]", "tree/st*r", "tree/!bang",
			"tree/-T", "tree/back\\slash", "tree/link", "tree/sub/inner", "tree/w[1]/in",
			"tree/w1/decoy"}},
		{"not recursing", false, {"tree/.hidden", "tree/a b", "tree/[x]", "tree/st*r",
			"tree/!bang", "tree/-T", "tree/back\\slash", "tree/link"}},
	};
	int n = 0;
	for (const Case& c : cases) {
		fAddon->fSettingsMenu->FindItem("Recurse into folders")->SetMarked(c.recurse);
		std::string archive = fDir / ("tree" + std::to_string(n++) + ".arj");
		BMessage added;
		ASSERT_EQ(RESULT_DONE, CreateArchive(fAddon.Get(), archive, fDir / "src", {"tree"},
			&added)) << c.what << ": " << fAddon->ErrorText();
		Names listed = ListedNames(fAddon.Get(), archive);
		// Counts before comparing sets: a file added once by its own name and again through a
		// pattern such as "tree/st*r" would vanish in the set.
		EXPECT_EQ(c.expected.size(), listed.size()) << c.what;
		EXPECT_EQ(c.expected, NameSet(listed)) << c.what;
	}

	// arj takes a member's folders as they stand: one in a folder whose name it would read as
	// a pattern is named, extracted and deleted alone.
	Put("src/w[1]/in", "in w[1]\n");
	Put("src/w1/in", "in w1\n");
	Put("src/b\\s/in", "in b\\s\n");
	std::string archive = CreatedArchive(fAddon.Get(), fDir / "odd.arj", fDir / "src",
		{"w[1]/in", "w1/in", "b\\s/in"});
	for (const std::string name : {"w[1]/in", "b\\s/in"}) {
		// n goes on from the loop above, so the folders are "one 2" and "one 3" and each
		// extraction starts with an empty one.
		std::string folder = fDir / ("one " + std::to_string(n++));
		BMessage request = PathsMessage({name});
		EXPECT_EQ(RESULT_DONE, ExtractInto(folder, &request)) << name << fAddon->ErrorText();
		// Read as a pattern, "w[1]/in" would fetch "w1/in". The three files differ in content, so
		// both the path and the text show which member came out.
		EXPECT_EQ((std::map<std::string, std::string>{{name, ReadFile(fDir / ("src/" + name))}}),
			FilesBelow(folder));
		char* report = nullptr;
		EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr))
			<< name << fAddon->ErrorText();
	}
	// What is left after both deletes is the member that "w[1]/in" would have hit as a pattern.
	EXPECT_EQ((Names{"w1/in"}), ListedNames(fAddon.Get(), archive));
}
