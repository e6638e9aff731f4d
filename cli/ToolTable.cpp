/*
 * Answers questions about formats and tools from fixed tables looked up by exact, case-sensitive
 * name. The tables are built on the first call that needs them and never change afterwards. A name
 * that is not in them gives an empty list, null or false.
 */
#include "ToolTable.h"

#include <map>
#include <set>

std::vector<std::string> ToolsOfFormat(const std::string& typeName)
{
	static const std::map<std::string, std::vector<std::string>> tools = {
		{"tar", {"tar"}},
		{"gzip", {"gzip", "tar"}},
		{"xz", {"xz", "tar"}},
		{"bzip2", {"bzip2", "tar"}},
		{"zstd", {"zstd", "tar"}},
		{"zip", {"unzip", "zip", "zipnote"}},
		{"rar", {"rar", "unrar"}},
		{"7zip", {"7za"}},
		{"arj", {"arj"}},
		{"lha", {"lha"}},
	};
	auto found = tools.find(typeName);
	return found == tools.end() ? std::vector<std::string>() : found->second;
}

const char* PackageOfTool(const std::string& tool)
{
	static const std::map<std::string, const char*> packages = {
		{"tar", "tar"},
		{"gzip", "gzip"},
		{"xz", "xz-utils"},
		{"bzip2", "bzip2"},
		{"zstd", "zstd"},
		{"zip", "zip"},
		{"unzip", "unzip"},
		{"zipnote", "zip"},
		{"rar", "rar"},
		{"unrar", "unrar"},
		{"7za", "p7zip-full"},
		{"arj", "arj"},
		{"lha", "lhasa or jlha-utils"},
	};
	auto found = packages.find(tool);
	// The pointer leads to a string literal, so it stays valid and the caller must not free it.
	return found == packages.end() ? nullptr : found->second;
}

bool AddNeedsNoListing(const std::string& typeName)
{
	static const std::set<std::string> unlisted = {"tar", "gzip", "xz", "bzip2", "zstd", "zip",
		"7zip", "arj", "lha"};
	// Leaving a format out is the cautious choice: it is listed first.
	return unlisted.count(typeName) != 0;
}

bool ListsNamedMembersAlone(const std::string& typeName)
{
	return typeName == "tar" || typeName == "arj";
}
