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
	// arj skipped an encrypted member for want of a password, or the password did not fit.
	bool PasswordFailed() const { return fPasswordFailed; }
	const BString& Complaints() const { return fComplaints; }
	// -1 until arj printed its count.
	int32 FileCount() const { return fFileCount; }
	// What arj says of an archive without members, and nothing else: "0 file(s)" and its
	// closing count of one error.
	bool EmptyArchive() const;

	// The run's complaints: membersAsked whether member names were given, for which
	// "0 file(s)" means nothing matched. How the run ended is read apart (ArjArchiver's
	// CheckExit).
	BString Judge(bool membersAsked) const;

private:
	void TakePasswordLine(const BString& text);

	BString fComplaints;
	int32 fFileCount = -1;
	bool fPasswordFailed = false;
};

// Whether a member line ends as arj ends one: with its "OK", or with what went wrong
// ("CRC error!", "FAILED"). A line that does not is the first part of a name holding a line
// end, which goes on in the next line.
bool EndsAsMemberLine(const char* line);

// Whether a line is one of those arj prints between its member lines: the next archive of a
// volume set, its dates, the count of files.
bool IsRunLine(const char* line);

// Puts a member line back together where the member's name holds line ends ("Extracting a",
// "b.txt   to DEST/a", "b.txt   OK"), and tells the rest of a member that a volume set
// carries over into its next volume from a new member.
//
//	for (const char* line = joiner.Take(read, IsTestingLine(read)); line != nullptr;
//			line = joiner.Next())
//		...
class MemberLineJoiner {
public:
	explicit MemberLineJoiner(int32 maxLines) : fMaxLines(maxLines) {}

	// Takes a line as read, memberStart when it begins a member line: the first line that is
	// whole, or null while a member line waits for its rest.
	const char* Take(const char* line, bool memberStart);
	// The next whole line after the one Take or Next gave, or null.
	const char* Next();
	// Whether the line last given out is a member line.
	bool Member() const { return fOutMember; }
	// At the end of the output: a member line that never ended, or null.
	const char* Rest();
	// Whether a member line naming this member goes on with the member before, as the first
	// one of the next volume does.
	bool Continues(const BString& name);

private:
	int32 fMaxLines;
	BString fWaiting;
	bool fIsWaiting = false;
	int32 fLines = 0;
	BString fHeld;
	bool fHasHeld = false;
	bool fHeldMember = false;
	bool fReplaying = false;
	BString fOut;
	bool fOutMember = false;
	int32 fVolumes = 0;
	bool fNewVolume = false;
	BString fLast;
};

#endif
