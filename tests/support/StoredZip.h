// Zip archives written byte for byte, for names, systems and damage that the zip tool would not
// make here: members from Windows, names with control characters, data in front.
#ifndef _STORED_ZIP_H
#define _STORED_ZIP_H

#include <stdint.h>

#include <string>
#include <vector>

// A zip archive of stored members written byte for byte, for names and systems that zip itself
// would not make here.
class StoredZip {
public:
	struct Member {
		std::string name;
		std::string data;
		uint8_t system;		// 0 MS-DOS (Windows), 3 Unix
	};

	void Add(const std::string& name, const std::string& data, uint8_t system = 3)
	{
		fMembers.push_back({name, data, system});
	}

	// The archive, behind prefix (a self-extractor's program) when one is given. The offsets
	// count from the archive's own start, as a zip made first and prefixed later has them.
	std::string Bytes(const std::string& prefix = "") const
	{
		std::string local, central;
		for (const Member& member : fMembers) {
			uint32_t offset = (uint32_t)local.size();
			uint32_t crc = Crc32(member.data);
			std::string common;
			Put16(common, 10);		// version needed
			Put16(common, 0);		// flags
			Put16(common, 0);		// stored
			Put16(common, 0x6000);	// 12:00
			Put16(common, 0x5a81);	// 2025-04-01
			Put32(common, crc);
			Put32(common, (uint32_t)member.data.size());
			Put32(common, (uint32_t)member.data.size());
			Put16(common, (uint16_t)member.name.size());
			Put16(common, 0);		// extra field
			local += std::string("PK\x03\x04", 4) + common + member.name + member.data;
			central += std::string("PK\x01\x02", 4);
			central += (char)20;
			central += (char)member.system;
			central += common;
			Put16(central, 0);		// comment
			Put16(central, 0);		// disk
			Put16(central, 0);		// internal attributes
			Put32(central, member.system == 3 ? 0100644u << 16 : 0);
			Put32(central, offset);
			central += member.name;
		}
		std::string end("PK\x05\x06", 4);
		Put16(end, 0);
		Put16(end, 0);
		Put16(end, (uint16_t)fMembers.size());
		Put16(end, (uint16_t)fMembers.size());
		Put32(end, (uint32_t)central.size());
		Put32(end, (uint32_t)local.size());
		Put16(end, 0);
		return prefix + local + central + end;
	}

private:
	static void Put16(std::string& out, uint16_t value)
	{
		out += (char)(value & 0xff);
		out += (char)(value >> 8);
	}

	static void Put32(std::string& out, uint32_t value)
	{
		Put16(out, (uint16_t)(value & 0xffff));
		Put16(out, (uint16_t)(value >> 16));
	}

	static uint32_t Crc32(const std::string& data)
	{
		uint32_t crc = 0xffffffffu;
		for (unsigned char byte : data) {
			crc ^= byte;
			for (int bit = 0; bit < 8; bit++)
				crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
		}
		return ~crc;
	}

	std::vector<Member> fMembers;
};

#endif
