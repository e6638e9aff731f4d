// Which members a request stands for, and whether what lha did with them is what it says.
#include "LhaArchiver.h"

#include "ArchiverAddon.h"
#include "LhaCrc.h"
#include "LhaListing.h"
#include "LhaNames.h"
#include "LhaPrinted.h"

#include <string.h>
#include <sys/stat.h>

#include <set>
#include <unordered_map>

namespace {

std::unordered_map<std::string, const ArchiveEntry*> files_by_key(const BList& listing)
{
	std::unordered_map<std::string, const ArchiveEntry*> files;
	for (int32 i = 0; i < listing.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(listing.ItemAt(i));
		if (IsFileEntry(entry))
			files[MemberKey(entry->fPathStr)] = entry;
	}
	return files;
}

}	// namespace

// A name is taken as lha lists it, and a folder's name (with or without its "/") for every
// member below it. jlha takes each name literally; lhasa reads "*" and "?" as a pattern with
// no escape, so a name that would take other members as well is refused rather than passed.
status_t LhaArchiver::ExactMembers(const BMessage* request, bool folderEntries,
	std::vector<std::string>& members, const BList& listing, std::vector<std::string>* staged)
{
	type_code type;
	int32 count = 0;
	if (request->GetInfo("path", &type, &count) != B_OK)
		return RESULT_UNKNOWN_ERROR;
	// Folder entries are asked for by a deletion, which jlha does; an extraction is the
	// reader's.
	bool patterns = folderEntries ? Tool() == LHA_TOOL_LHASA : ReadsWithLhasa();
	std::vector<std::string> missing;
	BString refused;
	// lhasa knows a member whose name it cannot print by its pattern.
	std::vector<std::string> forms;
	for (int32 i = 0; patterns && i < listing.CountItems(); i++)
		forms.push_back(LhasaForm(static_cast<const ArchiveEntry*>(listing.ItemAt(i))->fPathStr));
	std::set<std::string> seen;
	for (int32 i = 0; i < count; i++) {
		const char* name;
		if (request->FindString("path", i, &name) != B_OK)
			continue;
		std::vector<std::string> found;
		ExpandRequestedName(listing, name, folderEntries, found, missing);
		for (const std::string& member : found) {
			std::string given = patterns ? LhasaForm(member) : member;
			if (patterns && PatternCatchesOthers(forms, given)) {
				if (staged != nullptr) {
					if (seen.insert(member).second)
						staged->push_back(member);
					continue;
				}
				refused << "lha: lhasa cannot name \"" << member.c_str()
					<< "\" alone: it reads * and ? as a pattern\n";
				continue;
			}
			if (seen.insert(given).second)
				members.push_back(given);
		}
	}
	for (const std::string& name : missing)
		refused << "lha: no member named \"" << name.c_str() << "\"\n";
	if (!refused.IsEmpty())
		return Refused(refused);
	return RESULT_DONE;
}

// Every member the run reported written is read back and checked against its listed CRC, and
// every file member it was asked for must have been reported.
status_t LhaArchiver::VerifyExtracted(const BList& listing, const char* destination)
{
	std::unordered_map<std::string, const ArchiveEntry*> files = files_by_key(listing);
	std::string prefix(destination);
	if (prefix.empty() || prefix.back() != '/')
		prefix += "/";
	BString problems;
	std::set<std::string> written;
	for (const std::string& path : fDone) {
		if (path.compare(0, prefix.size(), prefix) != 0)
			continue;
		std::string key = MemberKey(path.c_str() + prefix.size());
		auto found = files.find(key);
		if (found == files.end())
			continue;
		written.insert(key);
		uint16_t listed, actual;
		struct stat info;
		// A link or other special member has no data of its own to check.
		if (!ParseLhaCrc(found->second->fCRCStr, listed) || lstat(path.c_str(), &info) != 0
			|| !S_ISREG(info.st_mode))
			continue;
		if (!LhaCrcOfFile(path.c_str(), actual))
			problems << "lha: " << key.c_str() << ": cannot read the extracted file back\n";
		else if (actual != listed)
			problems << "lha: " << key.c_str() << ": CRC error, the extracted data is damaged\n";
	}
	for (const std::string& key : fWanted)
		if (files.count(key) != 0 && written.count(key) == 0)
			problems << "lha: " << key.c_str() << ": not extracted\n";
	return problems.IsEmpty() ? RESULT_DONE : Refused(problems);
}

status_t LhaArchiver::VerifyPrinted(FILE* printed, const BList& listing)
{
	BString problems;
	bool whole = CheckPrintedMembers(printed, listing, problems);
	fProblems << problems;
	return whole ? RESULT_DONE : RESULT_ERRORS_FOUND;
}

status_t LhaArchiver::WriterListing(LhaEntries& fresh, const BList*& listing,
	std::map<std::string, std::string>& writerNames)
{
	if (fLhasaPath[0] == '\0') {
		status_t result = CurrentListing(fresh.List(), listing);
		if (result == RESULT_DONE)
			result = CutCheckedByListing(*listing);
		// An empty listing was set against lhasa's as it was read.
		if (result == RESULT_DONE && listing->CountItems() > 0)
			result = CountCheckedByLhasa(listing->CountItems());
		return result;
	}
	// jlha's listing, the longer, runs beside lhasa's where that is not at hand.
	LhaEntries jlha;
	PendingListing writer;
	StartListing(fLhaPath, jlha.List(), writer);
	status_t result = CurrentListing(fresh.List(), listing);
	if (result == RESULT_DONE)
		result = CutCheckedByListing(*listing);
	if (result != RESULT_DONE)
		return result;
	result = FinishListing(writer);
	if (result != RESULT_DONE)
		return result;
	std::vector<std::string> forms;
	std::vector<const char*> shown;
	for (int32 i = 0; i < listing->CountItems(); i++) {
		const char* name = static_cast<const ArchiveEntry*>(listing->ItemAt(i))->fPathStr;
		forms.push_back(LhasaForm(name));
		if (!MemberKey(name).empty())
			shown.push_back(name);
	}
	BString problems;
	if (!SameMembers(forms, jlha.List(), problems))
		return Refused(problems);
	// The same members in the same order: the n-th of one is the n-th of the other. Most
	// names are the same to both (all of an ASCII archive): only the others are kept.
	size_t n = 0;
	for (int32 i = 0; i < jlha.List().CountItems() && n < shown.size(); i++) {
		const char* name = static_cast<const ArchiveEntry*>(jlha.List().ItemAt(i))->fPathStr;
		if (MemberKey(name).empty())
			continue;
		if (strcmp(shown[n], name) != 0)
			writerNames[shown[n]] = name;
		n++;
	}
	return RESULT_DONE;
}
