/*
 * Reads the printed stream and the listing in step: for each file entry it takes three framing
 * lines, then as many bytes as the listed size, adding them to a checksum. Position alone ties
 * data to entry, so a bad frame or short data ends the check, while a wrong CRC leaves the place
 * intact and the next member follows.
 */
#include "LhaPrinted.h"

#include "LhaCrc.h"
#include "LhaNames.h"

#include <Archiver.h>

#include <stdlib.h>

#include <string>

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
	bool whole = true;
	std::string line;
	char buffer[65536];
	for (int32 i = 0; i < listing.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing.ItemAt(i));
		if (!IsFileEntry(entry))
			continue;
		bool framed = read_line(printed, line) && line == kPrintedMark
			&& read_line(printed, line) && read_line(printed, line) && line == kPrintedMark;
		if (!framed) {
			problems << "lha: " << entry->fPathStr << ": its data could not be read\n";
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
		if (ParseLhaCrc(entry->fCRCStr, listed) && listed != sum.Value()) {
			problems << "lha: " << entry->fPathStr << ": CRC error, its data is damaged\n";
			whole = false;
		}
	}
	// Drained even after an early stop, so that a program writing into a pipe can finish.
	while (fread(buffer, 1, sizeof(buffer), printed) > 0) {
	}
	return whole;
}
