// The per-member lines arj prints while it extracts, tests, adds and deletes, and the
// complaints it prints among them. arj writes everything, its errors included, on standard
// output; its error stream stays empty.
#ifndef _ARJ_LINES_H
#define _ARJ_LINES_H

#include <String.h>

#include <stddef.h>

// "Extracting NAME   to TARGET   OK": the member's name. target is the destination as it
// stands in the line, with its trailing "/"; where the line holds " to " + target the name
// ends there, else the name ends at the last "to /" (an empty target looks only for that).
// ok is set when the line ends with arj's "OK".
BString ExtractedName(const char* line, const char* target, bool* ok = nullptr);

// "Testing NAME   OK" from its "Testing" on: the member's name, after the blanks that follow
// the word. ok is set when the line holds "OK".
BString TestedName(const char* line, bool* ok = nullptr);

// "Adding    NAME   100.0%" or "Replacing NAME   100.0%": the name, without the percentage
// and the blanks around it; percentFound is false when the line holds no percentage after the
// name.
BString AddedName(const char* line, bool* percentFound = nullptr);

// "Deleting NAME": the name.
bool IsEmptiedArchiveLine(const char* line);	// "Deleting empty archive NAME"
const char* DeletedName(const char* line);

bool IsExtractingLine(const char* line);
bool IsTestingLine(const char* line);	// after its leading blanks
bool IsAddingLine(const char* line);
bool IsDeletingLine(const char* line);

// What arj says about a run besides its member lines: its complaints, the count of files it
// handled ("     3 file(s)") and its closing "Found N error(s)!".
class ArjOutcome {
public:
	// Takes a line that is no member line.
	void Take(const char* line);
	// A member line that did not end as it should ("CRC error!" in place of "OK").
	void TakeFailedMember(const char* line);

	bool Failed() const { return !fComplaints.IsEmpty(); }
	const BString& Complaints() const { return fComplaints; }
	// -1 until arj printed its count.
	int32 FileCount() const { return fFileCount; }
	// What arj says of an archive without members, and nothing else: "0 file(s)" and its
	// closing count of one error.
	bool EmptyArchive() const;

	// The run's complaints with how it ended: exitStatus is arj's exit status (-1 unknown),
	// membersAsked whether member names were given, for which "0 file(s)" means nothing
	// matched.
	BString Judge(int exitStatus, bool membersAsked) const;

private:
	BString fComplaints;
	int32 fFileCount = -1;
};

#endif
