#include "ArjNames.h"

#include "FileSystem.h"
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

// The files of one folder among those expand_folder added, by their indices.
struct FolderFiles {
	std::string folder;
	std::vector<size_t> files;
};

// Adds the files below relative (a folder); subfolders only with recurse, and never through
// a link, so that a link loop cannot run away. Each folder that had files goes to folders.
void expand_folder(const std::string& base, const std::string& relative, bool recurse,
	std::vector<std::string>& into, std::vector<FolderFiles>* folders = nullptr)
{
	size_t own = folders != nullptr ? folders->size() : 0;
	if (folders != nullptr)
		folders->push_back({relative, {}});
	// Sorted, so that the archive's order does not depend on the disk.
	for (const std::string& name : FolderEntries(joined(base, relative))) {
		std::string path = joined(relative, name);
		if (is_folder(joined(base, path), false)) {
			if (recurse)
				expand_folder(base, path, recurse, into, folders);
		} else {
			if (folders != nullptr)
				(*folders)[own].files.push_back(into.size());
			into.push_back(path);
		}
	}
}

// A folder part as arj reads it: as it stands, but a leading "!" would make the whole a list
// file.
BString folder_part(const std::string& folder)
{
	BString part(folder.c_str());
	if (part.ByteAt(0) == '!')
		part.Prepend("./");
	return part;
}

}	// namespace

namespace {

// The folders of a path as they stand, its last part through escape; a leading "!" guarded
// with folderGuard where the path has folders, with a backslash where it has none.
BString last_part_escaped(const char* path, BString (*escape)(const char* part),
	const char* folderGuard)
{
	const char* slash = strrchr(path, '/');
	if (slash == nullptr || slash == path)
		return guard_list_file_mark(escape(path));
	BString operand(path, slash - path);
	if (operand.ByteAt(0) == '!')
		operand.Prepend(folderGuard);
	return operand << "/" << escape(slash + 1);
}

BString escape_set(const char* part)
{
	BString doubled(part);
	doubled.ReplaceAll("\\", "\\\\");
	return SupressWildcardSet(doubled.String());
}

}	// namespace

BString ArjExactName(const char* name)
{
	return last_part_escaped(name, SupressWildcards, "\\");
}

bool ArjCanNameExactly(const char* name)
{
	size_t length = strlen(name);
	if (length == 0 || name[length - 1] == '/')
		return false;
	return name[0] != '!' || strchr(name, '/') == nullptr;
}

BString ArjFileOperand(const char* path)
{
	return last_part_escaped(path, SupressWildcards, "./");
}

BString ArjExactNameSet(const char* name)
{
	return last_part_escaped(name, escape_set, "\\");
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

std::vector<BString> ArjAddOperands(const BMessage* files, const char* folder, bool recurse,
	std::vector<std::string>& expanded)
{
	std::vector<BString> operands;
	std::string base = folder != nullptr ? folder : "";
	for (std::string given : PathStrings(files)) {
		if (given.empty() || !is_folder(joined(base, given), true)) {
			expanded.push_back(given);
			operands.push_back(ArjFileOperand(given.c_str()));
			continue;
		}
		while (given.size() > 1 && given.back() == '/')
			given.pop_back();
		std::vector<FolderFiles> folders;
		expand_folder(base, given == "." ? "" : given, recurse, expanded, &folders);
		for (const FolderFiles& inside : folders) {
			if (!inside.files.empty())
				operands.push_back(inside.folder.empty() ? BString("*")
					: folder_part(inside.folder) << "/*");
		}
	}
	return operands;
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
