// The per-member lines of unrar's extraction and test and of rar's adding:
// "Extracting  NAME      OK ", "Testing     NAME      OK ", "Adding    NAME      OK ", with the
// name padded by blanks up to the status, and no "OK" when the member failed.
#ifndef _RAR_LINES_H
#define _RAR_LINES_H

#include <String.h>

#include <string>
#include <vector>

struct RarMemberLine {
	BString name;		// as the tool printed it, without its padding and status
	bool ok = false;	// the line ended in "OK"
};

// True when line begins with prefix (blanks included); the rest is split into name and status.
bool ParseRarMemberLine(const char* line, const char* prefix, RarMemberLine& parsed);

// unrar prints a member's name as it is: after a name with a line end, the rest of the name and
// the status come on a line of their own. Lines go in as read and come out with such a pair
// joined again ("Extracting  new\nline   OK").
//
// A member carried on into the next volume of a set has no status on its line; unrar names the
// next volume ("Extracting from NAME", "Testing archive NAME", after a blank line) and goes on
// with "..." and the name, padded to the same width, with the status where the member ends:
// the member line comes out once, with the status of its last piece.
class RarLineJoiner {
public:
	// prefixes: the member lines whose names may go on (each as ParseRarMemberLine takes it),
	// all of the same width.
	explicit RarLineJoiner(std::vector<const char*> prefixes);

	// Takes the next line; each line it makes ready is handed to take(const char*).
	template<typename Taker>
	void Feed(const char* line, Taker take)
	{
		std::vector<BString> ready;
		Take(line, ready);
		for (const BString& one : ready)
			take(one.String());
	}
	// At the end of the output: a line still held is handed over.
	template<typename Taker>
	void End(Taker take)
	{
		std::vector<BString> ready;
		Finish(ready);
		for (const BString& one : ready)
			take(one.String());
	}

private:
	void Take(const char* line, std::vector<BString>& ready);
	void Finish(std::vector<BString>& ready);
	bool IsMemberLine(const char* line) const;
	void Release(std::vector<BString>& ready);

	std::vector<const char*> fPrefixes;
	std::string fContinuation;	// "..." padded to the prefixes' width
	BString fHeld;
	bool fHolding = false;
	bool fNextVolume = false;	// unrar went on to the next volume after the held line
	int fBlankLines = 0;		// blank lines after the held line, not handed on yet
};

// A line that opens the next volume of a set in unrar's extraction or test, or rar's add.
bool IsRarVolumeLine(const char* line);

// rar's and unrar's complaints that a password was wrong or missing.
bool IsRarPasswordComplaint(const char* text);

#endif
