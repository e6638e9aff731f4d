/*
 * Picks member names, complaints and the file count out of the lines arj prints. The name
 * functions skip a fixed prefix without checking it, so the matching Is...Line test has to hold
 * first. MemberLineJoiner glues together a member line that line ends in the name have split, and
 * keeps at most one further line back for Next. ArjOutcome gathers what the other lines report,
 * and Judge turns that into the text for the run, where an empty text means no complaint.
 */
#include "ArjLines.h"
#include "LineText.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* const kExtracting = "Extracting ";
const char* const kTesting = "Testing ";
const char* const kDeleting = "Deleting ";
const size_t kAddedNameStart = 10;	// "Adding    " and "Replacing " alike
const int32 kPercentWidth = 6;		// "100.0%", " 50.0%"

bool ends_with(const BString& text, const char* suffix)
{
	return text.EndsWith(suffix);
}

void trim_trailing_blanks(BString& text)
{
	int32 length = text.Length();
	while (length > 0 && text.ByteAt(length - 1) == ' ')
		length--;
	text.Truncate(length);
}

// The text with the status arj puts after a member ("OK", "CRC error!") taken off: the last
// "OK" where there is one, else the words after the last run of blanks.
BString without_status(const char* text, bool* ok)
{
	BString rest(text);
	trim_trailing_blanks(rest);
	bool endsOk = ends_with(rest, "OK");
	if (ok != nullptr)
		*ok = endsOk;
	int32 cut = rest.FindLast("OK");
	// Without a closing "OK" the position found above is dropped, since that "OK" may belong to
	// the name. "a.txt   CRC error!" has its last pair of blanks at 6, so the cut and the trim
	// leave "a.txt".
	if (!endsOk) {
		int32 gap = rest.FindLast("  ");
		cut = gap > 0 ? gap : -1;
	}
	if (cut > 0)
		rest.Truncate(cut);
	trim_trailing_blanks(rest);
	return rest;
}

}	// namespace

bool IsExtractingLine(const char* line)
{
	return StartsWith(line, kExtracting);
}

bool IsTestingLine(const char* line)
{
	return StartsWith(line, kTesting);
}

bool IsAddingLine(const char* line)
{
	return StartsWith(line, "Adding") || StartsWith(line, "Replacing");
}

bool IsDeletingLine(const char* line)
{
	return StartsWith(line, kDeleting);
}

BString ExtractedName(const char* line, const char* target, bool* ok)
{
	const char* name = line + strlen(kExtracting);
	BString rest(line);
	trim_trailing_blanks(rest);
	if (ok != nullptr)
		*ok = ends_with(rest, "OK");
	if (target != nullptr && *target != '\0') {
		// The search starts one character into the name and takes the first match, so a later " to
		// " plus target stays out of the name.
		BString to = BString(" to ") << target;
		// The name holds at least one character before arj's padding.
		const char* found = name[0] != '\0' ? strstr(name + 1, to.String()) : nullptr;
		if (found != nullptr) {
			BString cut(name, found - name);
			trim_trailing_blanks(cut);
			return cut;
		}
	}
	// The target is unknown: it is the last "to /" before the last "OK".
	int32 status = rest.FindLast("OK");
	if (status > 0)
		rest.Truncate(status);
	int32 to = rest.FindLast("to /");
	if (to > 0)
		rest.Truncate(to);
	trim_trailing_blanks(rest);
	// rest still carries the 11 characters of "Extracting ". When nothing is left behind them the
	// trim has shortened it to 10, and the name is empty.
	int32 start = (int32)strlen(kExtracting);
	return rest.Length() > start ? BString(rest.String() + start) : BString();
}

BString TestedName(const char* line, bool* ok)
{
	// Starts on the blank that ends "Testing ", at index 7, and the loop skips it with any
	// padding.
	const char* name = line + strlen(kTesting) - 1;
	while (*name == ' ')
		name++;
	return without_status(name, ok);
}

BString AddedName(const char* line, bool* percentFound)
{
	BString name(strlen(line) > kAddedNameStart ? line + kAddedNameStart : "");
	int32 percent = name.FindLast('%');
	// A "%" before index 8 counts as part of the name. In "a.txt   100.0%" it stands at 13, so the
	// text is cut to 13 + 1 - 6 = 8 characters and trimmed to "a.txt".
	bool found = percent >= 8;
	if (found)
		name.Truncate(percent + 1 - kPercentWidth);
	if (percentFound != nullptr)
		*percentFound = found;
	trim_trailing_blanks(name);
	return name;
}

bool IsEmptiedArchiveLine(const char* line)
{
	return StartsWith(line, "Deleting empty archive ");
}

const char* DeletedName(const char* line)
{
	return line + strlen(kDeleting);
}

// #pragma mark - ArjOutcome

void ArjOutcome::Take(const char* line)
{
	int count;
	char word[8];
	// The scan set takes any mix of "(", "s" and ")", so the comparison is what insists on "(s)".
	if (sscanf(line, " %d file%7[(s)]", &count, word) == 2 && strcmp(word, "(s)") == 0) {
		fFileCount = count;
		return;
	}
	BString text(line);
	trim_trailing_blanks(text);
	if (StartsWith(line, "File is password encrypted")) {
		TakePasswordLine(text);
		return;
	}
	// A line that matches none of these leaves no trace in the outcome.
	bool complaint = StartsWith(line, "Can't ") || StartsWith(line, "Error")
		|| StartsWith(line, "Invalid switch") || StartsWith(line, "Bad ")
		|| ends_with(text, " is not an ARJ archive") || text.FindFirst("CRC error") >= 0
		|| (StartsWith(line, "Found ") && ends_with(text, "error(s)!"));
	if (complaint)
		fComplaints << text << "\n";
}

void ArjOutcome::TakePasswordLine(const BString& text)
{
	fPasswordFailed = true;
	if (StartsWith(text.String(), "File is password encrypted, Skipped ")) {
		fComplaints << "arj: " << text.String() + strlen("File is password encrypted, Skipped ")
			<< " is encrypted: give its password\n";
	} else
		fComplaints << text << " (the password does not fit)\n";
}

void ArjOutcome::TakeFailedMember(const char* line)
{
	BString text(line);
	trim_trailing_blanks(text);
	if (text.FindFirst("bad password") >= 0) {
		TakePasswordLine(text);
		return;
	}
	fComplaints << text << "\n";
}

bool EndsAsMemberLine(const char* line)
{
	BString text(line);
	trim_trailing_blanks(text);
	return ends_with(text, "OK") || ends_with(text, "!") || ends_with(text, "FAILED")
		|| text.FindFirst("bad password") >= 0;
}

bool IsRunLine(const char* line)
{
	int count;
	char word[8];
	return StartsWith(line, "Processing archive: ") || StartsWith(line, "Archive created: ")
		|| StartsWith(line, kExtracting) || StartsWith(line, kTesting)
		|| (sscanf(line, " %d file%7[(s)]", &count, word) == 2);
}

bool ArjOutcome::EmptyArchive() const
{
	// The comparison is with the whole text, so one more complaint of any kind makes this false.
	return fFileCount == 0 && fComplaints == "Found     1 error(s)!\n";
}

BString ArjOutcome::Judge(bool membersAsked) const
{
	if (!membersAsked && EmptyArchive())
		return BString();
	BString judged(fComplaints);
	if (membersAsked && fFileCount == 0 && judged.IsEmpty())
		judged << "arj: no member matched the names given\n";
	return judged;
}

// #pragma mark - MemberLineJoiner

const char* MemberLineJoiner::Take(const char* line, bool memberStart)
{
	// A line replayed by Next was counted when it first came in. The first header is the archive
	// itself; only later ones open a new volume.
	if (!fReplaying && StartsWith(line, "Processing archive: ") && ++fVolumes > 1)
		fNewVolume = true;
	if (fIsWaiting) {
		if (memberStart || IsRunLine(line) || fLines >= fMaxLines) {
			// The waiting line goes out as it is, this one after it.
			fHeld = line;
			fHeldMember = memberStart;
			fHasHeld = true;
			fIsWaiting = false;
			fOut = fWaiting;
			fOutMember = true;
			return fOut.String();
		}
		fWaiting << "\n" << line;
		fLines++;
		if (!EndsAsMemberLine(fWaiting.String()))
			return nullptr;
		fIsWaiting = false;
		fOut = fWaiting;
		fOutMember = true;
		return fOut.String();
	}
	if (memberStart && !EndsAsMemberLine(line)) {
		fWaiting = line;
		fIsWaiting = true;
		fLines = 1;
		return nullptr;
	}
	fOut = line;
	fOutMember = memberStart;
	return fOut.String();
}

const char* MemberLineJoiner::Next()
{
	if (!fHasHeld)
		return nullptr;
	// Cleared before the replay. A held member line that is itself unfinished starts waiting in
	// Take, and null comes back until more lines are read.
	fHasHeld = false;
	BString held = fHeld;
	fReplaying = true;
	const char* line = Take(held.String(), fHeldMember);
	fReplaying = false;
	return line;
}

const char* MemberLineJoiner::Rest()
{
	if (!fIsWaiting)
		return nullptr;
	fIsWaiting = false;
	fOut = fWaiting;
	fOutMember = true;
	return fOut.String();
}

bool MemberLineJoiner::Continues(const BString& name)
{
	// The first call after a volume change uses up the mark, so ask once for each member, in
	// order: "x", new volume, "x" gives true, and a further "x" gives false.
	bool continues = fNewVolume && name == fLast;
	fNewVolume = false;
	fLast = name;
	return continues;
}
