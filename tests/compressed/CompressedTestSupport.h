// What the gzip, xz and bzip2 tests share: the three formats as the tests see them, and a look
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
};

inline const std::vector<FormatCase>& Formats()
{
	static const std::vector<FormatCase> formats = {
		{"fmt_gzip", "gzip", ".tar.gz", ".tgz", ".gz", {"application/x-gzip",
			"application/x-gunzip", "application/gzip", "application/gunzip"}, true},
		{"fmt_xz", "xz", ".tar.xz", ".txz", ".xz", {"application/x-xz"}, true},
		{"fmt_bzip2", "bzip2", ".tar.bz2", ".tbz", ".bz2", {"application/x-bzip2",
			"application/bzip2"}, false},
	};
	return formats;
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
