// The forms a compressor's "-lv" listing of one file takes.
//
// The table form, one line per file under a header (gzip):
//   defla af083b2d Dec 21 23:51                  42                  12 -16.7% notes.txt
// The report form of today's xz, several lines per file:
//   notes.txt.xz (1/1)
//     Compressed size:   68 B
//     Uncompressed size: 2929.7 KiB (3000000 B)
//     Check:             CRC64
// The report form of zstd, where a frame made from a pipe records no decompressed size (and
// several frames name their check without a value):
//   notes.txt.zst
//   # Zstandard Frames: 1
//   DictID: 0
//   Window Size: 12 B (12 B)
//   Compressed Size: 25 B (25 B)
//   Decompressed Size: 12 B (12 B)
//   Ratio: 0.4800
//   Check: XXH64 207d6d8c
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

// The labels of one report form, and what it may leave out.
struct ReportForm {
	const char* start;			// the line after which the report's facts come; null: at once
	const char* compressed;		// label of the compressed size
	const char* uncompressed;	// label of the decompressed size
	const char* check;			// label of the check
	bool mayLackUncompressed;	// a frame may record no decompressed size
};

extern const ReportForm kXzReportForm;
extern const ReportForm kZstdReportForm;

// The facts of one file gathered from a report form.
class SizeReport {
public:
	explicit SizeReport(const ReportForm& form) : fForm(form), fStarted(form.start == nullptr) {}

	// Takes the line when it is one of the report's size or check lines.
	void Take(const char* line);
	bool Complete() const
	{
		return fStarted && fHasCompressed && (fHasUncompressed || fForm.mayLackUncompressed);
	}

	const std::string& Compressed() const { return fCompressed; }
	// "unknown" when the report gives no decompressed size.
	const std::string& Uncompressed() const { return fUncompressed; }
	// "-" when the report named no check.
	const std::string& Check() const { return fCheck; }

private:
	const ReportForm& fForm;
	std::string fCompressed;
	std::string fUncompressed = "unknown";
	std::string fCheck = "-";
	bool fStarted;
	bool fHasCompressed = false;
	bool fHasUncompressed = false;
	bool fHasCheck = false;
};

#endif
