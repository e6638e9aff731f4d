/*
 * Works out the names of a split set from one path and reads or prepares the figures zip and unzip
 * use for it. ZipSplitNames splits the path once, when made, and looks on disk only for a .zip
 * name, so its answer is as old as the object. ZipMadeVolumes walks those names until the first
 * gap.
 */
#include "ZipVolumes.h"

#include "FileSystem.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace {

bool is_file(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string volume_of(const std::string& stem, char letter, int number)
{
	char suffix[16];
	snprintf(suffix, sizeof(suffix), ".%c%02d", letter, number);
	return stem + suffix;
}

}	// namespace

ZipSplitNames::ZipSplitNames(const std::string& path)
	: fLast(path)
{
	size_t dot = path.rfind('.');
	// A dot with a slash after it belongs to a folder: "a.d/name" has no extension.
	if (dot == std::string::npos || dot == 0 || path.find('/', dot) != std::string::npos) {
		fStem = path;	// NAME.z01 beside NAME
		return;
	}
	std::string extension = path.substr(dot + 1);
	fStem = path.substr(0, dot);
	if (extension.size() >= 3 && (extension[0] == 'z' || extension[0] == 'Z')
		&& strspn(extension.c_str() + 1, "0123456789") == extension.size() - 1) {
		fLetter = extension[0];
		fVolumeName = fInSet = true;
		fLast = fStem + (fLetter == 'Z' ? ".ZIP" : ".zip");
		return;
	}
	if (extension == "zip" || extension == "ZIP") {
		// The letter must be set before Volume(1) is asked for, as NAME.ZIP goes with NAME.Z01.
		fLetter = extension[0] == 'Z' ? 'Z' : 'z';
		fInSet = is_file(Volume(1));
	}
}

std::string ZipSplitNames::Volume(int number) const
{
	return volume_of(fStem, fLetter, number);
}

std::string ZipSplitSize(long long volumeSize)
{
	long long kibibytes = volumeSize / 1024;
	// 1048576 bytes are 1024 KiB, a multiple of 32, and give "1023k"; 65536 bytes stay "64k", as
	// zip takes nothing smaller.
	if (kibibytes > kSmallestZipVolume / 1024 && kibibytes % 32 == 0)
		kibibytes--;
	return std::to_string(kibibytes) + "k";
}

int DiskCountOf(const char* line)
{
	int disk = 0;
	const char* at = strstr(line, "This zipfile constitutes disk ");
	if (at == nullptr || strstr(at, " of a multi-part archive") == nullptr)
		return 0;
	if (sscanf(at, "This zipfile constitutes disk %d", &disk) != 1 || disk < 1)
		return 0;
	return disk;
}

std::vector<std::string> ZipMadeVolumes(const std::string& folder, const std::string& leaf)
{
	std::vector<std::string> made;
	if (!is_file(folder + "/" + leaf))
		return made;
	ZipSplitNames names(folder + "/" + leaf);
	for (int number = 1; is_file(names.Volume(number)); number++)
		made.push_back(LeafOf(names.Volume(number)));
	made.push_back(leaf);
	return made;
}
