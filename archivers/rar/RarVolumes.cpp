/*
 * Works out from file names alone, and from which files are there, how a RAR volume set hangs
 * together; no archive is opened. One name parser for the ".partN.rar" form serves three uses:
 * finding a set's first volume when an archive is opened, collecting what rar wrote in the work
 * folder, and naming those volumes at their final place. The last two follow each other in an add:
 * the leaves the one returns are handed to the other one by one.
 */
#include "RarVolumes.h"

#include "FileSystem.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Follows symbolic links, so a link to a regular file counts; a folder of that name does not.
bool exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ends_with_ignoring_case(const std::string& text, const char* end)
{
	size_t length = strlen(end);
	return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, end) == 0;
}

bool all_digits(const std::string& text)
{
	return !text.empty() && std::all_of(text.begin(), text.end(),
		[](char c) { return isdigit((unsigned char)c) != 0; });
}

// "NAME.partN.rar": the text up to ".part" (stem), ".part" as written, the number, ".rar" as
// written. False for other names.
bool split_part_name(const std::string& path, std::string& stem, std::string& part,
	std::string& number, std::string& extension)
{
	if (!ends_with_ignoring_case(path, ".rar"))
		return false;
	std::string rest = path.substr(0, path.size() - 4);
	// For "a/set.part03.rar" the last dot of "a/set.part03" gives stem "a/set", part ".part" and
	// number "03".
	size_t dot = rest.rfind('.');
	if (dot == std::string::npos || rest.find('/', dot) != std::string::npos
		|| strncasecmp(rest.c_str() + dot, ".part", 5) != 0)
		return false;
	number = rest.substr(dot + 5);
	if (!all_digits(number))
		return false;
	stem = rest.substr(0, dot);
	part = rest.substr(dot, 5);
	extension = path.substr(path.size() - 4);
	// The output strings are filled by now even when this returns false, so callers may use them
	// only after true.
	return !LeafOf(stem).empty();
}

// The older naming's later volumes: ".r00" to ".z99", either case.
bool is_old_volume_extension(const std::string& path)
{
	if (path.size() < 5 || path[path.size() - 4] != '.')
		return false;
	char letter = (char)tolower((unsigned char)path[path.size() - 3]);
	return letter >= 'r' && letter <= 'z' && isdigit((unsigned char)path[path.size() - 2])
		&& isdigit((unsigned char)path[path.size() - 1]) && LeafOf(path).size() > 4;
}

// Pads with zeros but never cuts: 1 at width 2 gives "01", 10 at width 1 stays "10".
std::string numbered(unsigned long value, size_t width)
{
	std::string text = std::to_string(value);
	return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// The first of the candidates that is there; else empty.
std::string first_present(const std::vector<std::string>& candidates)
{
	for (const std::string& candidate : candidates)
		if (exists(candidate))
			return candidate;
	return std::string();
}

}	// namespace

RarVolumeNames::RarVolumeNames(const std::string& path)
	: fFirst(path)
{
	std::string stem, part, number, extension;
	if (split_part_name(path, stem, part, number, extension)) {
		fVolumeName = true;
		unsigned long value = strtoul(number.c_str(), nullptr, 10);
		if (value == 1) {
			// The number's width is kept: "set.part01.rar" counts as in a set only if
			// "set.part02.rar" stands beside it.
			fInSet = exists(stem + part + numbered(2, number.size()) + extension);
			return;
		}
		std::string first = stem + part + numbered(1, number.size());
		std::string found = first_present({first + extension, first + ".exe", first + ".EXE"});
		if (found.empty())
			fMissingFirst = first + extension;
		else {
			fFirst = found;
			fInSet = true;
		}
		return;
	}
	if (is_old_volume_extension(path)) {
		fVolumeName = true;
		std::string base = path.substr(0, path.size() - 4);
		// The letter's case sets which spelling is tried first, and which one is reported as
		// missing when none is there.
		bool upper = isupper((unsigned char)path[path.size() - 3]) != 0;
		std::vector<std::string> candidates = upper
			? std::vector<std::string>{base + ".RAR", base + ".rar", base + ".EXE", base + ".exe"}
			: std::vector<std::string>{base + ".rar", base + ".RAR", base + ".exe", base + ".EXE"};
		std::string found = first_present(candidates);
		if (found.empty())
			fMissingFirst = candidates[0];
		else {
			fFirst = found;
			fInSet = true;
		}
		return;
	}
	// The older naming's first volume: "NAME.rar" (or a self-extractor) with "NAME.r00" beside.
	size_t dot = path.rfind('.');
	std::string base = dot != std::string::npos && path.find('/', dot) == std::string::npos
		? path.substr(0, dot) : path;
	// fVolumeName stays false here, as "NAME.rar" may just as well be a single archive; only the
	// neighbour tells.
	fInSet = !LeafOf(base).empty() && (exists(base + ".r00") || exists(base + ".R00"));
}

std::vector<std::string> RarMadeVolumes(const std::string& folder, const std::string& leaf)
{
	if (exists(folder + "/" + leaf))
		return {leaf};
	std::string stem = leaf.size() > 4 && ends_with_ignoring_case(leaf, ".rar")
		? leaf.substr(0, leaf.size() - 4) : leaf;
	std::vector<std::pair<unsigned long, std::string>> found;
	for (const std::string& entry : FolderEntries(folder)) {
		std::string entryStem, part, number, extension;
		if (split_part_name(entry, entryStem, part, number, extension) && entryStem == stem)
			found.push_back({strtoul(number.c_str(), nullptr, 10), entry});
	}
	// Sorted by value, since as text "part10" would come before "part2"; the add takes the front
	// entry as the set's first volume.
	std::sort(found.begin(), found.end());
	std::vector<std::string> volumes;
	for (const auto& [number, entry] : found)
		volumes.push_back(entry);
	return volumes;
}

std::string RarVolumeTarget(const std::string& path, const std::string& madeLeaf)
{
	std::string stem, part, number, extension;
	std::string base = path;
	if (split_part_name(path, stem, part, number, extension))
		base = stem;
	else if (ends_with_ignoring_case(path, ".rar") && LeafOf(path).size() > 4)
		base = path.substr(0, path.size() - 4);
	std::string madeStem, madePart, madeNumber, madeExtension;
	if (!split_part_name(madeLeaf, madeStem, madePart, madeNumber, madeExtension))
		return path;
	// For "x/new.rar" and "work.part02.rar" this gives "x/new.part02.rar": rar's number keeps its
	// zeros, the work copy's stem is dropped.
	return base + ".part" + madeNumber + ".rar";
}
