// lha keeps a CRC-16 (the ARC polynomial, 0xA001 reflected) of every member's data in its
// header and prints it in the listing. jlha neither checks it when testing nor when extracting,
// so a damaged member passes both; the add-on checks the data against it.
#ifndef _LHA_CRC_H
#define _LHA_CRC_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

class LhaCrc {
public:
	void Add(const void* data, size_t length);
	uint16_t Value() const { return fValue; }

private:
	uint16_t fValue = 0;
};

// The CRC of a file's whole content; false when it cannot be read.
bool LhaCrcOfFile(const char* path, uint16_t& crc);

// The CRC as the listing prints it ("2b58"); false when the text is not four hex digits.
bool ParseLhaCrc(const char* text, uint16_t& crc);

#endif
