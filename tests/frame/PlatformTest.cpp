// The platform pieces the add-ons lean on: messages, messengers, menus, paths and entries.
#include "TestSupport.h"

#include <Entry.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Mime.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(MessageTest, TypedFieldsAddFindRemoveAndCopy)
{
	BMessage message('test');
	message.AddString("path", "a");
	message.AddString("path", "b c");
	message.AddFloat("delta", 1.5f);
	// The refused add must also leave the field as it was: the count below is still 2.
	EXPECT_EQ(B_BAD_TYPE, message.AddInt32("path", 3)) << "a field keeps one type";

	type_code type;
	int32 count;
	ASSERT_EQ(B_OK, message.GetInfo("path", &type, &count));
	EXPECT_EQ(B_STRING_TYPE, type);
	EXPECT_EQ((type_code)'CSTR', type);
	EXPECT_EQ(2, count);
	EXPECT_EQ(B_NAME_NOT_FOUND, message.GetInfo("none", &type, &count));

	const char* text;
	ASSERT_EQ(B_OK, message.FindString("path", 1, &text));
	EXPECT_STREQ("b c", text);
	// Two strings have indexes 0 and 1, so 2 is the first one out of range. The field exists,
	// hence a bad index and not a missing name.
	EXPECT_EQ(B_BAD_INDEX, message.FindString("path", 2, &text));
	float delta;
	// Asking for the wrong type is told apart from asking for an unknown name.
	EXPECT_EQ(B_BAD_TYPE, message.FindFloat("path", &delta));
	ASSERT_EQ(B_OK, message.FindFloat("delta", &delta));
	EXPECT_FLOAT_EQ(1.5f, delta);

	// Copied before the field is removed, so the copy must hold its own data to still list both
	// strings afterwards.
	BMessage copy(message);
	message.RemoveName("path");
	EXPECT_FALSE(message.HasString("path"));
	EXPECT_EQ(std::vector<std::string>({"a", "b c"}), StringsOf(copy));
	EXPECT_EQ((uint32)'test', copy.what);
}

// Holds its answer back until the test fulfils the promise, so the test decides when the sender
// may go on.
class Answerer : public BLooper {
public:
	explicit Answerer(std::future<void> release) : fRelease(std::move(release)) {}
	void MessageReceived(BMessage* message) override
	{
		// Runs in the looper's thread. wait() leaves the future usable, unlike get(), so a further
		// message would pass straight through once the promise is kept.
		fRelease.wait();
		BMessage reply('rply');
		reply.AddString("seen", message->what == 'ping' ? "ping" : "other");
		message->SendReply(&reply);
	}
	std::future<void> fRelease;
};

TEST(MessengerTest, SynchronousSendBlocksUntilTheReceiverReplies)
{
	std::promise<void> release;
	// Made with new and not deleted here, because a looper that has been run deletes itself on
	// Quit.
	Answerer* looper = new Answerer(release.get_future());
	looper->Run();
	BMessenger messenger(looper);

	// Set by the sender thread and read by this one, hence atomic.
	std::atomic<bool> returned(false);
	BMessage reply;
	std::thread sender([&] {
		BMessage ping('ping');
		EXPECT_EQ(B_OK, messenger.SendMessage(&ping, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT));
		returned = true;
	});
	// Long enough for a send that does not wait to return and be noticed.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_FALSE(returned) << "the send returned before the receiver answered";
	// Has to come before join: the sender waits for the reply, and the looper waits for this
	// promise.
	release.set_value();
	sender.join();
	EXPECT_TRUE(returned);
	EXPECT_EQ((uint32)'rply', reply.what);
	const char* seen;
	ASSERT_EQ(B_OK, reply.FindString("seen", &seen));
	EXPECT_STREQ("ping", seen);
	looper->Quit();
}

TEST(MessengerTest, FiniteReplyTimeoutAndUnansweredMessages)
{
	class Silent : public BLooper {
	public:
		void MessageReceived(BMessage*) override
		{
			// Ten times the 20 ms reply timeout used below, so the first send gives up while its
			// message is still being handled.
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
	};
	Silent* looper = new Silent;
	looper->Run();
	BMessenger messenger(looper);
	BMessage message('ping'), reply;
	// Timeouts are in microseconds: 20000 is 20 ms.
	EXPECT_EQ(B_TIMED_OUT, messenger.SendMessage(&message, &reply, B_INFINITE_TIMEOUT, 20000));
	// Handled without an answer: the sender gets B_NO_REPLY instead of waiting forever.
	EXPECT_EQ(B_OK, messenger.SendMessage(&message, &reply));
	// The send itself succeeds. That nobody answered is told by the reply's what, so callers have
	// to look at both.
	EXPECT_EQ((uint32)B_NO_REPLY, reply.what);
	looper->Quit();
	// The looper is gone after Quit, so the pointer may no longer be used. The messenger can still
	// be asked and reports that its target has vanished.
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage(&message, &reply));
}

TEST(ListTest, RemoveItemsTakesWhatIsThereOfARangeRunningPastTheEnd)
{
	struct Case {
		int32 count;		// items 0, 1, ... in the list
		int32 index;
		int32 remove;
		// True whenever the index lies within 0 to count and the number to remove is not negative,
		// even if nothing is there to take. With 3 items, index 2 and 2 to remove, only item 2
		// goes and {0, 1} stays.
		bool result;
		std::vector<intptr_t> left;
	} cases[] = {
		{6, 0, 2, true, {2, 3, 4, 5}},
		{3, 2, 2, true, {0, 1}},		// runs past the end
		{1, 0, 2, true, {}},
		{2, 2, 2, true, {0, 1}},		// at the end: nothing to remove
		{2, 3, 1, false, {0, 1}},		// beyond the end
		{2, -1, 1, false, {0, 1}},
		{2, 0, -1, false, {0, 1}},
	};
	for (const Case& c : cases) {
		BList list;
		// The items are plain numbers cast to pointers and are never dereferenced. Item 0 is a
		// null pointer, which the list must count like the others.
		for (intptr_t i = 0; i < c.count; i++)
			list.AddItem(reinterpret_cast<void*>(i));
		EXPECT_EQ(c.result, list.RemoveItems(c.index, c.remove)) << c.count << " " << c.index;
		std::vector<intptr_t> left;
		for (int32 i = 0; i < list.CountItems(); i++)
			left.push_back(reinterpret_cast<intptr_t>(list.ItemAt(i)));
		EXPECT_EQ(c.left, left) << c.count << " " << c.index << " " << c.remove;
	}
}

TEST(ListTest, TarHidesAllButTheFirstTwoAndTheFifthAndSixthOfAShortColumnList)
{
	LoadedAddon tar("fmt_tar");
	if (tar.Get() == nullptr)
		GTEST_SKIP() << "fmt_tar is not built: " << tar.Error();
	// Goes from an empty list to one column past index 5, to show that missing columns are not
	// asked for. 5 columns hide {2, 3}, and 7 hide {2, 3, 6}.
	for (intptr_t columns = 0; columns <= 7; columns++) {
		BList list;
		for (intptr_t i = 0; i < columns; i++)
			list.AddItem(reinterpret_cast<void*>(i));
		// Compared in order as well as by content, so the hidden columns must come in the order of
		// the list.
		BList hidden = tar->HiddenColumns(&list);
		std::vector<intptr_t> expected, got;
		for (intptr_t i = 0; i < columns; i++)
			if (i != 0 && i != 1 && i != 4 && i != 5)
				expected.push_back(i);
		for (int32 i = 0; i < hidden.CountItems(); i++)
			got.push_back(reinterpret_cast<intptr_t>(hidden.ItemAt(i)));
		EXPECT_EQ(expected, got) << columns << " columns";
	}
}

TEST(MenuTest, RadioModeKeepsOneMark)
{
	BMenu menu("Level", B_ITEMS_IN_COLUMN);
	menu.SetRadioMode(true);
	BMenuItem* items[3];
	// The menu owns its items and deletes them, so the array only borrows the pointers.
	for (int i = 0; i < 3; i++)
		menu.AddItem(items[i] = new BMenuItem(std::to_string(i).c_str(), nullptr));
	items[0]->SetMarked(true);
	// In radio mode marking one item must take the mark off the other, which nobody unmarks by
	// hand.
	items[2]->SetMarked(true);
	EXPECT_FALSE(items[0]->IsMarked());
	EXPECT_EQ(items[2], menu.FindMarked());
	EXPECT_EQ(2, menu.IndexOf(menu.FindMarked()));
	EXPECT_EQ(&menu, items[1]->Menu());

	// Without radio mode the marks are independent of each other.
	BMenu checks("Options");
	BMenuItem* a = new BMenuItem("a", new BMessage('amis'));
	BMenuItem* b = new BMenuItem("b", new BMessage('amis'));
	checks.AddItem(a);
	checks.AddItem(b);
	a->SetMarked(true);
	b->SetMarked(true);
	EXPECT_TRUE(a->IsMarked() && b->IsMarked()) << "check menus keep every mark";
	EXPECT_EQ((uint32)'amis', a->Message()->what);
}

TEST(MenuTest, FindItemSearchesSubmenus)
{
	BMenu settings("zip", B_ITEMS_IN_COLUMN);
	BMenu* level = new BMenu("Compression level", B_ITEMS_IN_COLUMN);
	BMenu* deep = new BMenu("Deeper");
	deep->AddItem(new BMenuItem("Hidden item", nullptr));
	level->AddItem(new BMenuItem("Fastest", nullptr));
	// Adding a menu wraps it in an item that carries the menu's name, which is why "Compression
	// level" can be found as a label too.
	level->AddItem(deep);
	settings.AddItem(level);
	BMenuItem* found = settings.FindItem("Hidden item");
	ASSERT_NE(nullptr, found);
	// Menu() names the menu that directly holds the item, two levels down here, and not the one
	// that was searched.
	EXPECT_EQ(deep, found->Menu());
	EXPECT_EQ(level, settings.FindItem("Fastest")->Menu());
	EXPECT_NE(nullptr, settings.FindItem("Compression level"));
	// A label has to match as a whole: "Fast" is only the beginning of "Fastest".
	EXPECT_EQ(nullptr, settings.FindItem("Fast"));
}

TEST(PathTest, SetToNormalisesLeafAndParent)
{
	// The rows cover doubled slashes, "." and "..", a separate leaf, and the root, whose leaf is
	// empty. In "/x/../../y" the second ".." is already at the root and stays there, which gives
	// "/y".
	struct Case {
		const char* dir;
		const char* leaf;
		const char* path;
		const char* leafName;
	} cases[] = {
		{"/a//b/./c/", nullptr, "/a/b/c", "c"},
		{"/a/b/../c", nullptr, "/a/c", "c"},
		{"/a", "b c.zip", "/a/b c.zip", "b c.zip"},
		{"/", nullptr, "/", ""},
		{"/x/../../y", nullptr, "/y", "y"},
	};
	for (const Case& c : cases) {
		// The last argument asks for normalising. None of these folders has to exist.
		BPath path(c.dir, c.leaf, true);
		ASSERT_EQ(B_OK, path.InitCheck()) << c.dir;
		EXPECT_STREQ(c.path, path.Path());
		EXPECT_STREQ(c.leafName, path.Leaf());
	}
	BPath parent;
	ASSERT_EQ(B_OK, BPath("/a/b/c").GetParent(&parent));
	EXPECT_STREQ("/a/b", parent.Path());
	// A leaf is appended to the folder, so an absolute one is refused.
	EXPECT_EQ(B_BAD_VALUE, BPath("/a", "/abs").InitCheck());

	char cwd[4096];
	ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
	EXPECT_EQ(std::string(cwd) + "/rel", BPath("rel").Path()) << "relative to the current folder";
}

TEST(EntryTest, ExistsFolderLinksRefAndTime)
{
	TempDir dir;
	WriteFile(dir / "file", "x");
	mkdir((dir / "folder").c_str(), 0755);
	// Link targets are relative to the folder the link lies in, so this one names the folder made
	// just above.
	symlink("folder", (dir / "link").c_str());
	symlink("nowhere", (dir / "dangling").c_str());

	EXPECT_TRUE(BEntry((dir / "file").c_str()).Exists());
	EXPECT_FALSE(BEntry((dir / "file").c_str()).IsDirectory());
	EXPECT_TRUE(BEntry((dir / "folder").c_str()).IsDirectory());
	EXPECT_FALSE(BEntry((dir / "link").c_str(), false).IsDirectory()) << "a link is not followed";
	EXPECT_TRUE(BEntry((dir / "link").c_str(), true).IsDirectory()) << "a link is followed";
	// The second argument decides what is asked about. Unfollowed, the link itself is there;
	// followed, its target "nowhere" is not.
	EXPECT_TRUE(BEntry((dir / "dangling").c_str(), false).Exists());
	EXPECT_FALSE(BEntry((dir / "dangling").c_str(), true).Exists());
	EXPECT_FALSE(BEntry((dir / "missing").c_str()).Exists());

	entry_ref ref;
	// The entry was made by following the link, so the reference names the target "folder" and not
	// "link".
	ASSERT_EQ(B_OK, BEntry((dir / "link").c_str(), true).GetRef(&ref));
	EXPECT_STREQ("folder", ref.name);
	EXPECT_EQ(dir / "folder", BPath(&ref).Path());

	time_t modified = 0;
	ASSERT_EQ(B_OK, BEntry((dir / "file").c_str()).GetModificationTime(&modified));
	// The file was written moments ago. The margin allows for a clock and a file time that differ
	// in either direction.
	EXPECT_LE(std::abs(time(nullptr) - modified), 5);
}

TEST(NodeInfoTest, TypeLivesInTheExtendedAttribute)
{
	TempDir dir;
	std::string path = dir / "a.zip";
	ASSERT_EQ(0, Shell("cd " + Quote(dir.Path()) + " && echo hi > f && zip -q a.zip f"));
	BNode node(path.c_str());
	ASSERT_EQ(B_OK, node.InitCheck());
	BNodeInfo info(&node);
	// Setting the type also probes the file system: where it cannot store the attribute, the test
	// is skipped and not failed.
	status_t set = info.SetType("application/zip");
	if (set != B_OK)
		GTEST_SKIP() << "no user extended attributes on " << dir.Path();
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, info.GetType(type));
	EXPECT_STREQ("application/zip", type);
	char raw[64] = {};
	// Reads the attribute directly, past BNodeInfo, to show that the type is stored under the name
	// other programs look for.
	EXPECT_GT(getxattr(path.c_str(), "user.mime_type", raw, sizeof(raw)), 0);

	BMimeType sniffed;
	ASSERT_EQ(B_OK, BMimeType::GuessMimeType(path.c_str(), &sniffed));
	EXPECT_STREQ("application/zip", sniffed.Type());
	WriteFile(dir / "plain", "just text\n");
	// Not recursive, synchronous, and forced. Because it is synchronous, the type can be read back
	// straight away.
	ASSERT_EQ(B_OK, update_mime_info((dir / "plain").c_str(), false, true, B_UPDATE_MIME_INFO_FORCE_UPDATE_ALL));
	BNode plain((dir / "plain").c_str());
	BNodeInfo(&plain).GetType(type);
	EXPECT_STREQ("text/plain", type);
}

// The sniffer knows every binary format as libmagic's full run of tests does (here through the
// file command); a text is text/plain whatever its kind.
TEST(MimeSniffTest, BinaryFormatsAsTheFullSnifferTextsAsPlainText)
{
	TempDir dir;
	MakeDirs(dir / "src");
	WriteFile(dir / "src/notes.txt", "some words\n");
	WriteFile(dir / "src/script.sh", "#!/bin/sh\necho hello\n");
	WriteFile(dir / "src/data.json", "{\"a\": [1, 2]}\n");
	WriteFile(dir / "src/page.html", "<!DOCTYPE html>\n<html><body>x</body></html>\n");
	WriteFile(dir / "src/empty", "");
	const char* const makers[] = {
		"tar -cf one.tar notes.txt", "gzip -c notes.txt > one.gz", "xz -c notes.txt > one.xz",
		"bzip2 -c notes.txt > one.bz2", "zstd -q -c notes.txt > one.zst", "zip -q one.zip notes.txt",
		"7za a -bd one.7z notes.txt > /dev/null", "rar a -idq one.rar notes.txt",
		"arj a one.arj notes.txt > /dev/null", "lha -aq one.lzh notes.txt",
		"head -c 3000 /dev/urandom > random.bin", "cp /bin/true program",
	};
	// The commands' results are not checked. An archive that was not made is passed over in the
	// loop below.
	for (const char* maker : makers)
		Shell("cd " + Quote(dir / "src") + " && " + maker + " 2> /dev/null");
	for (const char* name : {"notes.txt", "script.sh", "data.json", "page.html", "empty",
			"one.tar", "one.gz", "one.xz", "one.bz2", "one.zst", "one.zip", "one.7z", "one.rar",
			"one.arj", "one.lzh", "random.bin", "program"}) {
		std::string path = dir / ("src/" + std::string(name));
		// strstr returning name itself means that the name begins with "one.". Only those may be
		// absent; a missing text, random.bin or program still fails the test.
		if (access(path.c_str(), F_OK) != 0 && strstr(name, "one.") == name)
			continue;	// its tool is not installed
		SCOPED_TRACE(name);
		// Lies beside src and not in it, so it does not mix with the samples.
		std::string answer = dir / "answer";
		ASSERT_EQ(0, Shell("file -b --mime-type " + Quote(path) + " > " + Quote(answer)));
		std::string full = ReadFile(answer);
		// The command ends its answer with a newline, which would spoil the comparison.
		while (!full.empty() && full.back() == '\n')
			full.pop_back();
		BMimeType sniffed;
		ASSERT_EQ(B_OK, BMimeType::GuessMimeType(path.c_str(), &sniffed));
		// A script or page that the command calls text/something must come out as text/plain. All
		// other answers must match to the letter.
		if (full.compare(0, 5, "text/") == 0)
			EXPECT_STREQ("text/plain", sniffed.Type()) << full;
		else
			EXPECT_EQ(full, sniffed.Type());
	}
}

}	// namespace
