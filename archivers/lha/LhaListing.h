// The verbose listing of either lha program ("lha -v"), one member a line between two rows of
// dashes. A member line has two forms: with a Unix member's permissions and owner
// ("-rw-r--r--  1000/1000  27  600 ..."), or with the storing system's name in brackets in
// their place ("[generic]", "[MS-DOS]", "[Mac OS]": a blank may stand inside the brackets).
// The date is a month name, a day and either a year or, for a recent member, a time of day.
#ifndef _LHA_LISTING_H
#define _LHA_LISTING_H

#include <Archiver.h>
#include <List.h>
#include <String.h>

#include <stdio.h>
#include <time.h>

#include <string>

// "Jan" .. "Dec" in any case as 1 .. 12; anything else counts as January.
int LhaMonthNumber(const char* month);

// Takes the listing a line at a time and appends one ArchiveEntry a member line to entries.
// host gives the date functions; archiveTime is the archive file's local modification time,
// whose time of day every member gets and whose year a member printed with a time of day gets.
class LhaListingParser {
public:
	LhaListingParser(const Archiver& host, const struct tm& archiveTime, BList& entries);

	// One line without its end. False once the listing has ended (its closing dashes).
	bool Take(const char* line);
	// Whether the opening dashes were seen.
	bool Started() const { return fStarted; }
	bool Ended() const { return fEnded; }
	// The member lines that matched neither form, one a line.
	const BString& Problems() const { return fProblems; }

private:
	bool ParseMember(const char* line);

	const Archiver& fHost;
	struct tm fArchiveTime;
	BList& fEntries;
	bool fStarted = false;
	bool fEnded = false;
	BString fProblems;
	// The last member's day, month and year as printed, and what they gave.
	std::string fLastDay;
	time_t fLastTime = 0;
	char fLastDateText[60] = "";
};

// A listing the add-on reads for itself: its entries go with it.
class LhaEntries {
public:
	LhaEntries() {}
	~LhaEntries();
	LhaEntries(const LhaEntries&) = delete;
	LhaEntries& operator=(const LhaEntries&) = delete;

	BList& List() { return fList; }

private:
	BList fList;
};

// The whole listing from a stream; RESULT_DONE, or RESULT_CANCELLED when cancel was set.
status_t ParseLhaListing(FILE* listing, const Archiver& host, const struct tm& archiveTime,
	BList& entries, BString& problems, volatile bool* cancel = nullptr);

#endif
