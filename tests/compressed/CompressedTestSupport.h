// What the gzip, xz, bzip2 and zstd tests share: the formats as the tests see them, and a look
// at the listing.
#ifndef _COMPRESSED_TEST_SUPPORT_H
#define _COMPRESSED_TEST_SUPPORT_H

#include "TestSupport.h"

#include <Menu.h>
#include <MenuItem.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct FormatCase {
	std::string addon;		// "fmt_gzip"
	std::string tool;		// "gzip"
	std::string extension;	// ".tar.gz"
	std::string shortTar;	// ".tgz"
	std::string single;		// ".gz": the suffix of a single compressed file
	std::vector<std::string> mimeTypes;
	bool toolListing;		// the single-file listing comes from the tool's "-lv"
	int levels = 9;			// the level menu runs from 1 to this
	int defaultLevel = 6;
	std::vector<std::string> compressExtra = {};	// after the level switch
	std::vector<std::string> testSwitches = {"-t"};	// before the archive
	std::string listingBanner = "";	// what "-lv" always writes on its error stream
	// How the tool compresses an archive in blocks, which it then decompresses in threads;
	// empty where it has no such form
	std::string blocksSwitches = "";
	// Before the archive in a small archive's decompression into the temporary file
	std::vector<std::string> smallSwitches = {};
};

inline const std::vector<FormatCase>& Formats()
{
	static const std::vector<FormatCase> formats = {
		{"fmt_gzip", "gzip", ".tar.gz", ".tgz", ".gz", {"application/x-gzip",
			"application/x-gunzip", "application/gzip", "application/gunzip"}, true, 9, 6,
			{"-n"}},
		{"fmt_xz", "xz", ".tar.xz", ".txz", ".xz", {"application/x-xz"}, true, 9, 6, {}, {"-t"},
			"", "-T2 --block-size=64KiB"},
		{"fmt_bzip2", "bzip2", ".tar.bz2", ".tbz", ".bz2", {"application/x-bzip2",
			"application/bzip2"}, false},
		{"fmt_zstd", "zstd", ".tar.zst", ".tzst", ".zst", {"application/zstd",
			"application/x-zstd"}, true, 19, 3, {"-T0"}, {"-q", "-t"},
			"*** Zstandard CLI (64-bit) v1.5.4, by Yann Collet ***", "", {"--no-asyncio"}},
	};
	return formats;
}

// The decompressor's argument list (without the program) that makes the temporary file of a
// small archive in a run of its own.
inline std::vector<std::string> TempDecompression(const FormatCase& format,
	const std::string& archive)
{
	std::vector<std::string> args = {"-c", "-d"};
	args.insert(args.end(), format.smallSwitches.begin(), format.smallSwitches.end());
	args.push_back(archive);
	return args;
}

// The decompressor's argument list (without the program) whose output tar reads through a
// pipe: the listing and the extraction of a compressed tar.
inline std::vector<std::string> StreamedDecompression(const std::string& archive)
{
	return {"-c", "-d", archive};
}

// The level menu's labels: "1 (Fastest)", ..., the default marked "(Default)", the last
// "(Best)".
inline std::vector<std::string> LevelLabels(const FormatCase& format)
{
	std::vector<std::string> labels;
	for (int level = 1; level <= format.levels; level++) {
		std::string label = std::to_string(level);
		if (level == 1)
			label += " (Fastest)";
		else if (level == format.defaultLevel)
			label += " (Default)";
		else if (level == format.levels)
			label += " (Best)";
		labels.push_back(label);
	}
	return labels;
}

inline std::ostream& operator<<(std::ostream& out, const FormatCase& format)
{
	return out << format.tool;
}

inline std::string FormatName(const ::testing::TestParamInfo<FormatCase>& info)
{
	return info.param.tool;
}

inline ArchiveEntry* EntryAt(Archiver* archiver, int32 index)
{
	return static_cast<ArchiveEntry*>(archiver->EntriesList()->ItemAt(index));
}

// Marks the radio item of that label (its menu unmarks the others).
inline void MarkItem(Archiver* archiver, const char* label)
{
	BMenuItem* item = archiver->SettingsMenu()->FindItem(label);
	ASSERT_NE(nullptr, item) << label;
	item->SetMarked(true);
}

#endif
