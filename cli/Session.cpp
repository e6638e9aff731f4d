#include "Session.h"

#include "ArchiverAddon.h"
#include "Batches.h"
#include "InTheWay.h"
#include "Interrupts.h"
#include "MenuSettings.h"
#include "Password.h"
#include "Printable.h"
#include "Status.h"
#include "ToolTable.h"

#include <MenuItem.h>
#include <Path.h>

#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

Session::Session(const Invocation& invocation, const std::string& addonsFolder)
	: fInvocation(invocation),
	  fAddonsFolder(addonsFolder)
{
	// Some add-ons change the working directory (Add, single-file listings): every path the
	// user gave is taken from the folder the command started in.
	char start[PATH_MAX];
	if (getcwd(start, sizeof(start)) != nullptr)
		fStartFolder = start;
	Interrupts::SetCatalog(&fCatalog);
}

Session::~Session()
{
	Interrupts::SetCatalog(nullptr);
	if (fProgress != nullptr)
		fProgress->Quit();
}

int Session::Run()
{
	const std::string& command = fInvocation.command;
	if (!LoadAddons())
		return fExit;
	if (command == "formats") {
		fCatalog.LoadAll();	// each add-on object answers for itself
		return Formats();
	}
	if (command == "settings")
		return Settings();

	const std::string& archive = fInvocation.operands.front();
	fArchivePath = Absolute(archive);
	get_ref_for_path(fArchivePath.c_str(), &fArchiveRef);
	if (command == "create")
		return Create();

	struct stat info;
	if (stat(fArchivePath.c_str(), &info) != 0)
		return Failed(RESULT_ARCHIVE_MISSING, archive, false);
	if (!S_ISREG(info.st_mode))
		return Failed(RESULT_ARCHIVE_MISSING, archive + " is not a file", false);
	if (!ChooseForExisting() || !Prepare())
		return fExit;
	// An add needs nothing of the listing: the add-on is only told the archive, where the
	// format's tool itself refuses to change a damaged one (a compressed tar's add makes its
	// temporary tar itself, and finds there whether the data is a tar at all).
	if (command == "add" && AddNeedsNoListing(fArchiver->ArchiveType()))
		return Add(false);
	// Named members are looked for with a listing of those names alone, where the add-on can
	// make one; a name it does not show as a file (a folder, a typing mistake) takes the whole
	// listing, as does every other command.
	bool named = (command == "delete" || command == "extract")
		&& fInvocation.operands.size() > 1 && OpenNamed();
	if (!named && !OpenArchive()) {
		if (ReportedAsEncrypted(fOpenResult))
			return fExit;
		// A damaged archive lists what the add-on could read before the failure, so that the
		// user sees how far it is readable; the failure still decides the exit status.
		if (command == "list" && fArchiver->EntriesList()->CountItems() > 0) {
			List();
			fflush(stdout);
		}
		int status = Failed(fOpenResult, "cannot read " + Printable(archive.c_str()));
		// A damaged archive is still extracted as far as its tool can read it: what it writes
		// stays, and the failure decides the exit status all the same.
		if (command == "extract" && fOpenResult == RESULT_ERRORS_FOUND) {
			fArchiver->ClearErrorText();
			fDamaged = true;
			Extract();
		}
		return status;
	}
	if (command == "list") {
		ReportWarnings();
		return List();
	}
	if (command == "extract")
		return Extract();
	if (command == "test")
		return Test();
	if (command == "add")
		return Add(true);
	if (command == "delete")
		return Delete();
	return Comment();
}

std::string Session::Absolute(const std::string& path) const
{
	std::string full = path.empty() || path[0] == '/' || fStartFolder.empty() ? path
		: fStartFolder + "/" + path;
	BPath absolute(full.c_str(), nullptr, true);
	return absolute.Path() ? absolute.Path() : full;
}

bool Session::LoadAddons()
{
	if (!fCatalog.Load(fAddonsFolder)) {
		fprintf(stderr, "archive: cannot read the add-on folder %s (give one with --addons)\n",
			fAddonsFolder.c_str());
		fExit = kExitFailed;
		return false;
	}
	if (!fCatalog.AnyUsable()) {
		fprintf(stderr, "archive: no add-ons in %s (give the folder with --addons)\n",
			fAddonsFolder.c_str());
		fExit = kExitFailed;
		return false;
	}
	if (!fInvocation.format.empty() && fCatalog.ByType(fInvocation.format) == nullptr) {
		fExit = ReportUsage("no add-on for the format '" + fInvocation.format + "' (found: "
			+ fCatalog.TypeNames() + ")", fInvocation.command);
		return false;
	}
	return true;
}

bool Session::ChooseForExisting()
{
	std::string sniffed;
	fArchiver = fInvocation.format.empty() ? fCatalog.ForArchive(fArchivePath, sniffed)
		: fCatalog.ByType(fInvocation.format);
	if (fArchiver != nullptr)
		return true;
	fExit = Failed(RESULT_NOT_SUPPORTED, "no add-on takes " + fInvocation.operands.front()
		+ (sniffed.empty() ? "" : " (" + sniffed + ")") + "; name one with --format", false);
	return false;
}

bool Session::ChooseForNew(const std::string& path)
{
	fArchiver = fInvocation.format.empty() ? fCatalog.ForName(path)
		: fCatalog.ByType(fInvocation.format);
	if (fArchiver != nullptr)
		return true;
	fExit = ReportUsage("no format has the extension of " + path + "; name one with --format",
		fInvocation.command);
	return false;
}

// The add-on is usable, the user's settings are marked, the password is handed over.
bool Session::Prepare()
{
	if (fArchiver->InitCheck() == RESULT_BINARY_MISSING) {
		std::string missing;
		char found[1024];
		for (const std::string& tool : ToolsOfFormat(fArchiver->ArchiveType())) {
			if (fArchiver->IsBinaryFound(found, tool.c_str()))
				continue;
			const char* package = PackageOfTool(tool);
			missing += std::string(missing.empty() ? "" : ", ") + tool
				+ (package ? std::string(" (Debian package ") + package + ")" : "");
		}
		fExit = Failed(RESULT_BINARY_MISSING, std::string("the ") + fArchiver->ArchiveType()
			+ " add-on needs " + (missing.empty() ? "a tool that is not installed" : missing),
			false);
		return false;
	}
	for (const std::string& setting : fInvocation.settings) {
		if (fInvocation.command == "comment")
			break;	// there --set is the comment
		std::string error;
		if (!ApplySetting(fArchiver->SettingsMenu(), setting, error)) {
			fExit = ReportUsage(std::string(fArchiver->ArchiveType()) + ": " + error,
				fInvocation.command);
			return false;
		}
	}
	if (fInvocation.level >= 0 && fInvocation.command != "comment") {
		std::string error;
		if (!ApplyLevel(fArchiver->SettingsMenu(), fInvocation.level, error)) {
			fExit = ReportUsage(std::string("the ") + fArchiver->ArchiveType() + " format "
				+ error, fInvocation.command);
			return false;
		}
	}
	if (fInvocation.password) {
		if (!fArchiver->SupportsPassword()) {
			fExit = ReportUsage(std::string("the ") + fArchiver->ArchiveType()
				+ " format takes no password", fInvocation.command);
			return false;
		}
		return TakePassword();
	}
	return true;
}

bool Session::AskPasswordIfNeeded()
{
	if (fPasswordGiven || !fArchiver->SupportsPassword() || !isatty(STDIN_FILENO))
		return true;
	return TakePassword();
}

bool Session::TakePassword()
{
	std::string password, error;
	if (!ReadPassword(password, error)) {
		fprintf(stderr, "archive: %s\n", error.c_str());
		fExit = kExitFailed;
		return false;
	}
	fArchiver->SetPassword(password.c_str());
	WipePassword(password);
	fPasswordGiven = true;
	return true;
}

bool Session::ReportedAsEncrypted(status_t result)
{
	if (fPasswordGiven || (result != RESULT_PASSWORD_ERROR
			&& !(result == RESULT_ERRORS_FOUND && fArchiver->PasswordRequired())))
		return false;
	Interrupts::HoldIfLeaving();
	fExit = ReportFailure(result, Printable(fInvocation.operands.front().c_str())
		+ ": encrypted: give --password");
	return true;
}

bool Session::OpenArchive()
{
	for (;;) {
		// The listing only grows in the add-on: emptying it before an Open is the host's part.
		fArchiver->ClearEntries();
		fArchiver->ClearErrorText();
		fOpenResult = fArchiver->Open(&fArchiveRef, nullptr);
		// Names encrypted too: the password is needed for the listing.
		if (fOpenResult != RESULT_PASSWORD_ERROR || fPasswordGiven || !isatty(STDIN_FILENO)
			|| !fArchiver->SupportsPassword())
			return fOpenResult == RESULT_DONE;
		if (!AskPasswordIfNeeded())
			return false;
	}
}

void Session::TellArchive()
{
	fArchiver->fArchiveRef = fArchiveRef;
	fArchiver->fArchivePath.SetTo(&fArchiveRef);
}

bool Session::OpenNamed()
{
	if (!fArchiver->CanPartiallyOpen() && !ListsNamedMembersAlone(fArchiver->ArchiveType()))
		return false;
	std::vector<std::string> names(fInvocation.operands.begin() + 1, fInvocation.operands.end());
	BMessage request('list');
	for (const std::string& name : names)
		request.AddString("path", name.c_str());
	fArchiver->ClearEntries();
	fArchiver->ClearErrorText();
	if (fArchiver->Open(&fArchiveRef, &request) != RESULT_DONE)
		return false;
	std::set<std::string> files = ListedFiles();
	for (const std::string& name : names)
		if (files.count(name) == 0)
			return false;
	fOpenResult = RESULT_DONE;
	return true;
}

// Every path exists, so that no tool runs on a typing mistake, and no two are stored under one
// name. With -C each path is named relative to that folder (an absolute one must lie inside
// it); without, each is named by its last component from its parent folder, and the paths are
// grouped by parent, in the order given.
bool Session::GroupSources(size_t firstOperand, std::vector<SourceGroup>& groups)
{
	auto refuse = [&](const std::string& text) {
		fprintf(stderr, "archive: %s\n", text.c_str());
		fExit = kExitFailed;
		return false;
	};
	std::string base;
	if (fInvocation.hasDirectory) {
		base = Absolute(fInvocation.directory);
		struct stat info;
		if (stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
			return refuse(Printable(base.c_str()) + " is not a folder");
	}
	std::string inside = base == "/" ? base : base + "/";
	// Each stored name: the path given for it and the file it names.
	std::map<std::string, std::pair<std::string, std::string>> storedFrom;
	for (size_t i = firstOperand; i < fInvocation.operands.size(); i++) {
		const std::string& path = fInvocation.operands[i];
		std::string folder, name;
		if (fInvocation.hasDirectory) {
			folder = base;
			name = path;
			if (path[0] == '/') {
				std::string full = Absolute(path);
				if (full == base)
					name = ".";
				else if (full.compare(0, inside.size(), inside) == 0)
					name = full.substr(inside.size());
				else
					return refuse(Printable(path.c_str()) + " is not inside "
						+ Printable(base.c_str()) + " (the -C folder)");
			} else {
				std::string full = Absolute(base + "/" + path);
				if (full != base && full.compare(0, inside.size(), inside) != 0)
					return refuse(Printable(path.c_str()) + " is not inside "
						+ Printable(base.c_str()) + " (the -C folder)");
			}
		} else {
			std::string full = Absolute(path);
			if (full == "/")
				return refuse("/ has no name to be stored under: give -C / and the paths below "
					"it");
			size_t slash = full.find_last_of('/');
			folder = slash == 0 ? "/" : full.substr(0, slash);
			name = full.substr(slash + 1);
		}
		std::string onDisk = name == "." ? folder : folder + (folder == "/" ? "" : "/") + name;
		struct stat info;
		if (lstat(onDisk.c_str(), &info) != 0)
			return refuse("no such file: " + Printable(onDisk.c_str()));
		std::string stored = Absolute("/" + name);
		auto [at, fresh] = storedFrom.emplace(stored, std::make_pair(path, Absolute(onDisk)));
		if (!fresh && at->second.second != Absolute(onDisk))
			return refuse(Printable(at->second.first.c_str()) + " and "
				+ Printable(path.c_str()) + " would both be stored as "
				+ Printable(stored.substr(1).c_str()));
		if (!fresh)
			continue;	// the same file given twice
		auto group = std::find_if(groups.begin(), groups.end(),
			[&](const SourceGroup& g) { return g.folder == folder; });
		if (group == groups.end())
			group = groups.insert(groups.end(), SourceGroup{folder, {}});
		group->names.push_back(name);
	}
	return true;
}

status_t Session::AddGroups(const std::vector<SourceGroup>& groups, size_t first,
	int32& added, BMessenger* progress, volatile bool* cancel)
{
	for (size_t i = first; i < groups.size(); i++) {
		if (cancel != nullptr && *cancel)
			return RESULT_CANCELLED;
		BMessage files('list');
		for (const std::string& name : groups[i].names)
			files.AddString("path", name.c_str());
		BMessage addedNow('addd');
		status_t result = fArchiver->Add(false, groups[i].folder.c_str(), &files, &addedNow,
			progress, cancel);
		type_code type;
		int32 count = 0;
		if (addedNow.GetInfo("path", &type, &count) == B_OK)
			added += count;
		if (result != RESULT_DONE)
			return result;
	}
	return RESULT_DONE;
}

status_t Session::WithProgress(const char* verb, int total, const Operation& operation,
	bool extraction)
{
	fArchiver->ClearErrorText();
	// With no progress to show, none is asked for: each message would cost a round trip per
	// member. An extraction keeps its messenger, since without one the add-ons read nothing of
	// the tool's output (no cancel, no member's failure).
	bool shown = !fInvocation.noProgress || extraction;
	// Made for the first operation that shows progress: a listing needs no thread for it.
	if (fProgress == nullptr && shown)
		fProgress = new ProgressView();
	if (shown)
		fProgress->Begin(verb, total, ProgressView::ModeFor(fInvocation.noProgress));
	*Interrupts::CancelFlag() = false;
	Interrupts::SetCancellable(true);
	status_t result = operation(shown ? fProgress->Messenger() : nullptr,
		Interrupts::CancelFlag());
	Interrupts::HoldIfLeaving();
	Interrupts::SetCancellable(false);
	if (shown)
		fProgress->End();
	return result;
}

// A tool's warnings (unzip's exit 1, data in front of an archive) let the work succeed; what
// the tool said is shown all the same.
void Session::ReportWarnings(const std::string& shownAs)
{
	const char* text = fArchiver->ErrorText();
	if (text == nullptr || *text == '\0')
		return;
	fprintf(stderr, "archive: the tool warned:\n");
	ReportToolText((shownAs.empty() ? std::string(text) : shownAs).c_str());
}

int Session::Failed(status_t result, const std::string& detail, bool toolText)
{
	Interrupts::HoldIfLeaving();
	int status = ReportFailure(result, detail);
	if (toolText && fArchiver != nullptr && result != RESULT_CANCELLED)
		ReportToolText(fArchiver->ErrorText());
	return status;
}

// Members that are not folders: what the progress counts when the whole archive is worked on.
int Session::FileCount() const
{
	int count = 0;
	BList* entries = fArchiver->EntriesList();
	for (int32 i = 0; i < entries->CountItems(); i++) {
		auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
		if (entry != nullptr && !entry->fIsDir)
			count++;
	}
	return count;
}

std::set<std::string> Session::ListedFiles() const
{
	std::set<std::string> files;
	BList* entries = fArchiver->EntriesList();
	for (int32 i = 0; i < entries->CountItems(); i++) {
		auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
		if (entry != nullptr && !entry->fIsDir && entry->fPathStr != nullptr)
			files.insert(entry->fPathStr);
	}
	return files;
}

// The members of the request that are files: the count the progress shows.
int Session::FileCountOf(const std::vector<std::string>& members) const
{
	std::set<std::string> files = ListedFiles();
	int count = 0;
	for (const std::string& member : members)
		count += (int)files.count(member);
	return count;
}

// Every named member is in the listing, as a member or as a folder holding members: a name the
// tool does not know would otherwise pass unnoticed, since the tools' extraction output is all
// an add-on reads. members gets the request: each name as listed, a folder (named with or
// without its "/") replaced by its own entry, if listed, and every listed member below it,
// since not every tool takes a folder's name for its content (unzip and zip do not); members
// before their folders.
bool Session::CheckMembers(size_t firstOperand, std::vector<std::string>& members)
{
	BList* entries = fArchiver->EntriesList();
	std::set<std::string> taken;
	auto take = [&](const std::string& path) {
		if (taken.insert(path).second)
			members.push_back(path);
	};
	for (size_t i = firstOperand; i < fInvocation.operands.size(); i++) {
		const std::string& name = fInvocation.operands[i];
		std::string folder = name.empty() || name.back() == '/' ? name : name + "/";
		std::vector<std::string> below;
		bool file = false;
		for (int32 k = 0; k < entries->CountItems() && !name.empty(); k++) {
			auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(k));
			if (entry == nullptr || entry->fPathStr == nullptr)
				continue;
			std::string path = entry->fPathStr;
			if (path == name && !entry->fIsDir)
				file = true;
			else if ((entry->fIsDir && path + "/" == folder)
				|| path.compare(0, folder.size(), folder) == 0)
				below.push_back(path);
		}
		if (file)
			take(name);
		else if (!below.empty())
			for (const std::string& path : below)
				take(path);
		else {
			fprintf(stderr, "archive: %s is not a member of %s (see 'archive list')\n",
				Printable(name.c_str()).c_str(),
				Printable(fInvocation.operands.front().c_str()).c_str());
			fExit = kExitFailed;
			return false;
		}
	}
	MembersBeforeFolders(members);
	return true;
}

bool Session::NothingInTheWay(const std::string& destination,
	const std::vector<std::string>* members)
{
	std::set<std::string> named;
	if (members != nullptr)
		named.insert(members->begin(), members->end());
	std::vector<MemberToWrite> toWrite;
	BList* entries = fArchiver->EntriesList();
	for (int32 i = 0; i < entries->CountItems(); i++) {
		auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
		if (entry != nullptr && entry->fPathStr != nullptr
			&& (members == nullptr || named.count(entry->fPathStr) != 0))
			toWrite.push_back({entry->fPathStr, entry->fIsDir});
	}
	// unzip told not to make folders writes each file by its leaf.
	BMenuItem* folders = fArchiver->SettingsMenu() != nullptr
		? fArchiver->SettingsMenu()->FindItem("Extract folders") : nullptr;
	bool flat = folders != nullptr && !folders->IsMarked();
	std::vector<std::string> inTheWay = MembersInTheWay(destination, toWrite, flat);
	if (inTheWay.empty())
		return true;
	const size_t kNamed = 3;
	std::string names;
	for (size_t i = 0; i < inTheWay.size() && i < kNamed; i++)
		names += (i == 0 ? "" : ", ") + Printable(inTheWay[i].c_str());
	if (inTheWay.size() > kNamed)
		names += " and " + std::to_string(inTheWay.size() - kNamed) + " more";
	fprintf(stderr, "archive: %s would be overwritten in %s (give --overwrite to replace "
		"them)\n", names.c_str(), Printable(destination.c_str()).c_str());
	fExit = kExitFailed;
	return false;
}

status_t Session::InBatches(const std::vector<std::string>& members, const BatchStep& step,
	volatile bool* cancel)
{
	status_t result = RESULT_DONE;
	for (const std::vector<std::string>& batch : SplitIntoBatches(members, MemberBudget())) {
		if (cancel != nullptr && *cancel)
			return RESULT_CANCELLED;
		BMessage request('list');
		for (const std::string& member : batch)
			request.AddString("path", member.c_str());
		result = step(request);
		if (result != RESULT_DONE)
			break;
	}
	return result;
}
