/*
 * Turns a tool's exit status and error text into one operation status, using a table per tool.
 * Judge leads: it first records complaints in the archiver's ErrorText, then has EntryFor pick the
 * exit entry from that text and the raw stream, then lets password, damage and full-disk markers
 * speak before the entry's kind. ErrorText is both written and read back here, so recording has to
 * come before the lookup.
 */
#include "ToolProfile.h"

#include "ArchiverAddon.h"

#include <stdio.h>
#include <string.h>

const char* const kSilentText = "";

namespace {

bool holds_line(const ToleratedLine& tolerated, const BString& line)
{
	if (tolerated.begins != nullptr && !line.StartsWith(tolerated.begins))
		return false;
	return tolerated.holds == nullptr || line.FindFirst(tolerated.holds) >= 0;
}

bool in_range(const ExitMeaning& entry, int status)
{
	return status >= entry.first && status <= entry.last;
}

bool is_signal(int status)
{
	return status > 128 && status < 256;
}

// "could not write NAME (is the disk full?)" for the first full-disk marker the text holds.
BString disk_full_text(const ToolProfile& profile, const BString& errors)
{
	// The profile's order decides which marker wins, not the order in which they appear in the
	// text.
	for (const DiskFullMarker& full : profile.diskFullMarkers) {
		int32 at = errors.FindFirst(full.marker);
		if (at < 0)
			continue;
		BString subject(errors.String() + at + strlen(full.marker));
		int32 end = full.subjectEnd != nullptr ? subject.FindFirst(full.subjectEnd) : -1;
		if (end < 0)
			end = subject.FindFirst("\n");
		if (end >= 0)
			subject.Truncate(end);
		BString text(profile.name);
		text << ": could not write " << subject << " (is the disk full?)\n";
		return text;
	}
	return BString();
}

}	// namespace

ToolProfile ToolProfile::Tolerating(int status, const char* meaning) const
{
	ToolProfile profile(*this);
	// EntryFor stops at the first entry that holds, so putting this one in front overrides an
	// existing entry for the same status.
	profile.exits.insert(profile.exits.begin(), ExitMeaning{status, status, END_DONE, meaning});
	return profile;
}

ToolProfile ToolProfile::AlsoTolerating(ToleratedLine line) const
{
	ToolProfile profile(*this);
	profile.tolerated.push_back(line);
	return profile;
}

const ExitMeaning* ToolProfile::EntryFor(int status, const char* text, bool silent) const
{
	for (const ExitMeaning& entry : exits) {
		if (!in_range(entry, status))
			continue;
		if (entry.when == nullptr)
			return &entry;
		// A conditional entry has to stand before the plain one for its status. For 7za's status
		// 1, text with "ERROR" gives END_FAILURE; other text falls through to END_WARNING.
		if (entry.when[0] == '\0' ? silent : strstr(text, entry.when) != nullptr)
			return &entry;
	}
	return nullptr;
}

BString ComplaintsOf(const ToolProfile& profile, const BString& errors)
{
	BString kept;
	const char* text = errors.String();
	while (*text != '\0') {
		const char* end = strchr(text, '\n');
		size_t length = end != nullptr ? (size_t)(end - text) : strlen(text);
		BString line(text, (int32)length);
		bool tolerated = false;
		for (const ToleratedLine& one : profile.tolerated)
			tolerated = tolerated || holds_line(one, line);
		// Trim changes line itself, so the kept copy is cut from the text again, with its outer
		// blanks.
		if (!tolerated && line.Trim().Length() > 0)
			kept << BString(text, (int32)length) << "\n";
		// A last line without a line end steps only onto the terminator, which ends the loop.
		text += end != nullptr ? length + 1 : length;
	}
	return kept;
}

BString EndText(const ToolProfile& profile, int exitStatus)
{
	BString text(profile.name);
	if (exitStatus < 0) {
		text << ": how the tool ended is not known\n";
		return text;
	}
	const ExitMeaning* entry = nullptr;
	for (const ExitMeaning& one : profile.exits)
		if (entry == nullptr && in_range(one, exitStatus))
			entry = &one;
	// A table entry goes before the signal reading: 7za's 255 has one and reads "broken off",
	// while 137 without an entry reads as signal 9.
	if (entry == nullptr && is_signal(exitStatus))
		text << (profile.killedBySignal ? ": killed by signal " : ": ended by signal ")
			<< (int32)(exitStatus - 128) << "\n";
	else {
		text << ": exit status " << (int32)exitStatus;
		if (entry != nullptr && entry->meaning != nullptr)
			text << ": " << entry->meaning;
		text << "\n";
	}
	return text;
}

status_t Judge(Archiver& archiver, const ToolProfile& profile, const ToolOutcome& run,
	status_t textResult)
{
	if (textResult == RESULT_CANCELLED || run.cancelled)
		return RESULT_CANCELLED;
	// A parser's -1 is its own finding; a run's, that the tool did not start.
	if (textResult == -1 && !run.started)
		return -1;
	status_t result = textResult;
	const BString& errors = run.errors;

	// What the error stream said.
	bool said = false;
	if ((profile.complaints & COMPLAINTS_ON_ERRORS) != 0) {
		BString complaints = ComplaintsOf(profile, errors);
		if (!complaints.IsEmpty()) {
			ReadErrorText(archiver, complaints);
			said = true;
			if (result == RESULT_DONE)
				result = RESULT_ERRORS_FOUND;
		}
	} else if ((profile.complaints & ERRORS_KEPT) != 0)
		said = ReadErrorText(archiver, errors) != RESULT_DONE;

	BString text(errors);
	text << archiver.ErrorText();
	// Only ErrorText counts for silence, so tolerated lines left in the raw stream do not break
	// it.
	bool silent = archiver.ErrorText()[0] == '\0';
	const ExitMeaning* entry = profile.EntryFor(run.exitStatus, text.String(), silent);
	// A status the table does not cover counts as a failure.
	ToolEndKind kind = entry != nullptr ? entry->kind : END_FAILURE;
	// Where nothing the tool wrote tells why it failed, a line does.
	bool explained = !silent && (said || result != RESULT_DONE);
	auto explain = [&]() {
		if (!explained)
			ReadErrorText(archiver, EndText(profile, run.exitStatus));
	};

	// The markers in its text.
	bool password = profile.passwordSaid != nullptr && profile.passwordSaid(errors.String());
	for (const char* marker : profile.passwordMarkers)
		password = password || errors.FindFirst(marker) >= 0;
	// The markers win over the exit status, even one that means done.
	if (password)
		return RESULT_PASSWORD_ERROR;
	if (kind == END_PASSWORD) {
		explain();
		return RESULT_PASSWORD_ERROR;
	}
	for (const char* marker : profile.damageMarkers)
		if (errors.FindFirst(marker) >= 0)
			return RESULT_ARCHIVE_ERROR;
	BString full = disk_full_text(profile, errors);
	if (!full.IsEmpty()) {
		ReadErrorText(archiver, full);
		// The full-disk line already gives the reason, so a failing end adds no exit line.
		explained = true;
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}

	// How it ended.
	switch (kind) {
		case END_DONE:
			return result;
		case END_WARNING:
			return profile.warningPasses ? RESULT_DONE : result;
		default:
			explain();
			// A more specific finding, such as RESULT_ARCHIVE_ERROR from the parser, outlives the
			// failing end.
			return result == RESULT_DONE ? RESULT_ERRORS_FOUND : result;
	}
}
