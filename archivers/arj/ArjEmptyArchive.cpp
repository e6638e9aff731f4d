#include "ArjEmptyArchive.h"

#include <stdio.h>

#include <string>

namespace {

// Every arj header starts with this mark and a 16-bit size; a size of 0 ends the archive.
const unsigned char kMark[2] = {0x60, 0xea};
const size_t kMaxHeaderSize = 2600;

bool read_exactly(FILE* file, std::string& into, size_t count)
{
	size_t start = into.size();
	into.resize(start + count);
	return fread(&into[start], 1, count, file) == count;
}

unsigned size_at(const std::string& bytes, size_t at)
{
	return (unsigned char)bytes[at] | ((unsigned char)bytes[at + 1] << 8);
}

// The main header with its extended headers, as they lie at the start of the file.
bool read_main_header(FILE* file, std::string& header)
{
	if (!read_exactly(file, header, 4) || (unsigned char)header[0] != kMark[0]
		|| (unsigned char)header[1] != kMark[1])
		return false;
	size_t size = size_at(header, 2);
	if (size == 0 || size > kMaxHeaderSize || !read_exactly(file, header, size + 4))
		return false;
	// Extended headers, each with its CRC, until a size of 0.
	for (;;) {
		if (!read_exactly(file, header, 2))
			return false;
		size_t extended = size_at(header, header.size() - 2);
		if (extended == 0)
			return true;
		if (extended > kMaxHeaderSize || !read_exactly(file, header, extended + 4))
			return false;
	}
}

}	// namespace

status_t WriteEmptyArchive(const char* original, const char* path)
{
	FILE* in = fopen(original, "rbe");
	if (in == nullptr)
		return B_ERROR;
	std::string bytes;
	bool read = read_main_header(in, bytes);
	fclose(in);
	if (!read)
		return B_ERROR;
	bytes.append((const char*)kMark, 2);
	bytes.append(2, '\0');
	FILE* out = fopen(path, "wbe");
	if (out == nullptr)
		return B_ERROR;
	bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
	if (fclose(out) != 0)
		written = false;
	return written ? B_OK : B_ERROR;
}
