/*
 * Settles how names on disk, names asked for and names listed by the two programs correspond.
 * Before an add, files are walked for names that would not be stored unchanged; before members are
 * handed to a tool, a requested name is expanded to listed members and tested for catching others
 * as a pattern. A separate comparison pairs two listings by position. Names that differ only in a
 * leading "/", "./" or "../" meet through one shared key. Nothing is kept between calls: results
 * are appended to the caller's vectors or text.
 */
#include "LhaNames.h"

#include "LhaEncoding.h"

#include <Archiver.h>

#include <dirent.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

// Deep folders are walked this far and no further.
const int kMaxDepth = 256;

// Whether jlha stores one component of a path as it is.
bool kept(const char* component, bool level0)
{
	return IsLatin1Name(component) && (!level0 || strchr(component, '\\') == nullptr);
}

// Here full is the path used on disk and shown the one reported. Only the last component of shown
// is tested, because the caller or the level above has already tested those before it.
void walk(const std::string& full, const std::string& shown, int depth, bool level0,
	std::vector<std::string>& renamed)
{
	const char* slash = strrchr(shown.c_str(), '/');
	if (!kept(slash != nullptr ? slash + 1 : shown.c_str(), level0))
		renamed.push_back(shown);
	struct stat info;
	// lstat keeps a link to a folder from being walked, so a loop of links cannot trap the
	// recursion. At the depth limit an entry's own name has still been tested, but nothing below
	// it is.
	if (depth >= kMaxDepth || lstat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return;
	DIR* dir = opendir(full.c_str());
	if (dir == nullptr)
		return;
	// The names are gathered and the folder closed before going down, so a deep tree holds one
	// folder open at a time.
	std::vector<std::string> names;
	while (dirent* entry = readdir(dir))
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	closedir(dir);
	// readdir promises no order; sorting keeps the report the same from run to run.
	std::sort(names.begin(), names.end());
	for (const std::string& name : names) {
		std::string below = shown.empty() || shown == "." ? name : shown + "/" + name;
		walk(full + "/" + name, below, depth + 1, level0, renamed);
	}
}

bool ends_with_slash(const std::string& text)
{
	return !text.empty() && text.back() == '/';
}

}	// namespace

bool IsLatin1Name(const char* name)
{
	for (const unsigned char* c = (const unsigned char*)name; *c != '\0'; c++) {
		if (*c < 0x80)
			continue;
		// Latin-1 beyond ASCII is U+0080 to U+00FF: two bytes, C2 or C3 and a continuation.
		if ((c[0] != 0xc2 && c[0] != 0xc3) || (c[1] & 0xc0) != 0x80)
			return false;
		c++;
	}
	return true;
}

void FindRenamedPaths(const char* folder, const char* path, bool level0,
	std::vector<std::string>& renamed)
{
	std::string full = path[0] == '/' || folder == nullptr ? path
		: std::string(folder) + "/" + path;
	// Every component of the path as given counts, not only its last.
	std::string given(path);
	size_t start = 0;
	while (start < given.size()) {
		size_t end = given.find('/', start);
		if (end == std::string::npos)
			break;
		// One changed folder name changes the path of whatever lies below it, so the path is
		// reported once and not walked. The last component is left to walk.
		if (!kept(given.substr(start, end - start).c_str(), level0)) {
			renamed.push_back(given);
			return;
		}
		start = end + 1;
	}
	walk(full, given, 0, level0, renamed);
}

namespace {

// The members name stands for, comparing the names as key gives them.
bool expand(const BList& entries, const std::string& name, bool folderEntries,
	std::string (*key)(const char*), std::vector<std::string>& members)
{
	std::string wanted = key(name.c_str());
	// The closing "/" keeps "a" from taking "ab/c": only names that begin with "a/" lie below it.
	std::string folder = ends_with_slash(wanted) ? wanted : wanted + "/";
	// A link member of the name is that member alone: what lies below its name is written
	// through it.
	for (int32 i = 0; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		if (IsLinkEntry(entry) && key(entry->fPathStr) == wanted) {
			members.push_back(entry->fPathStr);
			return true;
		}
	}
	bool found = false;
	for (int32 i = 0; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		std::string path = key(entry->fPathStr);
		bool isFolder = entry->fIsDir || ends_with_slash(path);
		if (path == wanted && !isFolder) {
			members.push_back(entry->fPathStr);
			found = true;
		} else if (path.compare(0, folder.size(), folder) == 0) {
			// The folder's own entry, or a member below it.
			found = true;
			// A folder's entry counts as found even when it is not wanted itself, so an empty
			// folder yields no members yet is not reported missing.
			if (!isFolder || folderEntries)
				members.push_back(entry->fPathStr);
		}
	}
	return found;
}

std::string as_listed(const char* name)
{
	return name;
}

}	// namespace

// The second comparison runs only if the first found nothing: with both "a" and "./a" listed, "a"
// takes just the former.
void ExpandRequestedName(const BList& entries, const std::string& name, bool folderEntries,
	std::vector<std::string>& members, std::vector<std::string>& missing)
{
	// The name as listed; else as it is written to disk ("a" for a member listed as "./a").
	if (!expand(entries, name, folderEntries, as_listed, members)
		&& !expand(entries, name, folderEntries, MemberKey, members))
		missing.push_back(name);
}

bool PatternCatchesOthers(const std::vector<std::string>& names, const std::string& name)
{
	if (name.find_first_of("*?") == std::string::npos)
		return false;
	// Without FNM_PATHNAME "*" also crosses "/", so "a*" catches "a/b". An equal name is not
	// another member, so duplicates do not count.
	for (const std::string& other : names)
		if (name != other && fnmatch(name.c_str(), other.c_str(), FNM_NOESCAPE) == 0)
			return true;
	return false;
}

std::string MemberKey(const char* name)
{
	std::string key(name);
	// Stripping one lead can bare another, so passes repeat until one strips nothing: "/.././a"
	// becomes "./a" in the first pass and "a" in the second. A name made only of leads, such as
	// "./", ends up empty.
	for (bool stripped = true; stripped;) {
		stripped = false;
		for (const char* lead : {"/", "./", "../"}) {
			size_t length = strlen(lead);
			if (key.compare(0, length, lead) == 0) {
				key.erase(0, length);
				stripped = true;
			}
		}
	}
	return key;
}

bool IsFileEntry(const ArchiveEntry* entry)
{
	size_t length = strlen(entry->fPathStr);
	return !entry->fIsDir && length > 0 && entry->fPathStr[length - 1] != '/';
}

bool IsLinkEntry(const ArchiveEntry* entry)
{
	return IsFileEntry(entry) && entry->fMethodStr != nullptr
		&& strcmp(entry->fMethodStr, "-lhd-") == 0;
}

namespace {

}	// namespace

bool SameStoredName(const std::string& shown, const std::string& bytes)
{
	if (shown.size() != bytes.size())
		return false;
	// lhasa shows a name all in capitals (a DOS name) in small letters.
	bool capitals = true;
	for (char c : bytes)
		capitals = capitals && !(c >= 'a' && c <= 'z');
	if (capitals) {
		std::string lower(bytes);
		for (char& c : lower)
			if (c >= 'A' && c <= 'Z')
				c = c - 'A' + 'a';
		if (SameStoredName(shown, lower) && lower != bytes)
			return true;
	}
	// The "?" works one way: a shown "?" fits any stored byte, but a stored "?" fits only a shown
	// one.
	for (size_t i = 0; i < shown.size(); i++)
		if (shown[i] != bytes[i] && shown[i] != '?')
			return false;
	return true;
}

namespace {

void keys_of(const BList& entries, std::vector<std::string>& keys)
{
	for (int32 i = 0; i < entries.CountItems(); i++) {
		const ArchiveEntry* entry = static_cast<const ArchiveEntry*>(entries.ItemAt(i));
		std::string key = MemberKey(JlhaStoredBytes(entry->fPathStr).c_str());
		// Empty keys are dropped here as on the reader's side; otherwise a top folder entry would
		// shift each later pair by one.
		if (!key.empty())
			keys.push_back(key);
	}
}

}	// namespace

bool SameMembers(const std::vector<std::string>& reader, const BList& writer,
	BString& problems)
{
	std::vector<std::string> shown, stored;
	for (const std::string& name : reader) {
		std::string key = MemberKey(name.c_str());
		if (!key.empty())
			shown.push_back(std::move(key));
	}
	keys_of(writer, stored);
	// With members lacking, pairing by position would blame the wrong names, so only the counts
	// are reported.
	if (stored.size() < shown.size()) {
		problems << "lha: jlha lists " << (int32)stored.size() << " of the archive's "
			<< (int32)shown.size() << " members (lhasa lists them all): jlha cannot read "
			"its other headers\n";
		return false;
	}
	bool same = stored.size() == shown.size();
	for (size_t i = 0; i < shown.size() && i < stored.size(); i++) {
		if (SameStoredName(shown[i], stored[i]))
			continue;
		problems << "lha: jlha reads the member \"" << shown[i].c_str() << "\" as \""
			<< stored[i].c_str() << "\": a change would write it so\n";
		same = false;
	}
	if (same)
		return true;
	// Reached with no text when jlha lists more members but the paired ones fit, as with "a"
	// against "a" and "b"; the counts are then the only difference to tell.
	if (problems.IsEmpty())
		problems << "lha: jlha lists " << (int32)stored.size() << " members where lhasa lists "
			<< (int32)shown.size() << "\n";
	problems << "lha: jlha would write the archive anew otherwise than it is: it is left as "
		"it is\n";
	return false;
}
