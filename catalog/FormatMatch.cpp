/*
 * Tells which format a file is in by comparing MIME types, by comparing name endings, and by
 * reading signature bytes from the file. Name matching first folds a volume name into its set's
 * name and a short ending into the long one, so the comparison itself sees one spelling. For an
 * archive behind a program, the program's end is computed from its headers, then the bytes from
 * there on are tested and a header is accepted on its checksum or fixed fields. The functions keep
 * no state between calls, and a file that cannot be opened counts as no match.
 */
#include "FormatMatch.h"

#include <ctype.h>
#include <stdio.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <vector>

namespace {

std::string Lower(const std::string& text)
{
	std::string lower = text;
	for (char& c : lower)
		c = (char)tolower((unsigned char)c);
	return lower;
}

bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Short forms people give tar archives, read as the long form.
std::string LongForm(const std::string& lowerName)
{
	static const std::pair<const char*, const char*> kShortForms[] = {
		{".tgz", ".tar.gz"}, {".taz", ".tar.gz"}, {".tbz", ".tar.bz2"}, {".tbz2", ".tar.bz2"},
		{".tb2", ".tar.bz2"}, {".txz", ".tar.xz"}, {".tzst", ".tar.zst"}, {".lha", ".lzh"},
	};
	for (const auto& [shortForm, longForm] : kShortForms)
		if (EndsWith(lowerName, shortForm))
			return lowerName.substr(0, lowerName.size() - std::string(shortForm).size()) + longForm;
	return lowerName;
}

bool AllDigits(const std::string& text, size_t from)
{
	if (from >= text.size())
		return false;
	for (size_t i = from; i < text.size(); i++)
		if (!isdigit((unsigned char)text[i]))
			return false;
	return true;
}

}	// namespace

std::string VolumeSetName(const std::string& fileName)
{
	std::string lowerName = Lower(fileName);
	size_t dot = lowerName.rfind('.');
	if (dot == std::string::npos || dot == 0)
		return fileName;
	std::string suffix = lowerName.substr(dot + 1);
	std::string stem = fileName.substr(0, dot);
	if (suffix.size() == 3 && AllDigits(suffix, 0) && EndsWith(Lower(stem), ".7z"))
		return stem;
	if (suffix == "rar") {
		// For Set.part2.rar, dot is 9 and part is 3, so the digits start at 8; the pieces are cut
		// from fileName, which keeps its case, and give Set.rar.
		size_t part = lowerName.rfind('.', dot - 1);
		if (part != std::string::npos && part > 0 && lowerName.compare(part, 5, ".part") == 0
			&& AllDigits(lowerName.substr(0, dot), part + 5))
			return fileName.substr(0, part) + fileName.substr(dot);
		return fileName;
	}
	// The remaining forms are a letter and at least two digits; .z may carry more, as in
	// NAME.z100, while the r, s and a forms are held to two.
	if (suffix.size() < 3 || !AllDigits(suffix, 1))
		return fileName;
	if ((suffix[0] == 'r' || suffix[0] == 's') && suffix.size() == 3)
		return stem + ".rar";
	if (suffix[0] == 'z')
		return stem + ".zip";
	if (suffix[0] == 'a' && suffix.size() == 3)
		return stem + ".arj";
	return fileName;
}

namespace {

// Bitwise CRC-32, lowest bit first. 0 - (crc & 1) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const unsigned char* data, size_t size)
{
	uint32_t crc = 0xffffffff;
	for (size_t i = 0; i < size; i++) {
		crc ^= data[i];
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
	}
	return ~crc;
}

uint32_t Little(const unsigned char* at, int bytes)
{
	uint32_t value = 0;
	for (int i = bytes - 1; i >= 0; i--)
		value = value << 8 | at[i];
	return value;
}

// Where the program of a DOS or Windows executable ends: past the last section of a PE image,
// else past the DOS image its header gives; 0 for a file that is no such program.
size_t ProgramEnd(const std::vector<unsigned char>& file, size_t fileSize)
{
	if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
		return 0;
	size_t lastPage = Little(&file[2], 2);
	size_t pages = Little(&file[4], 2);
	// The last page may be partly filled: 3 pages with 100 bytes in the last give 1536 - 412 =
	// 1124. Zero pages with a nonzero remainder wrap to a huge value, which the size test at the
	// end rejects.
	size_t dosEnd = pages * 512 - (lastPage != 0 ? 512 - lastPage : 0);
	size_t pe = Little(&file[0x3c], 4);
	if (pe + 24 <= file.size() && memcmp(&file[pe], "PE\0\0", 4) == 0) {
		size_t sections = Little(&file[pe + 6], 2);
		size_t table = pe + 24 + Little(&file[pe + 20], 2);
		size_t end = 0;
		for (size_t i = 0; i < sections && table + 40 * i + 24 <= file.size(); i++) {
			const unsigned char* section = &file[table + 40 * i];
			// File offset plus size of the section's raw data; the maximum is kept, so the table
			// need not be in file order.
			end = std::max(end, (size_t)Little(section + 20, 4) + Little(section + 16, 4));
		}
		if (end > 0 && end <= fileSize)
			return end;
	}
	return dosEnd > 0 && dosEnd <= fileSize ? dosEnd : 0;
}

// Whether a whole archive header of the format begins at the byte: its signature and the
// checksum over the header that follows it, so that the bytes of a program that happen to
// read as a signature are passed over.
bool RarAt(const unsigned char* at, size_t room)
{
	if (room < 7 + 13 || memcmp(at, "Rar!\x1a\x07", 6) != 0)
		return false;
	if (at[6] == 0x00) {
		// RAR 1.5 to 4: the main header, its CRC the low half of a CRC-32 from its type on.
		const unsigned char* head = at + 7;
		// The size counts the two CRC bytes too, hence size - 2 below; the minimum of 7 keeps that
		// from wrapping.
		size_t size = Little(head + 5, 2);
		return head[2] == 0x73 && size >= 7 && size <= room - 7
			&& (Crc32(head + 2, size - 2) & 0xffff) == Little(head, 2);
	}
	if (at[6] != 0x01 || at[7] != 0x00)
		return false;
	// RAR 5: a CRC-32 of the main header, then its size as a variable-length number.
	const unsigned char* head = at + 8;
	// Seven bits a byte, lowest group first, the top bit saying that another follows: 8a 01 reads
	// as 10 + 128 = 138.
	size_t size = 0;
	size_t length = 0;
	for (int shift = 0; length < 3 && 4 + length < room - 8; shift += 7) {
		unsigned char byte = head[4 + length++];
		size |= (size_t)(byte & 0x7f) << shift;
		if ((byte & 0x80) == 0)
			break;
	}
	// The CRC covers the size field as well as the header it measures, so length + size bytes are
	// summed; the type after the size must be 1, the main header.
	return size > 0 && 4 + length + size <= room - 8
		&& Crc32(head + 4, length + size) == Little(head, 4) && head[4 + length] == 0x01;
}

bool SevenZipAt(const unsigned char* at, size_t room)
{
	// The CRC stored at offset 8 covers the 20 bytes at 12 to 31, which is why 32 bytes must be
	// there.
	return room >= 32 && memcmp(at, "7z\xbc\xaf\x27\x1c", 6) == 0
		&& Crc32(at + 12, 20) == Little(at + 8, 4);
}

bool LhaAt(const unsigned char* at, size_t room)
{
	if (room < 24 || at[2] != '-' || at[3] != 'l' || (at[4] != 'h' && at[4] != 'z')
		|| at[6] != '-' || !isalnum(at[5]))
		return false;
	unsigned level = at[20];
	if (level == 0 || level == 1) {
		// The header's size, then the sum of its bytes.
		size_t size = at[0];
		// The size leaves out its own byte and the sum's, so the header ends at size + 2. The sum
		// is kept modulo 256.
		if (size < 20 || size + 2 > room)
			return false;
		unsigned sum = 0;
		for (size_t i = 2; i < size + 2; i++)
			sum += at[i];
		return (sum & 0xff) == at[1];
	}
	// Levels 2 and 3 have no byte sum in this place, so they are held to their first two bytes: a
	// header size of at least 24, or the word size 4.
	return level == 2 ? Little(at, 2) >= 24 : level == 3 && Little(at, 2) == 4;
}

}	// namespace

std::string MimeKey(const std::string& type)
{
	std::string key = Lower(type);
	const std::string application = "application/";
	if (key.compare(0, application.size(), application) == 0)
		key.erase(0, application.size());
	if (key.compare(0, 2, "x-") == 0)
		key.erase(0, 2);
	else if (key.compare(0, 4, "vnd.") == 0)
		key.erase(0, 4);
	if (EndsWith(key, "-compressed"))
		key.erase(key.size() - 11);
	return key;
}

int MimeMatch(const std::string& sniffed, const std::vector<std::string>& list)
{
	if (sniffed.empty())
		return 0;
	int best = 0;
	std::string key = MimeKey(sniffed);
	for (const std::string& type : list) {
		// An exact entry ends the search at once; a key match is only noted, since a later entry
		// may still be exact.
		if (Lower(type) == Lower(sniffed))
			return 2;
		if (!key.empty() && MimeKey(type) == key)
			best = 1;
	}
	return best;
}

size_t ExtensionMatch(const std::string& fileName, const std::string& extension)
{
	if (extension.empty())
		return 0;
	std::string name = LongForm(Lower(VolumeSetName(fileName)));
	std::string whole = Lower(extension);
	// The name must hold something before the extension.
	if (name.size() > whole.size() && EndsWith(name, whole))
		return whole.size();
	// The extension .tar.gz against notes.gz fails as a whole and then matches by .gz, scoring 3
	// where a whole match scores 7.
	size_t lastDot = whole.rfind('.');
	if (lastDot != std::string::npos && lastDot > 0) {
		std::string last = whole.substr(lastDot);
		if (name.size() > last.size() && EndsWith(name, last))
			return last.size();
	}
	return 0;
}

std::string ZipFamilyType(const std::string& sniffed)
{
	static const char* const kExact[] = {"application/java-archive",
		"application/x-java-archive", "application/epub+zip",
		"application/vnd.android.package-archive", "application/x-xpinstall",
		"application/vnd.google-earth.kmz"};
	static const char* const kPrefixes[] = {"application/vnd.oasis.opendocument.",
		"application/vnd.openxmlformats-officedocument.", "application/vnd.sun.xml."};
	std::string type = Lower(sniffed);
	for (const char* exact : kExact)
		if (type == exact)
			return "application/zip";
	for (const char* prefix : kPrefixes)
		if (type.compare(0, strlen(prefix), prefix) == 0)
			return "application/zip";
	return "";
}

bool EndsAsZip(const std::string& path)
{
	// The record is 22 bytes and its comment at most 65,535.
	const long kRecord = 22;
	const long kTail = kRecord + 65535;
	FILE* file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return false;
	bool found = false;
	if (fseek(file, 0, SEEK_END) == 0) {
		long size = ftell(file);
		long start = size > kTail ? size - kTail : 0;
		std::vector<unsigned char> tail(size - start);
		if (size >= kRecord && fseek(file, start, SEEK_SET) == 0
			&& fread(tail.data(), 1, tail.size(), file) == tail.size()) {
			// Going back from the end, a signature that merely occurs in the data or the comment
			// is passed over unless its comment length fits: a record 27 bytes before the end must
			// state 5.
			for (long at = (long)tail.size() - kRecord; at >= 0 && !found; at--) {
				const unsigned char* record = tail.data() + at;
				if (memcmp(record, "PK\x05\x06", 4) != 0)
					continue;
				long comment = record[20] | (record[21] << 8);
				found = at + kRecord + comment == (long)tail.size();
			}
		}
	}
	fclose(file);
	return found;
}

bool StartsAs(const std::string& typeName, const std::string& path)
{
	unsigned char head[512] = {};
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return false;
	ssize_t got = read(fd, head, sizeof(head));
	close(fd);
	if (got <= 0)
		return false;
	size_t length = (size_t)got;
	// Tests against the bytes really read, so a file shorter than a signature fails instead of
	// matching the zeros left in head.
	auto at = [&](size_t offset, const char* bytes, size_t count) {
		return offset + count <= length && memcmp(head + offset, bytes, count) == 0;
	};
	std::string type = Lower(typeName);
	if (type == "tar")
		return at(257, "ustar", 5);
	if (type == "gzip")
		return at(0, "\x1f\x8b\x08", 3);
	// The literal is split because \xfd7 would be read as one hex escape.
	if (type == "xz")
		return at(0, "\xfd" "7zXZ\0", 6);
	if (type == "bzip2")
		return at(0, "BZh", 3) && length > 3 && head[3] >= '1' && head[3] <= '9';
	if (type == "zstd")
		return at(0, "\x28\xb5\x2f\xfd", 4);
	if (type == "zip")
		return at(0, "PK\x03\x04", 4) || at(0, "PK\x07\x08PK\x03\x04", 8);
	if (type == "7zip")
		return at(0, "7z\xbc\xaf\x27\x1c", 6);
	if (type == "rar")
		return at(0, "Rar!\x1a\x07", 6);
	if (type == "arj") {
		// The mark, then the size of the first header, which the format bounds.
		unsigned size = length >= 4 ? head[2] | (head[3] << 8) : 0;
		return at(0, "\x60\xea", 2) && size > 0 && size <= 2600;
	}
	if (type == "lha")
		return (at(2, "-lh", 3) || at(2, "-lz", 3)) && length > 6 && head[6] == '-';
	return false;
}

std::string ArchiveBehindProgram(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return "";
	struct stat info;
	std::vector<unsigned char> head(4096);
	ssize_t got = fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
		? pread(fd, head.data(), head.size(), 0) : -1;
	head.resize(got > 0 ? (size_t)got : 0);
	size_t start = ProgramEnd(head, (size_t)info.st_size);
	std::string type;
	if (start > 0) {
		// The 64 extra bytes give a header that begins at the window's last offsets room for its
		// fixed fields.
		std::vector<unsigned char> window(kProgramSearchWindow + 64);
		got = pread(fd, window.data(), window.size(), (off_t)start);
		size_t size = got > 0 ? (size_t)got : 0;
		for (size_t at = 0; at < size && at < kProgramSearchWindow && type.empty(); at++) {
			const unsigned char* here = window.data() + at;
			size_t room = size - at;
			// The one-byte tests spare most offsets the full header check; an lzh header has its
			// mark two bytes in, hence here[2].
			if (*here == 'R' && RarAt(here, room))
				type = "application/x-rar";
			else if (*here == '7' && SevenZipAt(here, room))
				type = "application/x-7z-compressed";
			else if (room > 2 && here[2] == '-' && LhaAt(here, room))
				type = "application/x-lzh-compressed";
		}
	}
	close(fd);
	return type;
}
