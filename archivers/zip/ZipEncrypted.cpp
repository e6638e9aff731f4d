// Encrypted members. unzip -Z shows an encrypted member's type letter in upper case ("TX",
// "BX", "Bx" for AES): Open looks at the first members, or at the members its request names,
// and where one is encrypted the host is told a password is required. unzip would take the
// password only in its argument list (any local user can read those) or from a terminal, so
// such an archive is extracted and tested through 7za, which reads ZipCrypto and AES with the
// password on its standard input.
#include "ZipArchiver.h"
#include "ZipMenu.h"
#include "ZipNames.h"

#include "ArchiverAddon.h"
#include "SettingsMenu.h"
#include "SevenZipExtract.h"
#include "SevenZipReaders.h"
#include "SevenZipRun.h"
#include "ToolRun.h"

#include <stdio.h>
#include <string.h>

namespace {

// How many member lines of "unzip -Z" are looked at: an archive is mostly encrypted whole,
// and the listing costs as much again as unzip -v's.
const int32 kMembersLookedAt = 4096;

// Whether a line of "unzip -Z" is a member's ("-rw-r--r--  3.0 unx  6 TX stor 27-Jan-04 16:06
// a.txt"), and then whether it is encrypted.
bool member_line(const char* line, bool& encrypted)
{
	char mode[16], version[16], system[16], size[32], type[8];
	if (sscanf(line, "%15s %15s %15s %31s %7s", mode, version, system, size, type) != 5)
		return false;
	if (strchr(version, '.') == nullptr || strspn(size, "0123456789") != strlen(size)
		|| strlen(type) != 2 || strchr("tTbB", type[0]) == nullptr
		|| strchr("xXlL-", type[1]) == nullptr)
		return false;
	encrypted = type[0] == 'T' || type[0] == 'B';
	return true;
}

}	// namespace

bool ZipArchiver::SupportsPassword() const
{
	return f7zaPath[0] != '\0';
}

void ZipArchiver::FindEncryptedMembers(const std::string& archive,
	const std::vector<BString>& patterns)
{
	fEncrypted = false;
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-Z" << UnzipArchiveOperand(archive.c_str());
	// Only the members asked for may need the password: unzip -Z matches them as unzip -v does
	// and lists them alone, where the first members of a large archive cost it a while.
	for (const BString& pattern : patterns)
		fPipeMgr << pattern;
	ToolRun run;
	run.parser = [&](FILE* output) {
		LineReader reader(output, LineReader::kReadSize);
		int32 members = 0;
		while (reader.Next()) {
			bool encrypted = false;
			if (reader.Partial() || !member_line(reader.Line(), encrypted))
				continue;
			if (encrypted)
				fEncrypted = true;
			// Enough is known: the rest of the listing is not waited for.
			if (fEncrypted || ++members >= kMembersLookedAt)
				return RESULT_CANCELLED;
		}
		return RESULT_DONE;
	};
	run.errorPipe = false;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	RunTool(*this, run);
	fPasswordRequired = fEncrypted;
}

status_t ZipArchiver::EncryptionUnreadable()
{
	ReadErrorText(*this, "zip: the archive holds encrypted members; unzip takes a password only "
		"in its argument list, so they are read through 7za, which is not installed (Debian "
		"package p7zip-full)\n");
	return RESULT_PASSWORD_ERROR;
}

status_t ZipArchiver::ExtractThrough7za(const std::string& archive, const char* destination,
	BMessage* request, BMessenger* progress, volatile bool* cancel,
	const std::vector<std::string>& excluded)
{
	const char* overwrite = "-aoa";
	if (progress != nullptr) {
		if (IsMarked(fSettingsMenu, ZIP_NEVER_OVERWRITE))
			overwrite = "-aos";
		else if (IsMarked(fSettingsMenu, ZIP_UPDATE) || IsMarked(fSettingsMenu, ZIP_FRESHEN)) {
			ReadErrorText(*this, "zip: this archive is read through 7za, which neither "
				"updates nor freshens files\n");
			return RESULT_NOT_SUPPORTED;
		}
		if (!IsMarked(fSettingsMenu, ZIP_EXTRACT_FOLDERS)) {
			ReadErrorText(*this, "zip: this archive is read through 7za, which extracts "
				"members with their folders only\n");
			return RESULT_NOT_SUPPORTED;
		}
	}
	SevenZipExtraction extraction;
	extraction.tool = f7zaPath;
	extraction.archive = archive.c_str();
	extraction.destination = destination;
	extraction.overwrite = overwrite;
	extraction.request = request;
	extraction.excluded = excluded;
	return ExtractWithSevenZip(*this, extraction, progress, cancel);
}

status_t ZipArchiver::TestThrough7za(const std::string& archive, char*& report,
	BMessenger* progress, volatile bool* cancel)
{
	fPipeMgr.FlushArgs();
	fPipeMgr << f7zaPath << "t" << "-bd" << "-bb1" << "--" << archive.c_str();
	status_t result = RunSevenZip(*this, [&](FILE* out) {
		return ReadSevenZipTest(out, report, progress, cancel);
	});
	if (result != RESULT_CANCELLED)
		AppendSevenZipErrors(*this, report);
	return result;
}
