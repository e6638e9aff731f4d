/*
 * Works out from a file name and from what lies beside it on disk which volume set an archive
 * belongs to, and names the volumes of a set. The constructor settles everything once, so the
 * class's accessors only hand back stored results. The two free functions go the other way, from a
 * first volume to the names after it, and share volume_extension so that finding and naming agree.
 */
#include "ArjVolumes.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The stem and extension of a leaf's last ".": "set" and "a01" for "set.a01".
bool split_extension(const std::string& path, std::string& stem, std::string& extension)
{
	// A dot in a folder's name or at the start of the leaf starts no extension: "v1.2/set" and
	// "dir/.arj" both give false, with stem and extension left untouched.
	size_t slash = path.rfind('/');
	size_t dot = path.rfind('.');
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0
		|| dot == slash + 1)
		return false;
	stem = path.substr(0, dot);
	extension = path.substr(dot + 1);
	return true;
}

// ".a01" to ".a99", either case.
bool is_later_volume(const std::string& extension)
{
	return extension.size() == 3 && tolower((unsigned char)extension[0]) == 'a'
		&& isdigit((unsigned char)extension[1]) && isdigit((unsigned char)extension[2])
		&& extension != "a00" && extension != "A00";
}

// After .a99 come .100 to .999.
bool is_hundredth_on(const std::string& extension)
{
	return extension.size() == 3 && extension[0] >= '1' && extension[0] <= '9'
		&& isdigit((unsigned char)extension[1]) && isdigit((unsigned char)extension[2]);
}

std::string volume_extension(size_t number)
{
	char extension[8];
	// Number 7 gives ".a07", 99 gives ".a99" and 100 gives ".100".
	snprintf(extension, sizeof(extension), number < 100 ? ".a%02d" : ".%03d", (int)number);
	return extension;
}

// The first volume's name in the case the later volume's name uses.
std::string first_of(const std::string& stem, const std::string& extension)
{
	return stem + (isupper((unsigned char)extension[0]) ? ".ARJ" : ".arj");
}

}	// namespace

ArjVolumeNames::ArjVolumeNames(const std::string& path)
	:
	fFirst(path)
{
	std::string stem, extension;
	if (!split_extension(path, stem, extension))
		return;
	if (is_later_volume(extension)) {
		fInSet = true;
		for (const char* first : {".arj", ".ARJ", ".Arj"}) {
			if (exists(stem + first)) {
				fFirst = stem + first;
				return;
			}
		}
		// fFirst stays the path as given here, so callers must ask MissingFirst to learn of the
		// gap: "SET.A02" alone yields "SET.ARJ".
		fMissingFirst = first_of(stem, extension);
		return;
	}
	// ".100" may be anything but the rest of a set whose first volume is there.
	if (is_hundredth_on(extension)) {
		for (const char* first : {".arj", ".ARJ", ".Arj"}) {
			if (exists(stem + first) && exists(stem + ".a99")) {
				fFirst = stem + first;
				fInSet = true;
				return;
			}
		}
		return;
	}
	// A first volume looks like any plain archive, so only a second volume beside it makes it a
	// set.
	if (strcasecmp(extension.c_str(), "arj") == 0)
		fInSet = exists(stem + ".a01") || exists(stem + ".A01");
}

std::vector<std::string> ArjMadeVolumes(const std::string& folder, const std::string& leaf)
{
	std::vector<std::string> volumes;
	if (!exists(folder + "/" + leaf))
		return volumes;
	volumes.push_back(leaf);
	std::string stem, extension;
	if (!split_extension(leaf, stem, extension))
		return volumes;
	// The first gap ends the set: with work.a01 and work.a03 but no work.a02, the list stops at
	// work.a01.
	for (size_t number = 1; number <= kLastVolume; number++) {
		std::string next = stem + volume_extension(number);
		if (!exists(folder + "/" + next))
			break;
		volumes.push_back(next);
	}
	return volumes;
}

std::string ArjVolumeTarget(const std::string& path, size_t number)
{
	if (number == 0)
		return path;
	std::string stem, extension;
	// Without an extension there is nothing to replace, so "notes" with number 1 becomes
	// "notes.a01".
	if (!split_extension(path, stem, extension))
		stem = path;
	return stem + volume_extension(number);
}
