#include "ZipArchiver.h"
#include "ZipMenu.h"
#include "ZipNames.h"
#include "UnzipRun.h"
#include "ZipRequests.h"

#include "ArchiverAddon.h"
#include "HandedText.h"
#include "LinkedFolders.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"
#include "LineText.h"

#include <string.h>

namespace {

const int kExtractReadSize = 727;

// What unzip says on standard error in an extraction that did what was asked: "-n" after "-o"
// is meant (never overwrite wins), and an empty archive has nothing to extract.
const char* const kBadData = "error:  invalid compressed data to inflate";

// Whether unzip's complaint is one it prints about the member it is extracting without naming
// it (the name went to standard output, as "  inflating: NAME").
bool names_no_member(const char* line)
{
	line += strspn(line, " \t");
	if (StartsWith(line, "bad CRC"))
		return true;
	if (!StartsWith(line, kBadData))
		return false;
	line += strlen(kBadData);
	return line[strspn(line, " \t\n")] == '\0';
}

// A line of "unzip -tq" about a damaged member, as "NAME: what": "NAME<blanks> bad CRC ..." or
// "  error:  invalid compressed data to inflate NAME"; empty for the summary lines.
BString damaged_member_line(const BString& line)
{
	int32 bad = line.FindFirst(kBadData);
	if (bad >= 0) {
		BString name(line.String() + bad + strlen(kBadData));
		name.Trim();
		if (name.Length() == 0)
			return BString();
		return name << ": " << kBadData;
	}
	int32 at = line.FindFirst(" bad CRC ");
	BString name(line.String(), at > 0 ? at : 0);
	while (name.EndsWith(" "))
		name.RemoveLast(" ");
	if (name.Length() == 0)
		return BString();
	return name << ": " << (line.String() + at + 1);
}

// The last deciding line of a test run: what unzip says about the archive as a whole.
status_t judge_test_line(const char* line, bool& errorSeen)
{
	if (StartsWith(line, "No errors detected in") && !errorSeen)
		return RESULT_DONE;
	if (strstr(line, "zipfile is empty") != nullptr)
		return RESULT_DONE;
	if (strstr(line, "No errors detected in compressed data of") != nullptr)
		return RESULT_DONE;
	errorSeen = true;
	return RESULT_ERRORS_FOUND;
}

// The member a "testing:" line names, or an empty text for a folder.
BString tested_member(const char* rest)
{
	BString copy(rest);
	copy.RemoveLast("OK");
	copy.RemoveLast("   ");
	while (copy.EndsWith(" "))
		copy.RemoveLast(" ");
	if (copy.EndsWith("/"))
		return BString();
	int32 skip = copy.Length() < 9 ? copy.Length() : 9;
	return BString(copy.String() + skip);
}

// The archive an operation reads, for as long as it runs.
class ReadScope {
public:
	ReadScope(std::string& toolArchive, const std::string& path)
		: fToolArchive(toolArchive) { fToolArchive = path; }
	~ReadScope() { fToolArchive.clear(); }

private:
	std::string& fToolArchive;
};

// Whether unzip said it met an encrypted member it could not read without a password.
bool wanted_password(const char* errors)
{
	return strstr(errors, "unable to get password") != nullptr
		|| strstr(errors, "incorrect password") != nullptr;
}

// One member's extraction line, its last three characters (line end and two blanks) cut.
void send_extracted(char* line, size_t length, ProgressSender& sender)
{
	bool isLink = StartsWith(line, "    linking:");
	if (!isLink && !StartsWith(line, "  inflating:") && !StartsWith(line, " extracting:"))
		return;
	StripExtractionPadding(line, length, isLink);
	sender.Send(LeafFromPath(line));
}

}	// namespace

status_t ZipArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;
	std::string archive;
	status_t ready = ReadArchive(archive, cancel);
	if (ready != RESULT_DONE)
		return ready;
	ReadScope scope(fToolArchive, archive);
	BPath destinationPath(destination);
	std::string target = destinationPath.Path() != nullptr ? destinationPath.Path() : ".";

	// unzip (and 7za) write through a symbolic link that stands in the destination where a
	// member's folder goes: such members are refused, the others extracted. Members extracted
	// without their folders ("-j") go into the destination itself.
	BMessage narrowed;
	std::vector<std::string> refused;
	bool withFolders = progress == nullptr || IsMarked(fSettingsMenu, ZIP_EXTRACT_FOLDERS);
	if (withFolders && !RefuseMembersThroughLinks(target, request, narrowed, fEntriesList,
			refused))
		return ReportRefusedMembers(*this, "zip", refused, RESULT_DONE);
	// Encrypted members (and a set zip joins short) go through 7za; without 7za, unzip
	// extracts what it can read, and the encrypted members are a password error that says why.
	status_t result = fReadThrough7za
		? ExtractThrough7za(archive, target.c_str(), request, progress, cancel,
			request == nullptr ? refused : std::vector<std::string>())
		: ExtractWithUnzip(destinationPath, request, progress, cancel,
			request == nullptr ? refused : std::vector<std::string>());
	result = ReportRefusedMembers(*this, "zip", refused, result);
	if (!fJoined.empty())
		ReplaceInErrorText(fJoined.c_str(), fArchivePath.Path());
	return result;
}

status_t ZipArchiver::ExtractWithUnzip(const BPath& destinationPath, BMessage* request,
	BMessenger* progress, volatile bool* cancel, const std::vector<std::string>& excluded)
{
	// Asked of the tools before the argument list is built: both use it.
	bool junkAttributes = !IsMarked(fSettingsMenu, ZIP_EXTRACT_ATTRIBUTES)
		&& UnzipTakesJunkAttributes(*this);
	std::vector<BString> patterns = RequestPatterns(*this, request, UnzipMemberPattern);
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << (junkAttributes ? "-Jo" : "-o");
	if (progress != nullptr) {
		if (!IsMarked(fSettingsMenu, ZIP_EXTRACT_FOLDERS))
			fPipeMgr << "-j";
		if (const char* overwrite = UnzipOverwriteSwitch(fSettingsMenu))
			fPipeMgr << overwrite;
	}
	fPipeMgr << ArchiveOperand() << "-d" << destinationPath.Path();
	for (const BString& pattern : patterns)
		fPipeMgr << pattern;
	if (!excluded.empty()) {
		fPipeMgr << "-x";
		for (const std::string& name : excluded)
			fPipeMgr << UnzipMemberPattern(name.c_str());
	}

	// unzip tells of a member it could not write, a damaged one or a name it did not find on
	// standard error only.
	ToolRun run;
	if (progress != nullptr)
		run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(*this, run);
	status_t result = ran.result;
	if (result == RESULT_DONE) {
		NameDamagedMembers(ran.errors, patterns);
		result = Judge(*this, kUnzipProfile, ran, RESULT_DONE);
	}
	return JudgePasswordTrouble(result, ran.errors.String());
}

status_t ZipArchiver::JudgePasswordTrouble(status_t result, const char* errors)
{
	if (result == RESULT_DONE || result == RESULT_CANCELLED || result == -1)
		return result;
	if (fEncrypted)
		return EncryptionUnreadable();
	if (!wanted_password(errors) && !wanted_password(ErrorText()))
		return result;
	// An encrypted member the first members did not show: from now on the archive is read
	// through 7za, once the host has the password.
	fEncrypted = fPasswordRequired = true;
	if (f7zaPath[0] == '\0')
		return EncryptionUnreadable();
	ReadErrorText(*this, "zip: the archive holds encrypted members: give the password\n");
	return RESULT_PASSWORD_ERROR;
}

// unzip names a damaged member on standard output and says what is wrong with it on standard
// error, so the error text alone does not tell which member it was: the members asked for are
// tested once more ("unzip -tq" prints a line a damaged member), and each complaint that names
// no member is replaced by those lines.
void ZipArchiver::NameDamagedMembers(BString& errors, const std::vector<BString>& patterns)
{
	BString kept;
	bool nameless = false;
	for (const char* line = errors.String(); *line != '\0';) {
		const char* end = strchr(line, '\n');
		int32 length = end != nullptr ? end - line + 1 : (int32)strlen(line);
		BString one(line, length);
		if (names_no_member(one.String()))
			nameless = true;
		else
			kept << one;
		line += length;
	}
	if (!nameless)
		return;

	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-tq" << ArchiveOperand();
	for (const BString& pattern : patterns)
		fPipeMgr << pattern;
	BString tested;
	ToolRun run;
	run.parser = [&](FILE* output) {
		ReadStream(output, tested);
		return RESULT_DONE;
	};
	run.flushAfter = true;
	if (RunTool(*this, run).result != RESULT_DONE)
		return;	// the complaints stay as unzip gave them
	BString named;
	for (const char* line = tested.String(); *line != '\0';) {
		const char* end = strchr(line, '\n');
		int32 length = end != nullptr ? end - line : (int32)strlen(line);
		BString member = damaged_member_line(BString(line, length));
		if (member.Length() > 0)
			named << member << "\n";
		line += end != nullptr ? length + 1 : length;
	}
	if (named.Length() > 0)
		errors = kept << named;
}

status_t ZipArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	ProgressSender sender(progress);
	LineReader reader(output, kExtractReadSize, cancel);
	while (reader.Next()) {
		char* line = reader.Line();
		// The line end and the two blanks unzip puts before it are cut; LineReader took the end.
		size_t length = reader.Length();
		size_t cut = reader.Partial() ? 3 : 2;
		length = length > cut ? length - cut : 0;
		line[length] = '\0';
		// One member a line, but more where unzip left a damaged member's line open.
		for (char* piece = line; piece != nullptr;) {
			size_t next = NextExtractionLine(piece);
			char* following = next > 0 ? piece + next : nullptr;
			char first = following != nullptr ? *following : '\0';
			size_t pieceLength = next > 0 ? next : strlen(piece);
			if (following != nullptr) {
				*following = '\0';
				// Its padding and the blanks after it; the cut above was for the line's end.
				while (pieceLength > 0 && piece[pieceLength - 1] == ' ')
					piece[--pieceLength] = '\0';
			}
			send_extracted(piece, pieceLength, sender);
			if (following != nullptr)
				*following = first;
			piece = following;
		}
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t ZipArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	std::string archive;
	status_t ready = ReadArchive(archive, cancel);
	if (ready != RESULT_DONE)
		return ready;
	ReadScope scope(fToolArchive, archive);
	status_t result = fReadThrough7za
		? TestThrough7za(archive, report, progress, cancel)
		: TestWithUnzip(report, progress, cancel);
	// The joined copy's name stands for the archive the user knows.
	if (!fJoined.empty() && report != nullptr) {
		BString whole(report);
		whole.ReplaceAll(fJoined.c_str(), fArchivePath.Path());
		delete[] report;
		report = NewHandedText(whole);
		ReplaceInErrorText(fJoined.c_str(), fArchivePath.Path());
	}
	return result;
}

status_t ZipArchiver::TestWithUnzip(char*& report, BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-t" << ArchiveOperand();

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errorPipe = false;
	run.callerJudgesEnd = true;
	ToolOutcome ran = RunTool(*this, run);
	// The test's verdict is its summary line, which only a sound archive gets. How unzip ended
	// adds to it where that is known: its warnings (exit 1) pass the test, an error status
	// fails it whatever the text said.
	if (ran.exitStatus < 0)
		return ran.result;
	status_t result = Judge(*this, kUnzipProfile, ran, ran.result);
	return JudgePasswordTrouble(result, report != nullptr ? report : "");
}

status_t ZipArchiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	status_t result = RESULT_ERRORS_FOUND;
	bool errorSeen = false;
	int32 lineNumber = -1;
	BString collected;
	ProgressSender sender(progress);
	LineReader reader(output, LineReader::kReadSize, cancel);
	while (reader.Next()) {
		char* line = reader.Line();
		collected << line << "\n";
		if (++lineNumber == 0)
			continue;
		char* rest = line + CountCharsInFront(line, ' ');
		if (StartsWith(rest, "testing:")) {
			BString member = tested_member(rest);
			if (member.Length() > 0)
				sender.Send(FinalPathComponent(member.String()));
			continue;
		}
		result = judge_test_line(line, errorSeen);
	}
	if (reader.Cancelled())
		result = RESULT_CANCELLED;
	report = NewHandedText(collected);
	return result;
}
