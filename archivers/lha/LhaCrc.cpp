/*
 * Sums data with a table built once at load, buffer by buffer or over a whole file, and parses
 * listed CRCs for comparison.
 */
#include "LhaCrc.h"

#include <ctype.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

struct CrcTable {
	uint16_t entries[256];

	CrcTable()
	{
		for (unsigned i = 0; i < 256; i++) {
			uint16_t value = (uint16_t)i;
			for (int bit = 0; bit < 8; bit++)
				value = (value & 1) != 0 ? (value >> 1) ^ 0xA001 : value >> 1;
			entries[i] = value;
		}
	}
};

const CrcTable kTable;

}	// namespace

void LhaCrc::Add(const void* data, size_t length)
{
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	uint16_t value = fValue;
	// The low byte picks the entry; the running value carries over, so split buffers sum like one.
	for (size_t i = 0; i < length; i++)
		value = kTable.entries[(value ^ bytes[i]) & 0xff] ^ (value >> 8);
	fValue = value;
}

bool LhaCrcOfFile(const char* path, uint16_t& crc)
{
	// With O_NOFOLLOW a symbolic link fails here instead of its target being summed.
	int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return false;
	LhaCrc sum;
	char buffer[65536];
	ssize_t got;
	while ((got = read(fd, buffer, sizeof(buffer))) > 0)
		sum.Add(buffer, got);
	close(fd);
	crc = sum.Value();
	// After a read error got is -1 and crc holds a partial sum.
	return got == 0;
}

bool ParseLhaCrc(const char* text, uint16_t& crc)
{
	if (text == nullptr || strlen(text) != 4)
		return false;
	// strtoul alone would accept "0x1f" or "  -1".
	for (int i = 0; i < 4; i++)
		if (!isxdigit((unsigned char)text[i]))
			return false;
	crc = (uint16_t)strtoul(text, nullptr, 16);
	return true;
}
