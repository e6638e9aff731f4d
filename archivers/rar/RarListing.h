// The listing of "unrar v -c-", one line at a time, in both forms unrar has printed:
//
//  - two lines a member: a name line (a flag character, "*" for an encrypted member or a
//    blank, then the name) and a data line
//    " size packed ratio dd-mm-yy hh:mm attributes crc method version";
//  - one line a member, under a header " Attributes      Size    Packed Ratio    Date    Time
//    Checksum  Name": "*" or a blank, then the attributes right-aligned in the header's
//    "Attributes" column (a Unix mode string, DOS letters such as "..A....", or blanks where
//    the archive keeps none), then "size packed ratio yyyy-mm-dd hh:mm checksum  name". A
//    member without a time shows "????-??-?? ??:??"; a name holding a line end goes on over
//    the next lines as it is.
//
// The member table lies between two lines of dashes; a name holding dashes never ends it. With
// "-v" unrar lists every volume of a set, a table each; a member split across volumes shows a
// row in each, "-->" in the ratio column where it begins, "<->" in between and "<--" where it
// ends: it is listed once, with its whole size, the packed sizes of all its pieces and the
// checksum of its last piece.
#ifndef _RAR_LISTING_H
#define _RAR_LISTING_H

#include <stddef.h>

#include <string>
#include <vector>

struct RarListedMember {
	bool encrypted = false;
	bool folder = false;
	bool undated = false;	// the archive keeps no time for it
	std::string path;	// "/" appended for a folder
	char size[32] = "", packed[32] = "";
	char day[8] = "", month[8] = "", year[8] = "", hour[8] = "", minute[8] = "";
	char attributes[32] = "", crc[32] = "", method[32] = "";
};

class RarListingParser {
public:
	// Takes the next line, its line end cut. True when members are complete, which Members()
	// then holds until the next call.
	bool Take(const char* line);
	// At the end of the output: true when a member held back for a line that might have gone
	// on with its name, or for the rest of a split member, is complete now.
	bool End();
	const std::vector<RarListedMember>& Members() const { return fReady; }

	// The older form's closing line was read: nothing after it is a member.
	bool Ended() const { return fState == kEnded; }
	// The opening line of the table was read.
	bool TableSeen() const { return fTableSeen; }
	// Lines inside the table that were neither a member nor its closing line.
	int UnreadLines() const { return fUnreadLines; }
	// unrar said the file is no rar archive.
	bool NotAnArchive() const { return fNotAnArchive; }
	// unrar said the archive is a volume of a set.
	bool Volume() const { return fVolume; }
	// The number unrar gave the first volume listed (0 when it gave none); a member whose first
	// row continues one from an earlier volume also says that the listing began after the
	// set's first volume.
	int FirstVolumeNumber() const { return fFirstVolumeNumber; }
	bool BeganAfterFirstVolume() const { return fBeganAfterFirst || fFirstVolumeNumber > 1; }

private:
	enum State { kHeader, kNameLine, kDataLine, kOneLine, kBetween, kEnded };
	enum Piece { kWhole, kFirstPiece, kMiddlePiece, kLastPiece };

	void TakeHeaderLine(const char* line);
	bool TakeData(const char* line);
	bool TakeRow(const char* line, RarListedMember& member, Piece& piece) const;
	void PieceDone(RarListedMember& member, Piece piece);
	void RowDone();
	void Ready(RarListedMember& member);

	State fState = kHeader;
	bool fOneLineForm = false;
	bool fTableSeen = false;
	bool fNotAnArchive = false;
	bool fVolume = false;
	bool fBeganAfterFirst = false;
	bool fPieceSeen = false;
	int fFirstVolumeNumber = 0;
	int fTables = 0;
	int fUnreadLines = 0;
	size_t fAttributesEnd = 11;		// where the "Attributes" column of the header ends
	std::string fName;

	// The last row of the one-line form, until the next line says whether its name goes on.
	bool fRowHeld = false;
	RarListedMember fRow;
	Piece fRowPiece = kWhole;
	// A split member, until its last piece.
	bool fSplitHeld = false;
	RarListedMember fSplit;

	std::vector<RarListedMember> fReady;
};

// A line of dashes (and blanks) that opens or closes the member table.
bool IsRarTableRule(const char* line);

#endif
