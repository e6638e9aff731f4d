// The settings menu and the switches its marks give, read back from the argument lists.
#include "Z7TestSupport.h"

#include "ArchiverAddon.h"

#include <Menu.h>
#include <MenuItem.h>

#include <algorithm>

namespace {

class Z7MenuTest : public Z7ContractTest {
protected:
	// Runs an add and returns the switches that come from the menu. The list starts with the
	// command "a", and "-bd" is the first fixed switch behind the settings, so {"a", "-mx5",
	// "-mmt", "-ms=off", "-bd", ...} is cut to {"-mx5", "-mmt", "-ms=off"}.
	Args AddSwitches()
	{
		fStandIn.Script("7za", "out Everything is Ok");
		BMessage files = PathsMessage({"f"});
		BMessage added;
		EXPECT_EQ(RESULT_DONE, Z7()->Add(false, nullptr, &files, &added, nullptr, nullptr));
		Args args = LastArgs();
		return Args(args.begin() + 1, std::find(args.begin(), args.end(), "-bd"));
	}

	// The overwrite switch is the third argument of an extraction. Extract's status is ignored
	// because just the argument list matters here, and at() throws on a shorter list instead of
	// reading past its end.
	std::string OverwriteSwitch(bool withMessenger)
	{
		MakeDirs(fDir / "out");
		entry_ref out = RefFor(fDir / "out");
		ProgressRecorder progress;
		Z7()->Extract(&out, nullptr, withMessenger ? progress.Messenger() : nullptr, nullptr);
		return LastArgs().at(2);
	}
};

}	// namespace

TEST_F(Z7MenuTest, MenuHoldsThreeSubmenusWithTheirDefaults)
{
	BMenu* menu = Z7()->fSettingsMenu;
	ASSERT_NE(nullptr, menu);
	EXPECT_STREQ("7zip", menu->Name());
	ASSERT_EQ(3, menu->CountItems());
	const char* titles[] = {"Compression Level", "While Adding", "While Extracting"};
	for (int32 i = 0; i < 3; i++)
		EXPECT_STREQ(titles[i], menu->ItemAt(i)->Label());
	BMenu* level = menu->SubmenuAt(0);
	EXPECT_TRUE(level->IsRadioMode());
	EXPECT_STREQ("5 (Default)", level->FindMarked()->Label());
	BMenu* adding = menu->SubmenuAt(1);
	// Without radio mode the marks are independent, so switching one on leaves its neighbour
	// alone.
	EXPECT_FALSE(adding->IsRadioMode());
	EXPECT_FALSE(adding->ItemAt(0)->IsMarked());
	EXPECT_TRUE(adding->ItemAt(1)->IsMarked());
	ASSERT_NE(nullptr, adding->ItemAt(0)->Message());
	EXPECT_EQ((uint32)MSG_MENU_ITEM, adding->ItemAt(0)->Message()->what);
	EXPECT_STREQ("Always overwrite (Default)", menu->SubmenuAt(2)->FindMarked()->Label());
}

TEST_F(Z7MenuTest, MarksGiveTheAddSwitches)
{
	EXPECT_EQ((Args{"-mx5", "-mmt", "-ms=off"}), AddSwitches());
	SetMark("0 (None)", true);
	SetMark("Use solid blocks", true);
	SetMark("Use multi-threading (for multi CPU PCs)", false);
	// The two marks work in opposite directions: "-mmt" is present while its item is marked,
	// "-ms=off" while its item is not. With both flipped, the level is the sole switch left.
	EXPECT_EQ((Args{"-mx0"}), AddSwitches());
	SetMark("9 (Maximum)", true);
	EXPECT_EQ((Args{"-mx9"}), AddSwitches());
	// No level marked at all: the default level.
	Z7()->fSettingsMenu->FindItem("9 (Maximum)")->SetMarked(false);
	// The solid and multi-threading marks set above still hold, so neither of their switches comes
	// back.
	EXPECT_EQ((Args{"-mx5"}), AddSwitches());
}

// Each new mark replaces the one before it. "Rename extracted files" is still marked at the last
// check, so the "-aoa" there comes from the absent messenger and not from the menu.
TEST_F(Z7MenuTest, MarksGiveTheOverwriteSwitch)
{
	EXPECT_EQ("-aoa", OverwriteSwitch(true));
	const char* labels[] = {"Never overwrite existing files", "Rename existing files",
		"Rename extracted files"};
	const char* switches[] = {"-aos", "-aot", "-aou"};
	for (int i = 0; i < 3; i++) {
		SetMark(labels[i], true);
		EXPECT_EQ(switches[i], OverwriteSwitch(true)) << labels[i];
	}
	// Without a messenger overwriting is unconditional.
	EXPECT_EQ("-aoa", OverwriteSwitch(false));
}
