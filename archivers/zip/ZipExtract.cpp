#include "ZipArchiver.h"
#include "ZipMenu.h"
#include "ZipNames.h"

#include "ArchiverCodes.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"
#include "ToolRun.h"

#include <string.h>

namespace {

const int kExtractReadSize = 727;

bool starts_with(const char* text, const char* prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

char* new_text(const BString& text)
{
	char* copy = new char[text.Length() + 1];
	memcpy(copy, text.String(), text.Length());
	copy[text.Length()] = '\0';
	return copy;
}

// The last deciding line of a test run: what unzip says about the archive as a whole.
status_t judge_test_line(const char* line, bool& errorSeen)
{
	if (starts_with(line, "No errors detected in") && !errorSeen)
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

// One member's extraction line, its last three characters (line end and two blanks) cut.
void send_extracted(char* line, size_t length, ProgressSender& sender)
{
	bool isLink = starts_with(line, "    linking:");
	if (!isLink && !starts_with(line, "  inflating:") && !starts_with(line, " extracting:"))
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

	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << (IsMarked(fSettingsMenu, ZIP_EXTRACT_ATTRIBUTES) ? "-o" : "-Jo");
	if (progress != nullptr) {
		if (!IsMarked(fSettingsMenu, ZIP_EXTRACT_FOLDERS))
			fPipeMgr << "-j";
		if (const char* overwrite = UnzipOverwriteSwitch(fSettingsMenu))
			fPipeMgr << overwrite;
	}
	BPath destinationPath(destination);
	fPipeMgr << fArchivePath.Path() << "-d" << destinationPath.Path();
	AppendPaths(fPipeMgr, request, UnzipMemberPattern);

	ToolRun run;
	if (progress != nullptr)
		run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	else
		run.runToEnd = true;
	run.flushAfter = true;
	return RunTool(*this, run);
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
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-t" << fArchivePath.Path();

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errorPipe = false;
	return RunTool(*this, run);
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
		if (starts_with(rest, "testing:")) {
			BString member = tested_member(rest);
			if (member.Length() > 0)
				sender.Send(FinalPathComponent(member.String()));
			continue;
		}
		result = judge_test_line(line, errorSeen);
	}
	if (reader.Cancelled())
		result = RESULT_CANCELLED;
	report = new_text(collected);
	return result;
}
