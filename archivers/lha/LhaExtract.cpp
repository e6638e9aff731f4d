// Extracting and testing.
#include "LhaArchiver.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "HandedText.h"
#include "LhaLines.h"
#include "LhaListing.h"
#include "LhaNames.h"
#include "LinkedFolders.h"
#include "PipeMgr.h"
#include "Progress.h"
#include "Requests.h"
#include "ToolRun.h"
#include "WholeLines.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

const int kExtractReadSize = 927;

// lhasa rewrites a member's line with "- Melting  :" as it goes and ends it with "- Melted";
// jlha prints only "- Melted   :".
const char* const kMelting = "- Melting  :";
const char* const kMelted = "- Melted";
const char* const kTested = "- Tested";

void want_every_file(const BList& listing, std::vector<std::string>& wanted)
{
	for (int32 i = 0; i < listing.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing.ItemAt(i));
		if (IsFileEntry(entry))
			wanted.push_back(MemberKey(entry->fPathStr));
	}
}

// The members in order, in runs whose argument lists fit the system's limit beside the fixed
// arguments (fixed bytes); one run for none.
std::vector<std::vector<std::string>> in_batches(const std::vector<std::string>& members,
	size_t fixed)
{
	std::vector<std::vector<std::string>> batches(1);
	size_t room = PipeMgr::ArgumentSpace();
	// The switches, and a margin for the program's own path as the kernel copies it.
	size_t reserve = fixed + 4096;
	room = room > reserve + 4096 ? room - reserve : 4096;
	size_t used = 0;
	for (const std::string& member : members) {
		size_t cost = member.size() + 1 + sizeof(char*);
		if (!batches.back().empty() && used + cost > room) {
			batches.emplace_back();
			used = 0;
		}
		batches.back().push_back(member);
		used += cost;
	}
	return batches;
}

}	// namespace

// lhasa makes an archive's links last, and stops at a member that would be written through
// one, saying only that it cannot read the member's file type.
void LhaArchiver::LeaveOutBelowLinks(BMessage*& request, BMessage& narrowed,
	std::string& refused)
{
	const BList* listing = ListingAtHand();
	if (!ReadsWithLhasa() || listing == nullptr)
		return;
	std::vector<std::string> links;
	for (int32 i = 0; i < listing->CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing->ItemAt(i));
		if (IsLinkEntry(entry))
			links.push_back(MemberKey(entry->fPathStr));
	}
	if (links.empty())
		return;
	std::vector<std::string> asked, missing;
	if (request == nullptr)
		asked = ListedPaths(*listing);
	else
		for (const std::string& name : PathStrings(request))
			ExpandRequestedName(*listing, name, false, asked, missing);
	if (!missing.empty())
		return;	// refused by name later
	std::set<std::string> askedKeys;
	for (const std::string& member : asked)
		askedKeys.insert(MemberKey(member.c_str()));
	std::vector<std::string> kept;
	for (const std::string& member : asked) {
		std::string key = MemberKey(member.c_str());
		auto through = std::find_if(links.begin(), links.end(), [&](const std::string& link) {
			return askedKeys.count(link) != 0 && key.size() > link.size()
				&& key.compare(0, link.size(), link) == 0 && key[link.size()] == '/';
		});
		if (through == links.end())
			kept.push_back(member);
		else
			refused += "lha: " + key + ": not extracted: it would be written through the link "
				+ *through + "\n";
	}
	if (refused.empty())
		return;
	for (const std::string& member : kept)
		narrowed.AddString("path", member.c_str());
	request = &narrowed;
}

status_t LhaArchiver::Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
	volatile bool* cancel)
{
	status_t checked = CheckExtract(*this, destination, request, progress);
	if (checked != RESULT_DONE)
		return checked;
	// Both programs write through a link that stands in the destination where a member's
	// folder goes: such members are left out (and named), the others extracted. A destination
	// that holds nothing holds no link, and needs no listing for it.
	BPath destinationPath(destination);
	BMessage belowLinks;
	std::string throughLinks;
	LeaveOutBelowLinks(request, belowLinks, throughLinks);
	auto reported = [&](status_t result) {
		if (throughLinks.empty() || result == RESULT_CANCELLED || result == -1)
			return result;
		ReadErrorText(*this, throughLinks.c_str());
		return result == RESULT_DONE ? RESULT_ERRORS_FOUND : result;
	};
	if (request == &belowLinks && belowLinks.IsEmpty())
		return reported(RESULT_DONE);
	BMessage narrowed;
	std::vector<std::string> refused;
	LhaEntries fresh;
	const BList* listing = nullptr;
	if (!HoldsNothing(destinationPath.Path())) {
		const BList* known = &fEntriesList;
		if (request == nullptr) {
			status_t listed = CurrentListing(fresh.List(), listing);
			if (listed != RESULT_DONE)
				return listed;
			known = listing;
		}
		bool any = RefuseMembersThroughLinks(destinationPath.Path(), request, narrowed, *known,
			refused);
		if (any && request == nullptr && !refused.empty()) {
			// A whole extraction becomes one of every member but those.
			for (const std::string& path : ListedPaths(*known))
				if (std::find(refused.begin(), refused.end(), path) == refused.end())
					narrowed.AddString("path", path.c_str());
			request = &narrowed;
			any = !narrowed.IsEmpty();
		}
		if (!any)
			return reported(ReportRefusedMembers(*this, "lha", refused, RESULT_DONE));
	}
	return reported(ReportRefusedMembers(*this, "lha", refused,
		ExtractChecked(destinationPath, request, progress, cancel, fresh.List(), listing)));
}

status_t LhaArchiver::ExtractChecked(const BPath& destinationPath, BMessage* request,
	BMessenger* progress, volatile bool* cancel, BList& fresh, const BList* listing)
{
	// A request needs the listing, for the members it stands for. So does jlha, whose written
	// data is checked against the listed CRCs; lhasa checks them itself, so a whole extraction
	// with it lists nothing first.
	bool lhasa = ReadsWithLhasa();
	std::vector<std::string> members;
	std::vector<std::string> staged;
	fWanted.clear();
	if (request != nullptr || !lhasa) {
		status_t listed = listing != nullptr ? RESULT_DONE : CurrentListing(fresh, listing);
		if (listed == RESULT_DONE && request != nullptr)
			listed = ExactMembers(request, false, members, *listing, &staged);
		if (listed != RESULT_DONE)
			return listed;
		if (request != nullptr) {
			for (const std::string& member : members)
				fWanted.push_back(MemberKey(member.c_str()));
			if (members.empty() && staged.empty())
				return RESULT_DONE;	// folders without members: nothing to write
		} else
			want_every_file(*listing, fWanted);
	}

	// A folder may stand for more members than one command line holds: they go in batches.
	std::vector<std::vector<std::string>> batches = in_batches(members,
		strlen(ReaderPath()) + strlen(destinationPath.Path()) + strlen(fArchivePath.Path()));
	std::vector<std::string> done;
	status_t result = RESULT_DONE;
	if (!staged.empty()) {
		result = ExtractStaged(destinationPath.Path(), staged, progress, cancel);
		if (result == RESULT_CANCELLED || result == -1 || members.empty())
			return result;
	}
	for (const std::vector<std::string>& batch : batches) {
		ToolOutcome ran = ExtractMembers(destinationPath.Path(), batch, progress, cancel);
		done.insert(done.end(), fDone.begin(), fDone.end());
		if (ran.result == RESULT_CANCELLED || ran.result == -1)
			return ran.result;
		status_t judged = CheckedResult(ran, ran.result);
		if (result == RESULT_DONE)
			result = judged;
	}
	fDone = done;
	if (lhasa && result == RESULT_DONE && !fStoredNames.empty())
		result = RenameExtracted(destinationPath.Path(), members);
	if (!lhasa && (result == RESULT_DONE || result == RESULT_ERRORS_FOUND)) {
		if (VerifyExtracted(*listing, destinationPath.Path()) != RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

// One run of the reader over the members (the whole archive for none).
ToolOutcome LhaArchiver::ExtractMembers(const char* destination,
	const std::vector<std::string>& members, BMessenger* progress, volatile bool* cancel)
{
	// The destination joins the switch: one argument.
	BString option("-xfw=");
	option << destination;
	StartArguments(ReaderPath());
	fPipeMgr << option << fArchivePath.Path();
	for (const std::string& member : members)
		fPipeMgr << member.c_str();

	fDone.clear();
	ToolRun run;
	// Without a messenger the tool runs to its end first; its output is still read then, for
	// its failures (nothing is sent).
	run.runToEnd = progress == nullptr;
	run.parser = [&](FILE* output) { return ReadExtract(output, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	return Run(run);
}

// lhasa prints "?" for each byte of a name beyond ASCII: the leaf as the listing shows it,
// where the listing knows it.
std::string LhaArchiver::ShownLeaf(const char* leaf) const
{
	if (strchr(leaf, '?') == nullptr)
		return leaf;
	for (const auto& [shown, names] : fStoredNames)
		if (strcmp(LeafFromPath(names.lhasa.c_str()), leaf) == 0)
			return LeafFromPath(shown.c_str());
	return leaf;
}

status_t LhaArchiver::ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel)
{
	fProblems.SetTo("");
	fDone.clear();
	ProgressSender sender(progress);
	WholeLineReader reader(output, kExtractReadSize, cancel);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (IsFailureLine(line)) {
			fProblems << "lha: ";
			fProblems.Append(line + (line[0] == '\r' ? 1 : 0), 300);
			fProblems << "\n";
			fProblems.ReplaceAll('\r', ' ');
			continue;
		}
		BString path;
		if (!PathBeforeMarker(line, kMelting, path) && !PathBeforeMarker(line, kMelted, path)
			&& !LinkMadePath(line, path))
			continue;
		fDone.push_back(path.String());
		sender.Send(ShownLeaf(LeafFromPath(path.String())).c_str());
	}
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

status_t LhaArchiver::Test(char*& report, BMessenger* progress, volatile bool* cancel)
{
	report = nullptr;
	if (!ArchiveExists(*this))
		return RESULT_ARCHIVE_MISSING;
	// What this test adds to the error text goes into the report as well.
	size_t errorsBefore = strlen(ErrorText());
	StartArguments(ReaderPath());
	fPipeMgr << "-t" << fArchivePath.Path();

	ToolRun run;
	run.parser = [&](FILE* output) { return ReadTest(output, report, progress, cancel); };
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	ToolOutcome ran = Run(run);
	status_t result = ran.result;
	if (result == -1) {
		delete[] report;
		report = nullptr;
		return result;
	}
	if (result == RESULT_CANCELLED)
		return result;

	result = CheckedResult(ran, result);
	// jlha tests headers only: the data is checked against the listed CRCs here, and lhasa
	// says whether the listing holds every member.
	if (result == RESULT_DONE && !ReadsWithLhasa()) {
		LhaEntries fresh;
		const BList* listing = nullptr;
		result = CurrentListing(fresh.List(), listing);
		if (result == RESULT_DONE) {
			StartArguments(fLhaPath);
			fPipeMgr << "-p" << fArchivePath.Path();
			ToolRun print;
			print.parser = [&](FILE* printed) {
				return VerifyPrinted(printed, *listing);
			};
			print.errors = ERRORS_AS_TEXT;
			print.flushAfter = true;
			fProblems.SetTo("");
			ToolOutcome printed = Run(print);
			// What it printed is the verdict: the run itself judged only a death or an end
			// it could not read.
			printed.exitStatus = 0;
			result = CheckedResult(printed, printed.result);
		}
		// An empty listing was set against lhasa's as it was read.
		if (result == RESULT_DONE && listing->CountItems() > 0)
			result = CountCheckedByLhasa(listing->CountItems());
	}
	if (strlen(ErrorText()) > errorsBefore) {
		BString text(report != nullptr ? report : "");
		text << "\n" << ErrorText() + errorsBefore;
		if (!text.EndsWith("\n"))
			text << "\n";
		delete[] report;
		report = NewHandedText(text);
		if (result == RESULT_DONE)
			result = RESULT_ERRORS_FOUND;
	}
	return result;
}

status_t LhaArchiver::ReadTest(FILE* output, char*& report, BMessenger* progress,
	volatile bool* cancel)
{
	fProblems.SetTo("");
	ProgressSender sender(progress);
	CharLineReader reader(output, cancel);
	BString text;
	while (reader.Next()) {
		if (!reader.EndedByLineFeed())
			continue;
		const char* line = reader.Line();
		text << line << "\n";
		if (IsFailureLine(line)) {
			fProblems << "lha: " << line << "\n";
			continue;
		}
		BString path;
		if (PathBeforeMarker(line, kTested, path))
			sender.Send(ShownLeaf(LeafFromPath(path.String())).c_str());
	}
	report = NewHandedText(text);
	return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
}

namespace {

std::vector<std::string> components(const std::string& path)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		if (end > start)
			parts.push_back(path.substr(start, end - start));
		start = end + 1;
	}
	return parts;
}

}	// namespace

// lhasa writes each name as it is stored. What a folder holds is renamed before the folder,
// so that each rename finds its parents as lhasa wrote them; a name in the way is reported.
status_t LhaArchiver::RenameExtracted(const char* destination,
	const std::vector<std::string>& members)
{
	std::set<std::string> asked(members.begin(), members.end());
	// Depth, the stored path below the destination, and its last component's new name.
	std::set<std::tuple<size_t, std::string, std::string>> renames;
	for (const auto& [shown, names] : fStoredNames) {
		if (!asked.empty() && asked.count(names.lhasa) == 0)
			continue;
		std::vector<std::string> from = components(MemberKey(names.stored.c_str()));
		std::vector<std::string> to = components(MemberKey(shown.c_str()));
		if (from.size() != to.size())
			continue;
		std::string path;
		bool sound = true;
		for (size_t k = 0; k < from.size() && sound; k++) {
			sound = from[k] != "." && from[k] != ".." && to[k] != "." && to[k] != "..";
			path += (k == 0 ? "" : "/") + from[k];
			if (sound && from[k] != to[k])
				renames.insert({from.size() - k, path, to[k]});
		}
	}
	BString problems;
	std::string base = std::string(destination) + "/";
	for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
		const std::string& path = std::get<1>(*it);
		size_t slash = path.rfind('/');
		std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
		// Never through a link lhasa made or found: each parent is a real folder.
		bool inside = true;
		std::string walked = base;
		for (const std::string& part : components(parent)) {
			walked += part + "/";
			struct stat info;
			inside = inside && lstat(walked.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
		}
		struct stat info;
		std::string from = base + path;
		std::string to = base + parent + std::get<2>(*it);
		if (!inside || lstat(from.c_str(), &info) != 0)
			continue;
		if (lstat(to.c_str(), &info) == 0 || rename(from.c_str(), to.c_str()) != 0)
			problems << "lha: " << (parent + std::get<2>(*it)).c_str()
				<< ": cannot be written under its name: it is kept as it is stored\n";
	}
	return problems.IsEmpty() ? RESULT_DONE : Refused(problems);
}

status_t LhaArchiver::ExtractStaged(const char* destination,
	const std::vector<std::string>& staged, BMessenger* progress, volatile bool* cancel)
{
	std::string stage = MakePrivateFolder(destination, ".lha-stage-");
	if (stage.empty()) {
		BString text;
		text << "lha: cannot make a folder in " << destination << ": " << strerror(errno) << "\n";
		return Refused(text);
	}
	std::vector<std::string> patterns;
	for (const std::string& member : staged)
		patterns.push_back(LhasaForm(member));
	status_t result = RESULT_DONE;
	for (const std::vector<std::string>& batch : in_batches(patterns,
			strlen(ReaderPath()) + stage.size() + strlen(fArchivePath.Path()))) {
		// The progress of what the patterns take besides is not the user's: none is sent.
		ToolOutcome ran = ExtractMembers(stage.c_str(), batch, nullptr, cancel);
		if (ran.result == RESULT_CANCELLED || ran.result == -1) {
			RemoveTree(stage);
			return ran.result;
		}
		status_t judged = CheckedResult(ran, ran.result);
		if (result == RESULT_DONE)
			result = judged;
	}
	if (result == RESULT_DONE && !fStoredNames.empty())
		result = RenameExtracted(stage.c_str(), patterns);
	ProgressSender sender(progress);
	BString problems;
	for (const std::string& member : staged) {
		std::string key = MemberKey(member.c_str());
		std::string from = stage + "/" + key;
		struct stat info;
		// lhasa writes a name with ".." elsewhere, or not at all: it is not looked for.
		if (!StaysInside(key) || lstat(from.c_str(), &info) != 0) {
			problems << "lha: " << key.c_str() << ": not extracted\n";
			continue;
		}
		if (!MakeParents(std::string(destination) + "/" + key, 0777)
			|| rename(from.c_str(), (std::string(destination) + "/" + key).c_str()) != 0) {
			problems << "lha: " << key.c_str() << ": cannot be put in place: " << strerror(errno)
				<< "\n";
			continue;
		}
		sender.Send(LeafFromPath(key.c_str()));
	}
	RemoveTree(stage);
	if (!problems.IsEmpty() && result == RESULT_DONE)
		result = Refused(problems);
	return result;
}
