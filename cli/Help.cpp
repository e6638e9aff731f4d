/*
 * Holds the usage texts as string literals built into the program and picks one by subcommand
 * name. One text covers the whole command; the others sit in a map keyed by the subcommand's name.
 * A lookup goes through HelpText, which searches the map and falls back to the general text when
 * the name has no entry. Nothing here prints or parses options: the caller gets a string and
 * decides where it goes. The only state is the map, built on first use and constant from then on.
 */
#include "Help.h"

#include <map>

namespace {

// One literal: the compiler joins the adjacent pieces, so each line needs its own \n or it runs
// into the next. The last line ends with one too, so a caller need not add it. The subcommands are
// summed up here and described again in CommandHelp, so a changed option may need an edit in both
// places; --force of create, for example, stands only in the longer text. The 130 under exit
// status must agree with what LeaveNow in cli/Interrupts.cpp passes on a Ctrl-C.
const char* kMain =
	"Usage: archive COMMAND [OPTIONS] ...\n"
	"\n"
	"A command-line archive manager: it loads the archive add-ons (fmt_tar, fmt_zip, ...)\n"
	"and uses them to work on archives with the formats' own tools.\n"
	"\n"
	"Commands:\n"
	"  formats [--json]                      the add-ons found, their types and tools\n"
	"  list ARCHIVE [--json | --names]       the members (--names: one name a line)\n"
	"  extract ARCHIVE [-C DIR] [MEMBER...] [--overwrite] [--here]\n"
	"                                        the whole archive, or the named members\n"
	"  test ARCHIVE                          check the archive, print the tool's report\n"
	"  create ARCHIVE [-C DIR] PATH... [--level N] [--volume-size SIZE]\n"
	"                                        a new archive (format from --format or the name)\n"
	"  add ARCHIVE [-C DIR] PATH... [--level N]\n"
	"                                        add files\n"
	"  delete ARCHIVE MEMBER...              remove members\n"
	"  comment ARCHIVE [--set TEXT | --set-file FILE]\n"
	"                                        show or change the archive comment\n"
	"  settings FORMAT [--json]              a format's settings and their marks\n"
	"\n"
	"Common options (before or after the command, by every command; where one has nothing\n"
	"to do it does nothing):\n"
	"  --format NAME       the add-on by type name: tar, gzip, xz, bzip2, zstd, zip, rar,\n"
	"                      7zip, arj, lha (default: from the archive's content, then its\n"
	"                      name)\n"
	"  --set \"SUBMENU/ITEM\"         mark a choice in the format's settings\n"
	"  --set \"SUBMENU/ITEM=on|off\"  switch a setting on or off (repeatable)\n"
	"  --password          ask for the password (without echo), or read one line from\n"
	"                      standard input when it is not a terminal\n"
	"  --no-progress       no progress display on standard error\n"
	"  -q, --quiet         nothing but failures and warnings (no progress either)\n"
	"  --addons DIR        where the add-on modules are (default: ../lib/archive/addons\n"
	"                      from the command's folder once installed, else ../addons)\n"
	"  -h, --help          this text; 'archive COMMAND --help' for one command\n"
	"  --version           the command's version\n"
	"\n"
	"A PATH to add is stored under its own name, from its parent folder (archive create\n"
	"a.zip /tmp/x/f stores f), unless -C DIR names the folder the PATHs are named from.\n"
	"A whole archive extracted without -C whose top holds more than one entry goes into a\n"
	"new folder named after it; --here extracts it into the current folder all the same.\n"
	"\n"
	"Exit status: 0 done, 1 failed, 2 wrong usage, 130 cancelled (Ctrl-C; press it twice to\n"
	"quit at once).\n";

// Keeps the map inside a function so that it is built when first asked for, whatever the order in
// which the program's other static objects are set up. Callers get a const reference to that one
// map, so no text is copied here and no caller can change an entry.
const std::map<std::string, const char*>& CommandHelp()
{
	// Initialised once, even if two threads make the first call together. The values are plain
	// pointers, which is enough because string literals live as long as the program. A key must be
	// spelled exactly as the name passed to HelpText, case included. Names must be unique: of two
	// entries with the same key the map keeps just one. The order of the entries has no effect,
	// since they are only looked up by name. A new subcommand without an entry gets the general
	// text, with no error.
	static const std::map<std::string, const char*> help = {
		{"formats",
			"Usage: archive formats [--json] [--addons DIR]\n"
			"\n"
			"Lists the add-ons found: type name, extension, MIME types, whether the add-on is\n"
			"ready (its construction result), and each tool it runs with where it was found or\n"
			"the Debian package that provides it.\n"},
		{"list",
			"Usage: archive list ARCHIVE [--json | --names] [--format NAME] [--password]\n"
			"\n"
			"Prints the members, with the columns some member fills in. --names prints one\n"
			"name a line, as stored. --json prints an array of objects with path, folder,\n"
			"size, packed, date, time (seconds since 1970), method and crc; a path that is not\n"
			"UTF-8 also comes whole, in base 64, as pathBase64. An archive whose names are\n"
			"encrypted asks for the password on a terminal.\n"},
		{"extract",
			"Usage: archive extract ARCHIVE [-C DIR] [MEMBER...] [--overwrite] [--here]\n"
			"                       [--set ...] [--password] [--no-progress]\n"
			"\n"
			"Extracts the whole archive, or the named members as the listing names them, into\n"
			"DIR, which is created when it does not exist; a link to a folder is that folder.\n"
			"Without -C, named members go into the current folder, and so does the whole\n"
			"archive when it has one entry at its top; else it goes into a new folder named\n"
			"after the archive (photos.zip: photos, or photos-1 where that is taken); --here\n"
			"puts it into the current folder all the same. An archive with encrypted members asks for the password on a terminal;\n"
			"elsewhere give --password.\n"
			"\n"
			"A Ctrl-C stops the tool; a file it was cut off writing is removed.\n"
			"\n"
			"Before any tool runs, the members are checked against DIR: where files are in the\n"
			"way the command names the first few, changes nothing and exits with 1. Give\n"
			"--overwrite to replace them, or choose what the format does with existing files\n"
			"with --set (\"While Extracting/Never overwrite existing files=on\" for zip; see\n"
			"'archive settings FORMAT'). A long list of members is handed to the add-on in\n"
			"batches that fit a command line.\n"},
		{"test",
			"Usage: archive test ARCHIVE [--password] [--no-progress]\n"
			"\n"
			"Tests the archive with the format's tool, prints the tool's report and the\n"
			"verdict. Exit status 0 when the archive is sound.\n"},
		{"create",
			"Usage: archive create ARCHIVE [-C DIR] PATH... [--format NAME] [--set ...]\n"
			"                      [--level N] [--volume-size SIZE] [--password] [--force]\n"
			"                      [--no-progress]\n"
			"\n"
			"Makes a new archive of the PATHs. Each PATH is stored under its own name, from\n"
			"its parent folder; with -C DIR, the PATHs are named relative to DIR (an absolute\n"
			"one must lie inside it). The format comes from --format or from the archive's\n"
			"name. An existing archive is replaced only with --force, and only once the new\n"
			"one is complete.\n"
			"\n"
			"--level N: 0 no compression, 1 the fastest to 9 the best, in every format that\n"
			"has levels. --volume-size SIZE (bytes, or with k, m, g: 100m) makes a volume\n"
			"set of volumes of at most SIZE, where the format can (rar, 7z, zip, arj).\n"},
		{"add",
			"Usage: archive add ARCHIVE [-C DIR] PATH... [--set ...] [--level N] [--password]\n"
			"                   [--no-progress]\n"
			"\n"
			"Adds the PATHs to an existing archive, each under its own name from its parent\n"
			"folder, or named relative to DIR with -C.\n"},
		{"delete",
			"Usage: archive delete ARCHIVE MEMBER... [--set ...] [--no-progress]\n"
			"\n"
			"Removes the named members (as the listing names them) from the archive.\n"},
		{"comment",
			"Usage: archive comment ARCHIVE [--set TEXT | --set-file FILE]\n"
			"\n"
			"Prints the archive comment, or replaces it with TEXT or with the content of FILE\n"
			"(\"-\" for standard input). Here --set gives the comment, not a setting. Where an\n"
			"add-on lacks only its optional tool (zip without zipnote) the comment can still\n"
			"be read.\n"},
		{"settings",
			"Usage: archive settings FORMAT [--json]\n"
			"\n"
			"Prints the format's settings menu with its default marks: (*) the chosen item of\n"
			"a choice, [x] a setting that is on. Change them for one run with\n"
			"--set \"SUBMENU/ITEM\" or --set \"SUBMENU/ITEM=on|off\", by these labels.\n"},
	};
	// The reference stays valid after the return because the map is static, not a local of this
	// call.
	return help;
}

}	// namespace

// An unknown name is not reported: it gets the same text as an empty one, so a caller that must
// tell them apart has to check the name itself. "list" gives the text of list, while "" and
// "lists" both give the general one. The chosen literal is copied into the returned string, which
// the caller owns.
std::string HelpText(const std::string& command)
{
	// The iterator may be compared with end() of a second CommandHelp() call because both calls
	// return the same map; were the map returned by value, the two would belong to different
	// objects and the comparison would be undefined.
	auto found = CommandHelp().find(command);
	return found == CommandHelp().end() ? kMain : found->second;
}
