// The two forms a compressor's "-lv" listing of one file takes.
//
// The table form, one line per file under a header (gzip):
//   defla af083b2d Dec 21 23:51                  42                  12 -16.7% notes.txt
// The report form of today's xz, several lines per file:
//   notes.txt.xz (1/1)
//     Compressed size:   68 B
//     Uncompressed size: 2929.7 KiB (3000000 B)
//     Check:             CRC64
#ifndef _LISTING_LINES_H
#define _LISTING_LINES_H

#include <string>

// One line of the table form, split with
// "%[^ ] %[^ ] %[^ ] %[^ ] %[0-9]:%[0-9] %[0-9] %[0-9] %[^ ]%[^\n]".
struct ListingLine {
	char method[17];
	char crc[17];
	char month[17], day[17];
	char hour[9], minute[9];
	char compressed[33];
	char uncompressed[33];
	char ratio[17];
	const char* name;	// inside the line: the rest after the blank that follows the ratio

	// False unless every field is there, fits, and a name follows.
	bool Parse(const char* line);
};

// The facts of one file gathered from the report form.
class XzReport {
public:
	// Takes the line when it is one of the report's size or check lines.
	void Take(const char* line);
	bool Complete() const { return fHasCompressed && fHasUncompressed; }

	const std::string& Compressed() const { return fCompressed; }
	const std::string& Uncompressed() const { return fUncompressed; }
	// "-" when the report named no check.
	const std::string& Check() const { return fCheck; }

private:
	std::string fCompressed;
	std::string fUncompressed;
	std::string fCheck = "-";
	bool fHasCompressed = false;
	bool fHasUncompressed = false;
	bool fHasCheck = false;
};

#endif
