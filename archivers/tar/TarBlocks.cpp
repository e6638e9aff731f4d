/*
 * Turns tar's block listing into member records, works out the name tar stores for a given path,
 * and reports a file that is no tar archive.
 */
#include "TarBlocks.h"

#include "TarLines.h"
#include "TarNames.h"
#include "ToolRun.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>

namespace {

const char* const kBlockPrefix = "block ";
// The largest block whose byte offset, block * 512, still fits in off_t.
const long long kLastBlock = std::numeric_limits<off_t>::max() / 512;

}	// namespace

std::vector<TarBlock> ReadTarBlocks(FILE* listing)
{
	std::vector<TarBlock> members;
	TarLineReader reader(listing, LineReader::kListingReadSize);
	while (reader.Next()) {
		const char* line = reader.Line();
		if (strncmp(line, kBlockPrefix, strlen(kBlockPrefix)) != 0)
			continue;
		char* end = nullptr;
		// A number too large for long long comes back as LLONG_MAX, which the kLastBlock check
		// then refuses.
		long long block = strtoll(line + strlen(kBlockPrefix), &end, 10);
		// A block whose offset no file can reach is no member's.
		if (end == line + strlen(kBlockPrefix) || block < 0 || block > kLastBlock
			|| strncmp(end, ": ", 2) != 0)
			continue;
		const char* name = end + 2;
		if (strcmp(name, "** Block of NULs **") == 0 || strcmp(name, "** End of File **") == 0)
			continue;
		members.push_back({(off_t)block, name});
	}
	return members;
}

std::string StoredName(const std::string& given)
{
	size_t start = 0;
	for (size_t at = 0; at + 1 < given.size(); at++) {
		bool componentStart = at == 0 || given[at - 1] == '/';
		// Only a whole component counts, so "..a" stays; "/a/../b" sets start to 5, and the slash
		// loop below then leaves "b".
		if (componentStart && given.compare(at, 2, "..") == 0
			&& (at + 2 == given.size() || given[at + 2] == '/'))
			start = at + 2;
	}
	while (start < given.size() && given[start] == '/')
		start++;
	// Empty for a path such as "a/.." or "/".
	return given.substr(start);
}

status_t NoTarArchive(Archiver& archiver, const char* archive)
{
	BString text;
	text << "tar: " << archive << " does not hold a tar archive\n";
	ReadErrorText(archiver, text);
	return RESULT_ERRORS_FOUND;
}
