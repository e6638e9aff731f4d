#include "SevenZipReaders.h"
#include "OutputWait.h"
#include "SevenZipLines.h"

#include "ArchiverAddon.h"
#include "HandedText.h"
#include "Progress.h"
#include "WholeLines.h"

#include <Archiver.h>

#include <string.h>

#include <string>

namespace {

const int kExtractReadSize = 927;

// What today's 7za says around the member lines, the same in extraction and test.
struct RunSummary {
	bool currentForm = false;	// "Extracting archive:" / "Testing archive:" seen
	bool everythingOk = false;
	bool itemErrors = false;

	// Takes the line if it is one of the summary's opening lines.
	bool Take(const char* line)
	{
		if (StartsWith(line, "Extracting archive: ") || StartsWith(line, "Testing archive: ")) {
			currentForm = true;
			return true;
		}
		if (StartsWith(line, "Everything is Ok"))
			everythingOk = true;
		else if (StartsWith(line, "Sub items Errors:") || StartsWith(line, "ERROR:")
			|| StartsWith(line, "Archives with Errors:"))
			itemErrors = true;
		return false;
	}

	// What the summary adds to a run the member lines found sound.
	status_t Verdict(status_t result) const
	{
		if (result != RESULT_DONE)
			return result;
		if (itemErrors || (currentForm && !everythingOk))
			return RESULT_ERRORS_FOUND;
		return result;
	}
};

// 7za's error stream among its output ("-bse1"), where a complaint about a member comes right
// after that member's line: "ERROR: CRC Failed : f2.bin". A complaint begins with one of these
// words and goes on to a blank line, a member line, an archive property or a line of the
// summary.
const char* const kComplaintStarts[] = {"ERROR", "Open ERROR", "WARNING", "Open WARNING",
	"System ERROR", "Command Line Error", "Break signaled"};
const char* const kOutputLines[] = {"- ", "T ", "Extracting", "Sub items Errors:",
	"Archives with Errors:", "Can't open as archive:", "Everything is Ok", "Files:", "Folders:",
	"Size:", "Compressed:", "Warnings:", "Errors:", "No files to process", "Enter password"};

bool starts_with_any(const char* line, const char* const* prefixes, size_t count)
{
	for (size_t i = 0; i < count; i++)
		if (StartsWith(line, prefixes[i]))
			return true;
	return false;
}

}	// namespace

class SevenZipExtractionReader::Reader {
public:
	// destination: the folder 7za writes to, which its complaints put before a member's name;
	// wholeArchive: no member was named, so that "No files to process" means an empty archive.
	Reader(BMessenger* progress, const char* destination, bool wholeArchive)
		: fSender(progress), fDestination(destination != nullptr ? destination : ""),
		  fWholeArchive(wholeArchive)
	{
		if (!fDestination.empty() && fDestination.back() != '/')
			fDestination += "/";
	}

	status_t Read(FILE* output, volatile bool* cancel)
	{
		WholeLineReader reader(output, kExtractReadSize, cancel);
		bool waited = true;
		while ((waited = WaitForOutput(output, cancel)) && reader.Next())
			Take(reader.Line(), reader.TooLong());
		if (!waited || reader.Cancelled())
			return RESULT_CANCELLED;
		Flush();
		return fSummary.Verdict(fResult);
	}

	// The complaints, as 7za would have written them on standard error.
	const BString& Complaints() const { return fComplaints; }

private:
	void Take(const char* line, bool tooLong)
	{
		if (fSummary.Take(line)) {
			Flush();
			return;
		}
		if (TakeComplaint(line))
			return;
		if (StartsWith(line, "--"))
			fOpened = fSummary.currentForm;
		BMessage& message = fSender.Message();
		if (StartsWith(line, "Extracting")) {
			Flush();
			message.RemoveName("error");
			BString member(line);
			member.RemoveFirst("Extracting  ");
			int32 blanks = member.FindLast("     ");
			if (blanks > 0) {
				message.AddString("error", member.String() + blanks + 5);
				member.Truncate(blanks);
				fResult = RESULT_ERRORS_FOUND;
			}
			fSender.Send(LeafFromPath(member.String()));
		} else if (StartsWith(line, "No files to process")) {
			Flush();
			// Today's 7za says so, and "Everything is Ok", for an archive with no member.
			if (fSummary.currentForm && fWholeArchive)
				return;
			message.RemoveName("error");
			message.AddString("error", "Files not found");
			message.RemoveName("text");
			fSender.SendMessage();
			fResult = RESULT_ARCHIVE_ERROR;
		} else if ((StartsWith(line, "- ") || StartsWith(line, "T ")) && !tooLong) {
			// "T ": 7za tries an encrypted member before it replaces a file with it.
			const char* name = line + 2;
			if (fPending && fPendingName == name)
				return;
			Flush();
			// Folders are made on the way to their members; the host counts files.
			if (!IsFolderPath(name)) {
				fPending = true;
				fPendingName = name;
			}
		}
	}

	// Takes a line of 7za's error stream; a complaint about a member goes to its message.
	bool TakeComplaint(const char* line)
	{
		if (line[0] == '\0' || starts_with_any(line, kOutputLines,
				sizeof(kOutputLines) / sizeof(kOutputLines[0]))) {
			fInComplaint = false;
			return false;
		}
		bool starts = starts_with_any(line, kComplaintStarts,
			sizeof(kComplaintStarts) / sizeof(kComplaintStarts[0]));
		// An archive property ("Physical Size = 209") after the warnings in the header.
		if (!starts && strstr(line, " = ") != nullptr)
			fInComplaint = false;
		if (!starts && !fInComplaint)
			return false;
		fInComplaint = true;
		fComplaints << line << "\n";
		if (starts && fOpened && StartsWith(line, "ERROR: "))
			TakeMemberError(After(line, "ERROR: "));
		return true;
	}

	void TakeMemberError(const char* complaint)
	{
		std::string text = complaint;
		std::string name;
		std::string pendingEnd = " : " + fPendingName;
		if (fPending && text.size() > pendingEnd.size()
			&& text.compare(text.size() - pendingEnd.size(), pendingEnd.size(), pendingEnd) == 0) {
			name = fPendingName;
			text.erase(text.size() - pendingEnd.size());
		} else {
			size_t parted = text.rfind(" : ");
			if (parted == std::string::npos)
				return;
			name = text.substr(parted + 3);
			text.erase(parted);
			if (!fDestination.empty() && name.compare(0, fDestination.size(), fDestination) == 0)
				name.erase(0, fDestination.size());
			if (name.empty())
				return;
		}
		fResult = RESULT_ERRORS_FOUND;
		// A member skipped or never begun has no line of its own: its complaint stands for it.
		if (!fPending || name != fPendingName) {
			Flush();
			fPending = true;
			fPendingName = name;
		}
		fPendingError += (fPendingError.empty() ? "" : "; ") + text;
	}

	void Flush()
	{
		if (!fPending)
			return;
		BMessage& message = fSender.Message();
		message.RemoveName("error");
		if (!fPendingError.empty())
			message.AddString("error", fPendingError.c_str());
		fSender.Send(LeafFromPath(fPendingName.c_str()));
		message.RemoveName("error");
		fPending = false;
		fPendingName.clear();
		fPendingError.clear();
	}

	ProgressSender fSender;
	RunSummary fSummary;
	std::string fDestination;
	bool fWholeArchive;
	bool fOpened = false;
	bool fInComplaint = false;
	bool fPending = false;
	std::string fPendingName;
	std::string fPendingError;
	BString fComplaints;
	status_t fResult = RESULT_DONE;
};


SevenZipExtractionReader::SevenZipExtractionReader(BMessenger* progress, const char* destination,
	bool wholeArchive)
	: fReader(new Reader(progress, destination, wholeArchive))
{
}

SevenZipExtractionReader::~SevenZipExtractionReader()
{
	delete fReader;
}

status_t SevenZipExtractionReader::Read(FILE* output, volatile bool* cancel)
{
	return fReader->Read(output, cancel);
}

const BString& SevenZipExtractionReader::Complaints() const
{
	return fReader->Complaints();
}

status_t ReadSevenZipTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	bool inArchive = false;
	bool errorSeen = false;
	BString collected;
	ProgressSender sender(progress);
	RunSummary summary;
	WholeLineReader reader(output, LineReader::kReadSize, cancel);
	bool waited = true;
	while ((waited = WaitForOutput(output, cancel)) && reader.Next()) {
		const char* line = reader.Line();
		collected.Append(line, reader.Length());
		collected << "\n";
		if (reader.Length() < 2 || summary.Take(line))
			continue;
		if (StartsWith(line, "T ")) {
			const char* name = After(line, "T ");
			if (!IsFolderPath(name))
				sender.Send(FinalPathComponent(name));
			continue;
		}
		const char* rest = line + strspn(line, " ");
		if (StartsWith(rest, "Testing")) {
			BString member(strlen(rest) > 12 ? rest + 12 : "");
			while (member.EndsWith(" "))
				member.Truncate(member.Length() - 1);
			sender.Send(FinalPathComponent(member.String()));
		} else if (StartsWith(rest, "Processing archive:"))
			inArchive = true;
		else if (StartsWith(rest, "Everything is Ok") && !errorSeen) {
			result = RESULT_DONE;
			inArchive = false;
		} else if (inArchive && !StartsWith(rest, "No files to process")) {
			errorSeen = true;
			result = RESULT_ERRORS_FOUND;
		}
	}
	report = NewHandedText(collected);
	if (!waited || reader.Cancelled())
		return RESULT_CANCELLED;
	return summary.Verdict(result);
}
