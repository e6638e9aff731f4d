// The commands, each through the Archiver interface alone.
#include "Session.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "FormatMatch.h"
#include "InTheWay.h"
#include "Interrupts.h"
#include "Json.h"
#include "ListingTable.h"
#include "MenuSettings.h"
#include "OwnFolder.h"
#include "Printable.h"
#include "ScratchName.h"
#include "Status.h"
#include "StatusText.h"
#include "ToolTable.h"

#include <Path.h>

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

std::string PathOf(const ArchiveEntry* entry)
{
	std::string path = entry->fPathStr ? entry->fPathStr : "";
	if (entry->fIsDir && (path.empty() || path.back() != '/'))
		path += '/';
	return path;
}

std::string Count(size_t count, const char* one, const char* many)
{
	return std::to_string(count) + " " + (count == 1 ? one : many);
}

BMessage PathsMessage(const std::vector<std::string>& paths)
{
	BMessage message('list');
	for (const std::string& path : paths)
		message.AddString("path", path.c_str());
	return message;
}

int32 CountPaths(const BMessage& message)
{
	int32 count = 0;
	type_code type;
	if (message.GetInfo("path", &type, &count) != B_OK)
		return 0;
	return count;
}

bool IsEmptyFolder(const std::string& path)
{
	DIR* folder = opendir(path.c_str());
	if (folder == nullptr)
		return false;
	bool empty = true;
	while (dirent* entry = readdir(folder))
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			empty = false;
	closedir(folder);
	return empty;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
	if (what.empty())
		return text;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
		text.replace(at, what.size(), with);
		at += with.size();
	}
	return text;
}

}	// namespace

int Session::Formats()
{
	std::vector<std::string> objects;
	for (const LoadedModule& module : fCatalog.Modules()) {
		std::string leaf = module.file.substr(module.file.find_last_of('/') + 1);
		Archiver* archiver = module.archiver;
		if (archiver == nullptr) {
			if (fInvocation.json)
				objects.push_back(JsonObject().AddString("module", module.file)
					.AddString("problem", module.problem).Text(1));
			else
				printf("%s: not usable: %s\n\n", leaf.c_str(), module.problem.c_str());
			continue;
		}
		status_t state = archiver->InitCheck();
		std::vector<std::string> types = MimeTypesOf(archiver);
		std::vector<std::string> tools;
		std::string toolText;
		char found[1024];
		for (const std::string& tool : ToolsOfFormat(archiver->ArchiveType())) {
			bool present = archiver->IsBinaryFound(found, tool.c_str());
			const char* package = PackageOfTool(tool);
			tools.push_back(JsonObject().AddString("name", tool)
				.Add("path", present ? JsonString(found) : "null")
				.Add("package", package ? JsonString(package) : "null").Text(3));
			toolText += "  tool       " + tool + ": " + (present ? std::string(found)
				: std::string("not found") + (package ? std::string(" (Debian package ")
					+ package + ")" : "")) + "\n";
		}
		if (fInvocation.json) {
			std::vector<std::string> typeValues;
			for (const std::string& type : types)
				typeValues.push_back(JsonString(type));
			objects.push_back(JsonObject().AddString("type", archiver->ArchiveType())
				.AddString("extension", archiver->ArchiveExtension())
				.Add("mimeTypes", JsonArray(typeValues, 2))
				.AddString("status", ResultText(state))
				.AddString("statusCode", StatusCode(state))
				.Add("tools", JsonArray(tools, 2))
				.Add("comment", JsonBool(archiver->SupportsComment()))
				.Add("password", JsonBool(archiver->SupportsPassword()))
				.Add("delete", JsonBool(archiver->CanDeleteFiles()))
				.AddString("module", module.file).Text(1));
			continue;
		}
		std::string typeText;
		for (const std::string& type : types)
			typeText += (typeText.empty() ? "" : ", ") + type;
		printf("%s\n", archiver->ArchiveType());
		printf("  extension  %s\n", archiver->ArchiveExtension());
		printf("  MIME types %s\n", typeText.c_str());
		printf("  status     %s (%s)\n", state == RESULT_DONE ? "ready" : ResultText(state),
			StatusCode(state).c_str());
		printf("%s", toolText.c_str());
		printf("  module     %s\n\n", module.file.c_str());
	}
	if (fInvocation.json)
		printf("%s\n", JsonArray(objects).c_str());
	return kExitDone;
}

int Session::List()
{
	BList* entries = fArchiver->EntriesList();
	if (fInvocation.names) {
		// One name a line, as stored: for scripts. A terminal gets them without controls.
		bool terminal = isatty(STDOUT_FILENO);
		for (int32 i = 0; i < entries->CountItems(); i++) {
			std::string path = PathOf(static_cast<ArchiveEntry*>(entries->ItemAt(i)));
			if (terminal)
				path = Printable(path.c_str());
			fwrite(path.data(), 1, path.size(), stdout);
			fputc('\n', stdout);
		}
		return kExitDone;
	}
	if (fInvocation.json) {
		// Written piece by piece through one buffer: a listing may hold millions of members.
		// The text is what JsonArray of JsonObject texts (indent 1) gives.
		static const auto key = [](const char* name) {
			return ",\n    " + JsonString(name) + ": ";
		};
		static const std::string kPath = "{\n    " + JsonString("path") + ": ",
			kBase64 = key("pathBase64"), kFolder = key("folder"), kSize = key("size"),
			kPacked = key("packed"), kDate = key("date"), kTime = key("time"),
			kMethod = key("method"), kCRC = key("crc");
		auto text = [](const char* value) { return value != nullptr ? value : ""; };
		JsonStream out(stdout);
		std::string path;
		for (int32 i = 0; i < entries->CountItems(); i++) {
			auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
			path = PathOf(entry);
			out.Raw(i == 0 ? "[\n  " : ",\n  ", 4).Raw(kPath);
			// A name that is not UTF-8 reads as U+FFFD in "path": its bytes, whole.
			if (!out.String(path.data(), path.size())) {
				std::string bytes = Base64(path);
				out.Raw(kBase64).String(bytes.data(), bytes.size());
			}
			out.Raw(kFolder).Raw(entry->fIsDir ? "true" : "false", entry->fIsDir ? 4 : 5);
			out.Raw(kSize).NumberOrNull(entry->fSizeStr);
			out.Raw(kPacked).NumberOrNull(entry->fPackedStr);
			out.Raw(kDate).String(text(entry->fDateStr), strlen(text(entry->fDateStr)));
			out.Raw(kTime).Number((long long)entry->fDateTime);
			out.Raw(kMethod).String(text(entry->fMethodStr), strlen(text(entry->fMethodStr)));
			out.Raw(kCRC).String(text(entry->fCRCStr), strlen(text(entry->fCRCStr)));
			out.Raw("\n  }", 4);
		}
		out.Raw(entries->CountItems() == 0 ? "[]\n" : "\n]\n");
		out.Flush();
		return kExitDone;
	}

	std::vector<bool> hidden = HiddenListingColumns(fArchiver);
	// Size, Packed, Ratio, Date, Method, CRC as shown, each where some member fills it in; the
	// member's path last.
	std::vector<ListingColumn> shown;
	for (ListingColumn column : {kSize, kPacked, kRatio, kDate, kMethod, kCRC})
		if (!hidden[column] && !ColumnIsEmpty(*entries, column))
			shown.push_back(column);
	ListingTable(*entries, shown).Print(stdout);
	if (fArchiver->PasswordRequired() && !fPasswordGiven)
		fprintf(stderr, "archive: some members are encrypted: give --password to extract or "
			"test them\n");
	return kExitDone;
}

int Session::Extract()
{
	std::vector<std::string> members;
	if (!CheckMembers(1, members))
		return fExit;
	bool whole = fInvocation.operands.size() == 1;
	if (fArchiver->PasswordRequired() && !AskPasswordIfNeeded())
		return fExit;
	bool made = false;
	// Members the user names go where the user is, as with every tool.
	std::string destination = fInvocation.hasDirectory ? Absolute(fInvocation.directory)
		: fInvocation.here || !whole ? Absolute(".") : DefaultDestination(made);
	if (destination.empty() || !MakeFolders(destination))
		return Failed(RESULT_DEST_MISSING, Printable(destination.c_str()) + " is not a folder",
			false);
	// The add-ons take the destination as they find it, without following a link: a link the
	// user names is the folder it leads to.
	char real[PATH_MAX];
	if (realpath(destination.c_str(), real) != nullptr)
		destination = real;
	// A folder made for the archive goes again if nothing came into it.
	auto dropMade = [&]() {
		if (made)
			rmdir(destination.c_str());
	};
	bool checked = fInvocation.overwrite || SettingsDecideOverwriting(fInvocation.settings);
	// Members past the damage are not listed, so nothing tells where they would land.
	if (!checked && fDamaged && whole && !IsEmptyFolder(destination)) {
		fprintf(stderr, "archive: the listing of the damaged archive may stop short, so files in "
			"%s could be overwritten: extract it into an empty folder, or give --overwrite\n",
			Printable(destination.c_str()).c_str());
		return fExit = kExitFailed;
	}
	// Into an empty folder (one made for the archive too) nothing can be in the way.
	if (!checked && !IsEmptyFolder(destination)
		&& !NothingInTheWay(destination, whole ? nullptr : &members))
		return fExit;
	entry_ref destinationRef;
	get_ref_for_path(destination.c_str(), &destinationRef);

	struct timespec start;
	clock_gettime(CLOCK_REALTIME_COARSE, &start);
	int total = whole ? FileCount() : FileCountOf(members);
	status_t result = WithProgress("extracting", total,
		[&](BMessenger* progress, volatile bool* cancel) {
			if (whole)
				return fArchiver->Extract(&destinationRef, nullptr, progress, cancel);
			return InBatches(members, [&](BMessage& request) {
				return fArchiver->Extract(&destinationRef, &request, progress, cancel);
			}, cancel);
		}, true);
	if (result == RESULT_CANCELLED)
		RemoveCutFiles(destination, whole ? nullptr : &members, start);
	if (result != RESULT_DONE) {
		dropMade();
		if (ReportedAsEncrypted(result))
			return fExit;
		return Failed(result);
	}
	ReportWarnings();
	if (!fInvocation.quiet)
		printf("extracted %s%s into %s\n", fDamaged ? "what could be read of " : "",
			Printable(fInvocation.operands.front().c_str()).c_str(),
			Printable(destination.c_str()).c_str());
	return kExitDone;
}

std::string Session::DefaultDestination(bool& made)
{
	made = false;
	std::string here = Absolute(".");
	// A damaged archive may hold more past what was listed.
	if (!NeedsOwnFolder(TopLevelCount(*fArchiver->EntriesList()), fDamaged))
		return here;
	for (int attempt = 0;; attempt++) {
		std::string folder = OwnFolderName(here, fArchivePath, fArchiver->ArchiveExtension(),
			attempt);
		if (mkdir(folder.c_str(), 0777) == 0) {
			made = true;
			return folder;
		}
		if (errno != EEXIST)
			return folder;	// the failure is reported with this name
	}
}

void Session::RemoveCutFiles(const std::string& destination,
	const std::vector<std::string>* members, const struct timespec& start)
{
	std::set<std::string> named;
	if (members != nullptr)
		named.insert(members->begin(), members->end());
	// The tools write one member at a time: the one cut short is the file written last during
	// this run (its status changed since the run began) whose size is not the member's. A file
	// with other links was not being written (a hard link made to a member already there).
	std::string cut;
	struct timespec newest = start;
	BList* entries = fArchiver->EntriesList();
	for (int32 i = 0; i < entries->CountItems(); i++) {
		auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
		if (entry == nullptr || entry->fIsDir || entry->fPathStr == nullptr
			|| entry->fSizeStr == nullptr
			|| (members != nullptr && named.count(entry->fPathStr) == 0))
			continue;
		char* end = nullptr;
		long long size = strtoll(entry->fSizeStr, &end, 10);
		std::string place = MemberPlace(entry->fPathStr);
		if (end == entry->fSizeStr || *end != '\0' || place.empty())
			continue;
		std::string file = destination + "/" + place;
		struct stat info;
		if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1
			|| info.st_size == size || info.st_ctim.tv_sec < newest.tv_sec
			|| (info.st_ctim.tv_sec == newest.tv_sec && info.st_ctim.tv_nsec < newest.tv_nsec))
			continue;
		newest = info.st_ctim;
		cut = place;
	}
	if (cut.empty())
		return;
	if (unlink((destination + "/" + cut).c_str()) == 0)
		fprintf(stderr, "archive: removed %s, which the cancel cut short\n",
			Printable(cut.c_str()).c_str());
	else
		fprintf(stderr, "archive: %s was cut short by the cancel\n", Printable(cut.c_str()).c_str());
}

int Session::Test()
{
	if (fArchiver->PasswordRequired() && !AskPasswordIfNeeded())
		return fExit;
	char* report = nullptr;
	status_t result = WithProgress("testing", FileCount(),
		[&](BMessenger* progress, volatile bool* cancel) {
			return fArchiver->Test(report, progress, cancel);
		});
	std::unique_ptr<char[]> owned(report);
	bool quietPass = fInvocation.quiet && result == RESULT_DONE;
	if (report != nullptr && *report != '\0' && !quietPass) {
		fputs(Printable(report, true).c_str(), stdout);
		if (report[strlen(report) - 1] != '\n')
			fputs("\n", stdout);
	}
	if (result == RESULT_NOT_SUPPORTED)
		return Failed(result, std::string("the ") + fArchiver->ArchiveType()
			+ " format has no test", false);
	if (ReportedAsEncrypted(result))
		return fExit;
	if (result != RESULT_DONE)
		return Failed(result, fInvocation.operands.front() + " did not pass the test");
	ReportWarnings();
	if (!fInvocation.quiet)
		printf("%s: test passed\n", fInvocation.operands.front().c_str());
	return kExitDone;
}

int Session::Create()
{
	const std::string& name = fInvocation.operands.front();
	struct stat info;
	bool exists = lstat(fArchivePath.c_str(), &info) == 0;
	if (exists && !fInvocation.force) {
		fprintf(stderr, "archive: %s exists (give --force to replace it)\n", name.c_str());
		return kExitFailed;
	}
	if (exists && !S_ISREG(info.st_mode)) {
		fprintf(stderr, "archive: %s exists and is not a file\n", name.c_str());
		return kExitFailed;
	}
	std::vector<SourceGroup> groups;
	if (!ChooseForNew(fArchivePath) || !Prepare() || !GroupSources(1, groups))
		return fExit;
	// A volume set cannot be added to: its paths must come in one request.
	if (fInvocation.volumeSize > 0 && groups.size() > 1) {
		fprintf(stderr, "archive: --volume-size takes paths of one folder: give -C DIR and the "
			"paths below it\n");
		return kExitFailed;
	}

	// The archive is made under a scratch name and put in place once complete, so that a
	// failed or cancelled run leaves no half archive and keeps the one replaced. A volume set
	// is made under the scratch name's start, and each volume put in place.
	std::string scratch = ScratchNameFor(fArchivePath);
	std::string folder = scratch.substr(0, scratch.find_last_of('/') + 1);
	std::string leaf = LeafOf(fArchivePath);
	size_t prefixLength = LeafOf(scratch).size() - leaf.size();
	std::string volumes = fInvocation.volumeSize > 0
		? LeafOf(scratch).substr(0, prefixLength) + leaf.substr(0, leaf.find_last_of('.')) : "";
	auto made = [&]() {
		std::vector<std::string> files;
		if (volumes.empty()) {
			struct stat scratchInfo;
			if (lstat(scratch.c_str(), &scratchInfo) == 0)
				files.push_back(scratch);
			return files;
		}
		if (DIR* dir = opendir(folder.c_str())) {
			while (dirent* entry = readdir(dir))
				if (strncmp(entry->d_name, volumes.c_str(), volumes.size()) == 0)
					files.push_back(folder + entry->d_name);
			closedir(dir);
		}
		std::sort(files.begin(), files.end());
		return files;
	};
	auto removeMade = [&]() {
		for (const std::string& file : made())
			unlink(file.c_str());
	};
	// The tool knew the archive by its scratch name only: the user knows it by its own.
	auto shownAs = [&]() {
		std::string text = ReplaceAll(fArchiver->ErrorText(), scratch, fArchivePath);
		return ReplaceAll(text, LeafOf(scratch), LeafOf(fArchivePath));
	};
	BPath scratchPath(scratch.c_str());
	BMessage files = PathsMessage(groups.front().names);
	if (fInvocation.volumeSize > 0)
		files.AddInt64("volume size", fInvocation.volumeSize);
	BMessage added('addd');
	int32 count = 0;
	// Leaving at once (SIGTERM, a second Ctrl-C) removes it too.
	Interrupts::SetLeftover(scratch, volumes);
	status_t result = WithProgress("adding", 0,
		[&](BMessenger* progress, volatile bool* cancel) {
			status_t created = fArchiver->Create(&scratchPath, groups.front().folder.c_str(),
				&files, &added, progress, cancel);
			count = CountPaths(added);
			return created != RESULT_DONE ? created
				: AddGroups(groups, 1, count, progress, cancel);
		});
	std::vector<std::string> madeFiles = made();
	if (result == RESULT_DONE && madeFiles.empty())
		result = RESULT_ERRORS_FOUND;
	// An add-on that knows no volumes makes one archive, whatever its size.
	bool unsplit = false;
	for (const std::string& file : madeFiles)
		unsplit = unsplit || (lstat(file.c_str(), &info) == 0
			&& info.st_size > fInvocation.volumeSize && fInvocation.volumeSize > 0);
	if (result == RESULT_DONE && unsplit) {
		removeMade();
		return Failed(RESULT_NOT_SUPPORTED, std::string("the ") + fArchiver->ArchiveType()
			+ " add-on does not split archives into volumes: no archive made", false);
	}
	if (result != RESULT_DONE) {
		removeMade();
		Interrupts::HoldIfLeaving();
		int status = ReportFailure(result, "no archive made");
		if (result != RESULT_CANCELLED)
			ReportToolText(shownAs().c_str());
		return status;
	}
	// Each file made, under its own name: the archive, or each volume of the set.
	std::vector<std::string> targets;
	for (const std::string& file : madeFiles)
		targets.push_back(folder + LeafOf(file).substr(prefixLength));
	for (const std::string& target : targets) {
		if (target != fArchivePath && !fInvocation.force && lstat(target.c_str(), &info) == 0) {
			removeMade();
			fprintf(stderr, "archive: %s exists (give --force to replace it)\n",
				Printable(target.c_str()).c_str());
			return kExitFailed;
		}
	}
	// The volumes of a set replaced with --force that the new set does not replace go, so that
	// no tool reads them as part of it.
	if (!volumes.empty()) {
		std::set<std::string> kept(targets.begin(), targets.end());
		std::vector<std::string> stale;
		if (DIR* dir = opendir(folder.c_str())) {
			while (dirent* entry = readdir(dir)) {
				std::string path = folder + entry->d_name;
				if (strncmp(entry->d_name, volumes.c_str(), volumes.size()) != 0
					&& kept.count(path) == 0 && VolumeSetName(entry->d_name) != entry->d_name
					&& VolumeSetName(entry->d_name) == VolumeSetName(leaf))
					stale.push_back(path);
			}
			closedir(dir);
		}
		for (const std::string& path : stale)
			unlink(path.c_str());
	}
	for (size_t i = 0; i < madeFiles.size(); i++) {
		if (rename(madeFiles[i].c_str(), targets[i].c_str()) != 0) {
			int error = errno;
			removeMade();
			fprintf(stderr, "archive: cannot put the archive at %s: %s\n",
				Printable(targets[i].c_str()).c_str(), strerror(error));
			return kExitFailed;
		}
	}
	Interrupts::SetLeftover("");	// kept till here: leaving removes a name no longer there
	ReportWarnings(shownAs());
	if (!fInvocation.quiet) {
		printf("created %s (%s", name.c_str(), Count(count, "member", "members").c_str());
		// The first volume: the one of the archive's own name where there is one.
		std::string first = std::find(targets.begin(), targets.end(), fArchivePath)
			!= targets.end() ? fArchivePath : targets.front();
		if (targets.size() > 1 || first != fArchivePath)
			printf(", %s: %s%s", Count(targets.size(), "volume", "volumes").c_str(),
				Printable(LeafOf(first).c_str()).c_str(), targets.size() > 1 ? " ..." : "");
		printf(")\n");
	}
	return kExitDone;
}

int Session::Add(bool listed)
{
	// Unless listed, what the add-on learns only from a listing (an archive it cannot add
	// to, one it cannot read) is looked into when the add fails.
	if (!listed)
		TellArchive();
	auto cannotAdd = [&]() {
		return Failed(RESULT_NOT_SUPPORTED, std::string("the ") + fArchiver->ArchiveType()
			+ " add-on cannot add to this archive", false);
	};
	if (!fArchiver->CanAddFiles())
		return cannotAdd();
	std::vector<SourceGroup> groups;
	if (!GroupSources(1, groups))
		return fExit;
	int32 count = 0;
	status_t result = WithProgress("adding", 0,
		[&](BMessenger* progress, volatile bool* cancel) {
			return AddGroups(groups, 0, count, progress, cancel);
		});
	if (!listed && result != RESULT_DONE && result != RESULT_CANCELLED && count == 0) {
		// Nothing was added (a failed change leaves the archive as it was): the listing tells
		// whether the archive itself is the cause, as it would have told before the add.
		std::string toolText = fArchiver->ErrorText();
		if (!OpenArchive()) {
			if (ReportedAsEncrypted(fOpenResult))
				return fExit;
			return Failed(fOpenResult, "cannot read "
				+ Printable(fInvocation.operands.front().c_str()));
		}
		if (!fArchiver->CanAddFiles())
			return cannotAdd();
		Interrupts::HoldIfLeaving();
		int status = ReportFailure(result);
		ReportToolText(toolText.c_str());
		return status;
	}
	if (result != RESULT_DONE)
		return Failed(result);
	ReportWarnings();
	if (!fInvocation.quiet)
		printf("added %s to %s\n", Count(count, "member", "members").c_str(),
			fInvocation.operands.front().c_str());
	return kExitDone;
}

int Session::Delete()
{
	if (!fArchiver->CanDeleteFiles())
		return Failed(RESULT_NOT_SUPPORTED, std::string("the ") + fArchiver->ArchiveType()
			+ " format cannot delete members", false);
	std::vector<std::string> members;
	if (!CheckMembers(1, members))
		return fExit;
	char* report = nullptr;
	std::unique_ptr<char[]> owned;
	status_t result = WithProgress("deleting", (int)members.size(),
		[&](BMessenger* progress, volatile bool* cancel) {
			return InBatches(members, [&](BMessage& request) {
				report = nullptr;
				status_t deleted = fArchiver->Delete(report, &request, progress, cancel);
				owned.reset(report);
				return deleted;
			}, cancel);
		});
	if (result != RESULT_DONE) {
		if (report != nullptr && *report != '\0')
			ReportToolText(report);
		return Failed(result);
	}
	ReportWarnings();
	if (!fInvocation.quiet)
		printf("deleted %s from %s\n", Count(members.size(), "member", "members").c_str(),
			fInvocation.operands.front().c_str());
	return kExitDone;
}

int Session::Comment()
{
	bool change = !fInvocation.settings.empty() || fInvocation.hasCommentFile;
	// An add-on whose optional tool is missing may still read comments (zip reads them with
	// unzip and needs zipnote only to write them): it is asked, and says if it cannot.
	bool mayRead = fArchiver->InitCheck() == RESULT_OPTIONAL_BINARY_MISSING;
	if (!fArchiver->SupportsComment() && (change || !mayRead)) {
		std::string why = std::string("the ") + fArchiver->ArchiveType() + " format has no "
			"comments";
		if (fArchiver->InitCheck() == RESULT_OPTIONAL_BINARY_MISSING)
			why += " here: an optional tool is missing (see 'archive formats')";
		return Failed(RESULT_NOT_SUPPORTED, why, false);
	}
	if (!change) {
		char* comment = nullptr;
		fArchiver->ClearErrorText();
		status_t result = fArchiver->GetComment(comment);
		std::unique_ptr<char[]> owned(comment);
		if (result != RESULT_DONE)
			return Failed(result);
		if (comment != nullptr && *comment != '\0') {
			fputs(Printable(comment, true).c_str(), stdout);
			if (comment[strlen(comment) - 1] != '\n')
				fputs("\n", stdout);
		}
		return kExitDone;
	}

	std::string text;
	if (fInvocation.hasCommentFile) {
		std::stringstream content;
		if (fInvocation.commentFile == "-")
			content << std::cin.rdbuf();
		else {
			std::ifstream in(Absolute(fInvocation.commentFile), std::ios::binary);
			if (!in) {
				fprintf(stderr, "archive: cannot read %s\n", fInvocation.commentFile.c_str());
				return kExitFailed;
			}
			content << in.rdbuf();
		}
		text = content.str();
	} else
		text = fInvocation.settings.front();
	std::vector<char> buffer(text.begin(), text.end());
	buffer.push_back('\0');
	fArchiver->ClearErrorText();
	// A signal meanwhile waits for the add-on to return, which removes its copy of the archive.
	Interrupts::SetRunning(true);
	status_t result = fArchiver->SetComment(buffer.data(), fArchiver->TempDirectoryPath());
	Interrupts::HoldIfLeaving();
	Interrupts::SetRunning(false);
	if (result != RESULT_DONE)
		return Failed(result);
	if (!fInvocation.quiet)
		printf("comment of %s set\n", fInvocation.operands.front().c_str());
	return kExitDone;
}

int Session::Settings()
{
	Archiver* archiver = fCatalog.ByType(fInvocation.operands.front());
	if (archiver == nullptr)
		return ReportUsage("no add-on for the format '" + fInvocation.operands.front()
			+ "' (found: " + fCatalog.TypeNames() + ")", "settings");
	if (fInvocation.json)
		fputs(MenuJson(archiver->SettingsMenu(), archiver->ArchiveType()).c_str(), stdout);
	else
		fputs(MenuText(archiver->SettingsMenu(), archiver->ArchiveType()).c_str(), stdout);
	return kExitDone;
}
