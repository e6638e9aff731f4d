/*
 * Works out which volumes of a 7z set lie in a folder, and moves newly written ones to their final
 * names. FindVolumes splits a path into stem and number, collects the volumes that follow each
 * other from 1, and searches the folder for a higher number that tells of a gap. SetBase and
 * EndsShort build on the VolumeSet it returns. PlaceVolumes walks MADE.001 onwards in the same way
 * and hands on the moves.
 */
#include "z7Volumes.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "ToolRun.h"
#include "VolumeFiles.h"

#include <Archiver.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kLeastDigits = 3;

// The volume number a leaf ends in (".NNN"), or 0; stem gets what comes before the dot.
long volume_number(const std::string& leaf, std::string& stem)
{
	size_t dot = leaf.rfind('.');
	// Nine digits at most keep the number within a 32-bit long and the int VolumeName takes. A
	// leaf such as ".001" has no stem and gives 0.
	if (dot == std::string::npos || dot == 0 || leaf.size() - dot - 1 < kLeastDigits
		|| leaf.size() - dot - 1 > 9)
		return 0;
	for (size_t i = dot + 1; i < leaf.size(); i++)
		if (leaf[i] < '0' || leaf[i] > '9')
			return 0;
	stem = leaf.substr(0, dot);
	return strtol(leaf.c_str() + dot + 1, nullptr, 10);
}

bool is_file(const std::string& path, off_t* size = nullptr)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	if (size != nullptr)
		*size = info.st_size;
	return true;
}

bool ends_with(const std::string& text, const char* end)
{
	size_t length = strlen(end);
	return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

}	// namespace

std::string VolumeName(const std::string& base, int number)
{
	char suffix[16];
	snprintf(suffix, sizeof(suffix), ".%03d", number);
	return base + suffix;
}

std::string VolumeSet::Next() const
{
	return VolumeName(base, (int)present.size() + 1);
}

std::string SetBase(const std::string& path)
{
	VolumeSet named = FindVolumes(path);
	return named.isVolume ? named.base : path;
}

VolumeSet FindVolumes(const std::string& path)
{
	VolumeSet set;
	std::string folder = FolderOf(path);
	std::string stem;
	long number = volume_number(LeafOf(path), stem);
	if (number <= 0)
		return set;
	// The base keeps the form of the given path: a bare name gets no "./" in front, and the root
	// gets one slash, not two.
	std::string base = folder == "." && path.find('/') == std::string::npos ? stem
		: (folder == "/" ? "/" : folder + "/") + stem;
	// A file that only ends in digits ("logs.2024") is no volume unless a set is there, or
	// its name is 7za's for a 7z set.
	if (number != 1 && !is_file(VolumeName(base, 1)) && !ends_with(stem, ".7z"))
		return set;
	set.isVolume = true;
	set.base = base;
	set.first = VolumeName(base, 1);
	for (int i = 1; is_file(VolumeName(base, i)); i++)
		set.present.push_back(VolumeName(base, i));
	// A later volume than those in a row tells of a gap.
	long last = number;
	for (const std::string& leaf : FolderEntries(folder)) {
		std::string other;
		long found = volume_number(leaf, other);
		if (found > last && other == stem)
			last = found;
	}
	// With .001, .002 and .004 there, present holds 2 and last is 4, so .003 is missing. As last
	// starts at the path's own number, a named volume that is absent counts too.
	if ((long)set.present.size() < last)
		set.missing = set.Next();
	return set;
}

bool EndsShort(const VolumeSet& set, const char* complaints)
{
	if (!set.isVolume || set.present.empty() || complaints == nullptr
		|| strstr(complaints, "Unexpected end of archive") == nullptr)
		return false;
	// With a single volume present, front and back are the same file, so the complaint alone
	// decides.
	off_t first = 0, last = 0;
	return is_file(set.present.front(), &first) && is_file(set.present.back(), &last)
		&& first == last;
}

status_t VolumeSize(Archiver& archiver, const BMessage* files, int64& size)
{
	size = RequestedVolumeSize(files);
	if (size >= 0)
		return RESULT_DONE;
	size = 0;
	ReadErrorText(archiver, "7za: the volume size is to be a number of bytes above 0\n");
	return RESULT_UNKNOWN_ERROR;
}

bool PlaceVolumes(const std::string& made, const std::string& base, std::string& problem)
{
	std::vector<std::pair<std::string, std::string>> moves;
	for (int i = 1; is_file(VolumeName(made, i)); i++)
		moves.emplace_back(VolumeName(made, i), VolumeName(base, i));
	if (moves.empty()) {
		problem = "the tool wrote no volume";
		return false;
	}
	return PlaceNewFiles(moves, problem);
}
