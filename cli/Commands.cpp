// The commands, each through the Archiver interface alone.
#include "Session.h"

#include "ArchiverCodes.h"
#include "Folders.h"
#include "InTheWay.h"
#include "Interrupts.h"
#include "Json.h"
#include "ListingTable.h"
#include "MenuSettings.h"
#include "Printable.h"
#include "Status.h"
#include "ToolTable.h"

#include <Path.h>

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

BMessage PathsMessage(const std::vector<std::string>& paths, size_t first = 0)
{
	BMessage message('list');
	for (size_t i = first; i < paths.size(); i++)
		message.AddString("path", paths[i].c_str());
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

// A name beside the archive, free now, ending with the archive's own name so that every tool
// sees the extension it expects.
std::string ScratchNameFor(const std::string& archive)
{
	size_t slash = archive.find_last_of('/');
	std::string folder = archive.substr(0, slash + 1);
	std::string leaf = archive.substr(slash + 1);
	for (int attempt = 0;; attempt++) {
		std::string name = folder + ".archive-" + std::to_string(getpid()) + "-"
			+ std::to_string(attempt) + "-" + leaf;
		struct stat info;
		if (lstat(name.c_str(), &info) != 0)
			return name;
	}
}

std::string LeafOf(const std::string& path)
{
	return path.substr(path.find_last_of('/') + 1);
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
	if (fInvocation.json) {
		JsonArrayWriter objects(stdout);
		for (int32 i = 0; i < entries->CountItems(); i++) {
			auto entry = static_cast<ArchiveEntry*>(entries->ItemAt(i));
			objects.Add(JsonObject().AddString("path", PathOf(entry))
				.Add("folder", JsonBool(entry->fIsDir))
				.Add("size", JsonNumberOrNull(entry->fSizeStr))
				.Add("packed", JsonNumberOrNull(entry->fPackedStr))
				.AddString("date", entry->fDateStr)
				.Add("time", std::to_string((long long)entry->fDateTime))
				.AddString("method", entry->fMethodStr)
				.AddString("crc", entry->fCRCStr).Text(1));
		}
		objects.Finish();
		printf("\n");
		return kExitDone;
	}

	BList columns;
	for (const char* column : kListingColumnNames)
		columns.AddItem(const_cast<char*>(column));
	BList hidden = fArchiver->HiddenColumns(&columns);
	// Size, Packed, Ratio, Date, Method, CRC as shown; the member's path last.
	std::vector<ListingColumn> shown;
	for (ListingColumn column : {kSize, kPacked, kRatio, kDate, kMethod, kCRC})
		if (!hidden.HasItem(kListingColumnNames[column]))
			shown.push_back(column);
	ListingTable(*entries, shown).Print(stdout);
	if (fArchiver->PasswordRequired())
		fprintf(stderr, "archive: some members are encrypted: give --password to extract or "
			"test them\n");
	return kExitDone;
}

int Session::Extract()
{
	std::vector<std::string> members;
	if (!CheckMembers(1, members))
		return fExit;
	std::string destination = Absolute(fInvocation.hasDirectory ? fInvocation.directory : ".");
	if (!MakeFolders(destination))
		return Failed(RESULT_DEST_MISSING, Printable(destination.c_str()) + " is not a folder",
			false);
	// The add-ons take the destination as they find it, without following a link: a link the
	// user names is the folder it leads to.
	char real[PATH_MAX];
	if (realpath(destination.c_str(), real) != nullptr)
		destination = real;
	bool whole = fInvocation.operands.size() == 1;
	bool checked = fInvocation.overwrite || SettingsDecideOverwriting(fInvocation.settings);
	// Members past the damage are not listed, so nothing tells where they would land.
	if (!checked && fDamaged && whole && !IsEmptyFolder(destination)) {
		fprintf(stderr, "archive: the listing of the damaged archive may stop short, so files in "
			"%s could be overwritten: extract it into an empty folder, or give --overwrite\n",
			Printable(destination.c_str()).c_str());
		return fExit = kExitFailed;
	}
	if (!checked && !NothingInTheWay(destination, whole ? nullptr : &members))
		return fExit;
	entry_ref destinationRef;
	get_ref_for_path(destination.c_str(), &destinationRef);

	int total = whole ? FileCount() : FileCountOf(members);
	status_t result = WithProgress("extracting", total,
		[&](BMessenger* progress, volatile bool* cancel) {
			if (whole)
				return fArchiver->Extract(&destinationRef, nullptr, progress, cancel);
			return InBatches(members, [&](BMessage& request) {
				return fArchiver->Extract(&destinationRef, &request, progress, cancel);
			}, cancel);
		});
	if (result != RESULT_DONE)
		return Failed(result);
	ReportWarnings();
	printf("extracted %s%s into %s\n", fDamaged ? "what could be read of " : "",
		Printable(fInvocation.operands.front().c_str()).c_str(),
		Printable(destination.c_str()).c_str());
	return kExitDone;
}

int Session::Test()
{
	char* report = nullptr;
	status_t result = WithProgress("testing", FileCount(),
		[&](BMessenger* progress, volatile bool* cancel) {
			return fArchiver->Test(report, progress, cancel);
		});
	std::unique_ptr<char[]> owned(report);
	if (report != nullptr && *report != '\0') {
		fputs(Printable(report, true).c_str(), stdout);
		if (report[strlen(report) - 1] != '\n')
			fputs("\n", stdout);
	}
	if (result == RESULT_NOT_SUPPORTED)
		return Failed(result, std::string("the ") + fArchiver->ArchiveType()
			+ " format has no test", false);
	if (result != RESULT_DONE)
		return Failed(result, fInvocation.operands.front() + " did not pass the test");
	ReportWarnings();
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
	std::string folder;
	if (!ChooseForNew(fArchivePath) || !Prepare() || !SourceFolder(folder)
		|| !CheckSources(folder, 1))
		return fExit;

	// The archive is made under a scratch name and put in place once complete, so that a
	// failed or cancelled run leaves no half archive and keeps the one replaced.
	std::string scratch = ScratchNameFor(fArchivePath);
	// The tool knew the archive by its scratch name only: the user knows it by its own.
	auto shownAs = [&]() {
		std::string text = ReplaceAll(fArchiver->ErrorText(), scratch, fArchivePath);
		return ReplaceAll(text, LeafOf(scratch), LeafOf(fArchivePath));
	};
	BPath scratchPath(scratch.c_str());
	BMessage files = PathsMessage(fInvocation.operands, 1);
	BMessage added('addd');
	// Leaving at once (SIGTERM, a second Ctrl-C) removes it too.
	Interrupts::SetLeftover(scratch);
	status_t result = WithProgress("adding", 0,
		[&](BMessenger* progress, volatile bool* cancel) {
			return fArchiver->Create(&scratchPath, folder.c_str(), &files, &added, progress,
				cancel);
		});
	if (result == RESULT_DONE && lstat(scratch.c_str(), &info) != 0)
		result = RESULT_ERRORS_FOUND;
	if (result != RESULT_DONE) {
		unlink(scratch.c_str());
		Interrupts::HoldIfLeaving();
		int status = ReportFailure(result, "no archive made");
		if (result != RESULT_CANCELLED)
			ReportToolText(shownAs().c_str());
		return status;
	}
	if (rename(scratch.c_str(), fArchivePath.c_str()) != 0) {
		int error = errno;
		unlink(scratch.c_str());
		fprintf(stderr, "archive: cannot put the archive at %s: %s\n", name.c_str(),
			strerror(error));
		return kExitFailed;
	}
	Interrupts::SetLeftover("");	// kept till here: leaving removes a name no longer there
	ReportWarnings(shownAs());
	printf("created %s (%s)\n", name.c_str(),
		Count(CountPaths(added), "member", "members").c_str());
	return kExitDone;
}

int Session::Add()
{
	if (!fArchiver->CanAddFiles())
		return Failed(RESULT_NOT_SUPPORTED, std::string("the ") + fArchiver->ArchiveType()
			+ " add-on cannot add to this archive", false);
	std::string folder;
	if (!SourceFolder(folder) || !CheckSources(folder, 1))
		return fExit;
	BMessage files = PathsMessage(fInvocation.operands, 1);
	BMessage added('addd');
	status_t result = WithProgress("adding", 0,
		[&](BMessenger* progress, volatile bool* cancel) {
			return fArchiver->Add(false, folder.c_str(), &files, &added, progress, cancel);
		});
	if (result != RESULT_DONE)
		return Failed(result);
	ReportWarnings();
	printf("added %s to %s\n", Count(CountPaths(added), "member", "members").c_str(),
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
	status_t result = fArchiver->SetComment(buffer.data(), fArchiver->TempDirectoryPath());
	if (result != RESULT_DONE)
		return Failed(result);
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
