#include "FormatMatch.h"

#include <ctype.h>
#include <stdio.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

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
	std::string name = LongForm(Lower(fileName));
	std::string whole = Lower(extension);
	// The name must hold something before the extension.
	if (name.size() > whole.size() && EndsWith(name, whole))
		return whole.size();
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
	auto at = [&](size_t offset, const char* bytes, size_t count) {
		return offset + count <= length && memcmp(head + offset, bytes, count) == 0;
	};
	std::string type = Lower(typeName);
	if (type == "tar")
		return at(257, "ustar", 5);
	if (type == "gzip")
		return at(0, "\x1f\x8b\x08", 3);
	if (type == "xz")
		return at(0, "\xfd" "7zXZ\0", 6);
	if (type == "bzip2")
		return at(0, "BZh", 3) && length > 3 && head[3] >= '1' && head[3] <= '9';
	if (type == "zstd")
		return at(0, "\x28\xb5\x2f\xfd", 4);
	if (type == "zip")
		return at(0, "PK\x03\x04", 4);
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
