/*
 * Turns a request's paths into escaped patterns, asking unzip about a path only when its shown
 * form differs from the name it may be stored under.
 */
#include "ZipRequests.h"
#include "ZipArchiver.h"
#include "ZipNames.h"

#include "ToolRun.h"

namespace {

// Whether the archive holds a member of exactly this name: zipinfo's one-name-a-line listing
// of that name alone exits 0 when it matched, 11 when not.
bool archive_holds(ZipArchiver& zip, const BString& name)
{
	zip.fPipeMgr.FlushArgs();
	zip.fPipeMgr << zip.fUnzipPath << "-Z1" << zip.ArchiveOperand()
		<< UnzipMemberPattern(name.String());
	ToolRun run;
	// No match is an answer here, not a failure, so the exit status is judged below.
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(zip, run);
	return ran.result == RESULT_DONE && ran.exitStatus == 0;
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
		BString stored = StoredNameOf(name);
		// Nothing to tell apart: one pattern, and no tool run spent on it.
		if (stored == name) {
			patterns.push_back(escape(name));
			continue;
		}
		bool storedThere = archive_holds(zip, stored);
		if (storedThere)
			patterns.push_back(escape(stored.String()));
		// Where the stored form was not found, the shown form goes in without a second question.
		if (!storedThere || archive_holds(zip, BString(name)))
			patterns.push_back(escape(name));
	}
	return patterns;
}
