/*
 * Decides whether an extraction would scatter members over the destination, and names the folder
 * that gathers them. The listing is reduced to its distinct first path components, that count and
 * the damage mark give the decision, and the archive's file name is then stripped down to a folder
 * name. No folder is made here: a caller that finds the name taken asks again with the next
 * attempt.
 */
#include "OwnFolder.h"

#include "FormatMatch.h"
#include "InTheWay.h"

#include <Archiver.h>

#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <set>

namespace {

bool EndsWithDigits(const std::string& text, size_t from)
{
	if (from >= text.size())
		return false;
	for (size_t i = from; i < text.size(); i++)
		if (text[i] < '0' || text[i] > '9')
			return false;
	return true;
}

}	// namespace

size_t TopLevelCount(const BList& entries, size_t enough)
{
	std::set<std::string> tops;
	// Stops at enough distinct tops, so the result never exceeds enough: "a/x", "a/y" and "b" give
	// 2.
	for (int32 i = 0; i < entries.CountItems() && tops.size() < enough; i++) {
		auto entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		if (entry == nullptr || entry->fPathStr == nullptr)
			continue;
		std::string place = MemberPlace(entry->fPathStr);
		if (!place.empty())
			tops.insert(place.substr(0, place.find('/')));
	}
	return tops.size();
}

bool NeedsOwnFolder(size_t topCount, bool damaged)
{
	return topCount >= 2 || damaged;
}

std::string FolderNameFor(std::string leaf, const std::string& extension)
{
	// Cuts the last suffix if it fits; a dot at the start stays, so ".hidden" is not emptied.
	auto cutLast = [&](bool (*fits)(const std::string&)) {
		size_t dot = leaf.find_last_of('.');
		if (dot != std::string::npos && dot > 0 && fits(leaf.substr(dot + 1)))
			leaf.erase(dot);
	};
	// A volume's number: "001", "r00", "z01", "a01", then "part1".
	cutLast([](const std::string& suffix) {
		return EndsWithDigits(suffix, 0) || (suffix.size() >= 3 && EndsWithDigits(suffix, 1)
			&& strchr("rsza", tolower((unsigned char)suffix[0])) != nullptr);
	});
	size_t matched = ExtensionMatch(leaf, extension);
	if (matched > 0 && matched < leaf.size() && leaf[leaf.size() - matched] == '.')
		leaf.erase(leaf.size() - matched);
	else
		cutLast([](const std::string& suffix) { return !suffix.empty(); });
	// Runs last because "part1" is the last suffix only once ".rar" is gone.
	cutLast([](const std::string& suffix) {
		return suffix.size() > 4 && strncasecmp(suffix.c_str(), "part", 4) == 0
			&& EndsWithDigits(suffix, 4);
	});
	return leaf.empty() || leaf[0] == '.' ? "archive" + leaf : leaf;
}

std::string OwnFolderName(const std::string& destination, const std::string& archivePath,
	const char* extension, int attempt)
{
	std::string base = FolderNameFor(archivePath.substr(archivePath.find_last_of('/') + 1),
		extension != nullptr ? extension : "");
	return destination + "/" + base + (attempt == 0 ? "" : "-" + std::to_string(attempt));
}
