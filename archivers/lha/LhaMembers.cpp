// Which members a request stands for, and whether what lha did with them is what it says.
#include "LhaArchiver.h"

#include "ArchiverCodes.h"
#include "LhaCrc.h"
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
	std::vector<std::string>& members, const BList& listing)
{
	type_code type;
	int32 count = 0;
	if (request->GetInfo("path", &type, &count) != B_OK)
		return RESULT_UNKNOWN_ERROR;
	bool patterns = Tool() == LHA_TOOL_LHASA;
	std::vector<std::string> missing;
	BString refused;
	std::set<std::string> seen;
	for (int32 i = 0; i < count; i++) {
		const char* name;
		if (request->FindString("path", i, &name) != B_OK)
			continue;
		std::vector<std::string> found;
		ExpandRequestedName(listing, name, folderEntries, found, missing);
		for (const std::string& member : found) {
			if (patterns && PatternCatchesOthers(listing, member)) {
				refused << "lha: lhasa cannot name \"" << member.c_str()
					<< "\" alone: it reads * and ? as a pattern\n";
				continue;
			}
			if (seen.insert(member).second)
				members.push_back(member);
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
