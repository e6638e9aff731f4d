// The settings menu and the switches its marks put on zip's and unzip's command lines.
#include "ZipTestSupport.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

TEST_F(ZipContractTest, DefaultMenuShape)
{
	BMenu* settings = Zip()->fSettingsMenu;
	ASSERT_NE(nullptr, settings);
	EXPECT_STREQ("zip", settings->Name());
	ASSERT_EQ(3, settings->CountItems());
	const char* titles[] = {"Compression Level", "While Adding", "While Extracting"};
	int32 counts[] = {10, 2, 5};
	for (int32 i = 0; i < 3; i++) {
		ASSERT_NE(nullptr, settings->SubmenuAt(i));
		EXPECT_STREQ(titles[i], settings->SubmenuAt(i)->Name());
		EXPECT_EQ(counts[i], settings->SubmenuAt(i)->CountItems());
		EXPECT_EQ(B_ITEMS_IN_COLUMN, settings->SubmenuAt(i)->Layout());
	}
	BMenu* level = settings->SubmenuAt(0);
	EXPECT_TRUE(level->IsRadioMode());
	EXPECT_STREQ("9 (Best, default)", level->FindMarked()->Label());
	// A level item carries no message, unlike the switches checked below, which must each hold a
	// MSG_MENU_ITEM.
	EXPECT_EQ(nullptr, level->ItemAt(1)->Message());
	EXPECT_STREQ("1 (Fastest)", level->ItemAt(1)->Label());

	struct Check {
		const char* label;
		bool marked;
	} checks[] = {{"Add attributes", true}, {"Recurse into folders", true},
		{"Extract attributes", true}, {"Extract folders", true},
		{"Never overwrite existing files", false}, {"Update files, create if needed", false},
		{"Freshen existing files, create none", false}};
	for (const Check& check : checks) {
		BMenuItem* item = settings->FindItem(check.label);
		ASSERT_NE(nullptr, item) << check.label;
		EXPECT_EQ(check.marked, item->IsMarked()) << check.label;
		ASSERT_NE(nullptr, item->Message()) << check.label;
		EXPECT_EQ((uint32)MSG_MENU_ITEM, item->Message()->what);
		EXPECT_FALSE(item->Menu()->IsRadioMode());
	}
}

TEST_F(ZipContractTest, MarksDriveZipSwitches)
{
	WriteFile(fDir / "f", "x");
	struct Case {
		const char* level;
		bool recurse;
		// This mark adds no zip switch either way: the last row has it off and still expects -y,
		// the level and -r, just like the rows that have it on.
		bool attributes;
		Args expected;
	} cases[] = {
		{"9 (Best, default)", true, true, {"-y", "-9", "-r", CopyOf(Archive()), "f"}},
		{"0 (None)", true, true, {"-y", "-0", "-r", CopyOf(Archive()), "f"}},
		{"5", false, false, {"-y", "-5", CopyOf(Archive()), "f"}},
		{"1 (Fastest)", true, false, {"-y", "-1", "-r", CopyOf(Archive()), "f"}},
	};
	for (const Case& c : cases) {
		// The level menu is in radio mode, so marking one level clears the one before and the
		// cases need no reset.
		SetMark(c.level, true);
		SetMark("Recurse into folders", c.recurse);
		SetMark("Add attributes", c.attributes);
		BMessage files = PathsMessage({"f"});
		BMessage added;
		Zip()->Add(false, fDir.Path().c_str(), &files, &added, nullptr, nullptr);
		EXPECT_EQ(c.expected, WithCopiesNamed(LastArgs())) << c.level;
	}
}

TEST_F(ZipContractTest, MarksDriveUnzipSwitches)
{
	MakeDirs(fDir / "out");
	entry_ref out = RefFor(fDir / "out");
	struct Case {
		// Of the last three marks one at most reaches unzip: never beats freshen and gives -n,
		// update beats freshen and gives -u. Folders off adds -j, and attributes off turns -o into
		// -Jo.
		bool attributes, folders, never, update, freshen;
		Args withMessenger;
		// Without a messenger just the first switch is left: the second row shrinks from -Jo -j to
		// -Jo.
		Args withoutMessenger;
	} cases[] = {
		{true, true, false, false, false, {"-o"}, {"-o"}},
		{false, false, false, false, false, {"-Jo", "-j"}, {"-Jo"}},
		{true, true, true, false, true, {"-o", "-n"}, {"-o"}},
		{true, true, false, true, true, {"-o", "-u"}, {"-o"}},
		{true, false, false, false, true, {"-o", "-j", "-f"}, {"-o"}},
	};
	for (const Case& c : cases) {
		SetMark("Extract attributes", c.attributes);
		SetMark("Extract folders", c.folders);
		SetMark("Never overwrite existing files", c.never);
		SetMark("Update files, create if needed", c.update);
		SetMark("Freshen existing files, create none", c.freshen);
		for (bool messenger : {true, false}) {
			ProgressRecorder progress;
			Zip()->Extract(&out, nullptr, messenger ? progress.Messenger() : nullptr, nullptr);
			Args expected = messenger ? c.withMessenger : c.withoutMessenger;
			for (const std::string& tail : {Archive(), std::string("-d"), fDir / "out"})
				expected.push_back(tail);
			EXPECT_EQ(expected, LastArgs()) << messenger << c.attributes << c.folders;
		}
	}
}
