#include "ArjNames.h"

#include "FileTree.h"
#include "Requests.h"

#include <Archiver.h>

#include <string.h>
#include <sys/stat.h>

namespace {

BString guard_list_file_mark(BString pattern)
{
	if (pattern.ByteAt(0) == '!')
		pattern.Prepend("\\");
	return pattern;
}

bool is_folder(const std::string& path, bool followLink)
{
	struct stat info;
	int found = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
	return found == 0 && S_ISDIR(info.st_mode);
}

std::string joined(const std::string& folder, const std::string& name)
{
	if (folder.empty() || folder == "." || name[0] == '/')
		return name;
	return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Adds the files below relative (a folder); subfolders only with recurse, and never through
// a link, so that a link loop cannot run away.
void expand_folder(const std::string& base, const std::string& relative, bool recurse,
	std::vector<std::string>& into)
{
	// Sorted, so that the archive's order does not depend on the disk.
	for (const std::string& name : FolderEntries(joined(base, relative))) {
		std::string path = joined(relative, name);
		if (is_folder(joined(base, path), false)) {
			if (recurse)
				expand_folder(base, path, recurse, into);
		} else
			into.push_back(path);
	}
}

}	// namespace

BString ArjExactName(const char* name)
{
	return guard_list_file_mark(SupressWildcards(name));
}

BString ArjExactNameSet(const char* name)
{
	BString doubled(name);
	doubled.ReplaceAll("\\", "\\\\");
	return guard_list_file_mark(SupressWildcardSet(doubled.String()));
}

BString ArjArchiveOperand(const char* path)
{
	BString operand(path);
	const char* leaf = strrchr(path, '/');
	leaf = leaf != nullptr ? leaf + 1 : path;
	if (strchr(leaf, '.') == nullptr || operand.EndsWith("."))
		operand << ".";
	return operand;
}

std::vector<std::string> FilesToAdd(const BMessage* files, const char* folder, bool recurse)
{
	std::vector<std::string> result;
	std::string base = folder != nullptr ? folder : "";
	for (std::string given : PathStrings(files)) {
		// A folder named through a link is still a folder the user asked for.
		if (given.empty() || !is_folder(joined(base, given), true)) {
			result.push_back(given);
			continue;
		}
		while (given.size() > 1 && given.back() == '/')
			given.pop_back();
		expand_folder(base, given == "." ? "" : given, recurse, result);
	}
	return result;
}
