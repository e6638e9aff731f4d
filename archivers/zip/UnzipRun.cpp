#include "UnzipRun.h"
#include "ZipArchiver.h"
#include "ZipNames.h"

#include "ArchiverCodes.h"
#include "ToolRun.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>
#include <string>

namespace {

const char* exit_meaning(int status)
{
	switch (status) {
		case 2: return "the archive's format is damaged";
		case 3: return "the archive's format is badly damaged";
		case 4: case 6: case 7: return "not enough memory";
		// Run without a terminal, unzip cannot ask for a password.
		case 5: return "no password could be read for an encrypted member, or not enough memory";
		case 9: return "the archive was not found";
		case 10: return "unzip did not take its switches";
		case 11: return "no matching members were found";
		case 50: return "the disk is full";
		case 51: return "the archive ended too early";
		case 80: return "unzip was interrupted";
		case 81: return "a member uses a method or an encryption unzip cannot read";
		case 82: return "no member could be decrypted (wrong password)";
		default: return "unzip reported an error";
	}
}

std::string end_text(int exitStatus)
{
	char text[160];
	if (exitStatus < 0)
		snprintf(text, sizeof(text), "unzip: how the tool ended is not known\n");
	else if (exitStatus > 128)
		snprintf(text, sizeof(text), "unzip: ended by signal %d\n", exitStatus - 128);
	else
		snprintf(text, sizeof(text), "unzip: exit status %d: %s\n", exitStatus,
			exit_meaning(exitStatus));
	return text;
}

}	// namespace

status_t JudgeUnzipEnd(Archiver& archiver, status_t textResult, int exitStatus)
{
	if (textResult == RESULT_CANCELLED || textResult == -1)
		return textResult;
	if (exitStatus == 0)
		return textResult;
	if (exitStatus == 1)
		return RESULT_DONE;	// a warning: its text stays in ErrorText
	// The text told why already, or else this line does.
	if (archiver.ErrorText()[0] == '\0')
		ReadErrorText(archiver, end_text(exitStatus).c_str());
	bool password = exitStatus == 82
		|| (exitStatus == 5 && strstr(archiver.ErrorText(), "password") != nullptr);
	return password ? RESULT_PASSWORD_ERROR : RESULT_ERRORS_FOUND;
}

bool UnzipTakesJunkAttributes(Archiver& archiver)
{
	static std::mutex lock;
	// Kept by value, so that unloading the add-on frees it.
	static std::map<std::string, bool> answers;
	ZipArchiver& zip = static_cast<ZipArchiver&>(archiver);
	{
		std::lock_guard<std::mutex> guard(lock);
		auto known = answers.find(zip.fUnzipPath);
		if (known != answers.end())
			return known->second;
	}
	// With the switch, unzip goes on to complain about /dev/null; without it, it prints its
	// usage and exits with 10.
	zip.fPipeMgr.FlushArgs();
	zip.fPipeMgr << zip.fUnzipPath << "-J" << "-l" << "/dev/null";
	bool usage = false;
	int exitStatus = -1;
	ToolRun run;
	run.parser = [&](FILE* output) {
		char line[256];
		while (fgets(line, sizeof(line), output) != nullptr)
			if (strstr(line, "Usage: unzip") != nullptr)
				usage = true;
		return RESULT_DONE;
	};
	run.errorPipe = false;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	if (RunTool(archiver, run) != RESULT_DONE)
		return true;	// not learned: the switch as the menu asks for it
	bool takes = !usage && exitStatus != 10;
	std::lock_guard<std::mutex> guard(lock);
	answers[zip.fUnzipPath] = takes;
	return takes;
}

namespace {

// Whether the archive holds a member of exactly this name: zipinfo's one-name-a-line listing
// of that name alone exits 0 when it matched, 11 when not.
bool archive_holds(ZipArchiver& zip, const BString& name)
{
	zip.fPipeMgr.FlushArgs();
	zip.fPipeMgr << zip.fUnzipPath << "-Z1" << zip.ArchiveOperand()
		<< UnzipMemberPattern(name.String());
	int exitStatus = -1;
	ToolRun run;
	run.exitStatus = &exitStatus;
	run.flushAfter = true;
	return RunTool(zip, run) == RESULT_DONE && exitStatus == 0;
}

}	// namespace

std::vector<BString> RequestPatterns(Archiver& archiver, const BMessage* request,
	BString (*escape)(const char*), bool lastFirst)
{
	std::vector<BString> patterns;
	type_code type;
	int32 count = 0;
	if (request == nullptr || request->GetInfo("path", &type, &count) != B_OK)
		return patterns;
	ZipArchiver& zip = static_cast<ZipArchiver&>(archiver);
	for (int32 step = 0; step < count; step++) {
		int32 index = lastFirst ? count - 1 - step : step;
		const char* name = nullptr;
		if (request->FindString("path", index, &name) != B_OK || name == nullptr)
			continue;
		BString stored = NameFromCaretForm(name);
		if (stored == name) {
			patterns.push_back(escape(name));
			continue;
		}
		bool storedThere = archive_holds(zip, stored);
		if (storedThere)
			patterns.push_back(escape(stored.String()));
		if (!storedThere || archive_holds(zip, BString(name)))
			patterns.push_back(escape(name));
	}
	return patterns;
}
