#include "LhaPrinted.h"

#include "LhaCrc.h"
#include "LhaNames.h"

#include <Archiver.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace {

const char* const kPrintedMark = "::::::::";
const size_t kMaxNameLine = 4096;

// One line without its end; false at the end of the stream.
bool read_line(FILE* stream, std::string& line)
{
	line.clear();
	for (int c; (c = getc(stream)) != EOF;) {
		if (c == '\n')
			return true;
		// Bytes past the limit are read but dropped, so an overlong line still ends at its own
		// line feed.
		if (line.size() < kMaxNameLine)
			line += (char)c;
	}
	return false;
}

}	// namespace

bool CheckPrintedMembers(FILE* printed, const BList& listing, BString& problems)
{
	// Each frame names its member: a member jlha prints (a folder Amiga LHA stored as a
	// member of no data, say) or skips is matched by that name, not by its place.
	std::multimap<std::string, int32> byName;
	for (int32 i = 0; i < listing.CountItems(); i++)
		byName.emplace(static_cast<const ArchiveEntry*>(listing.ItemAt(i))->fPathStr, i);
	std::vector<bool> seen(listing.CountItems(), false);
	bool whole = true;
	std::string line, name;
	char buffer[65536];
	while (read_line(printed, line)) {
		bool framed = line == kPrintedMark && read_line(printed, name)
			&& read_line(printed, line) && line == kPrintedMark;
		// What follows the last frame is no member's (the members not seen are told below).
		if (!framed)
			break;
		const ArchiveEntry* entry = nullptr;
		for (auto [at, end] = byName.equal_range(name); at != end; ++at) {
			if (!seen[at->second]) {
				seen[at->second] = true;
				entry = static_cast<const ArchiveEntry*>(listing.ItemAt(at->second));
				break;
			}
		}
		if (entry == nullptr) {
			// Without its listed size the rest cannot be told apart.
			problems << "lha: " << name.c_str() << ": printed, but not in the listing\n";
			whole = false;
			break;
		}
		unsigned long long size = strtoull(entry->fSizeStr, nullptr, 10);
		LhaCrc sum;
		while (size > 0) {
			size_t want = size < sizeof(buffer) ? (size_t)size : sizeof(buffer);
			size_t got = fread(buffer, 1, want, printed);
			if (got == 0)
				break;
			sum.Add(buffer, got);
			size -= got;
		}
		if (size > 0) {
			problems << "lha: " << entry->fPathStr << ": its data is cut short\n";
			whole = false;
			break;
		}
		uint16_t listed;
		if (IsFileEntry(entry) && ParseLhaCrc(entry->fCRCStr, listed) && listed != sum.Value()) {
			problems << "lha: " << entry->fPathStr << ": CRC error, its data is damaged\n";
			whole = false;
		}
	}
	for (int32 i = 0; i < listing.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing.ItemAt(i));
		if (!seen[i] && IsFileEntry(entry)) {
			problems << "lha: " << entry->fPathStr << ": its data could not be read\n";
			whole = false;
		}
	}
	while (fread(buffer, 1, sizeof(buffer), printed) > 0) {
	}
	return whole;
}
