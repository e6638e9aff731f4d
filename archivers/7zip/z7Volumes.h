// 7z volume sets. 7za -v writes NAME.001, NAME.002 ... (NAME is mostly x.7z) and reads a set
// only from its first volume: named with another one it says "Cannot open the file as
// archive", and it never names a volume that is missing. So the add-on finds the first volume
// and the set's gaps itself, and changes no set (7za: "E_NOTIMPL", or a damaged set).
#ifndef _Z7_VOLUMES_H
#define _Z7_VOLUMES_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class Archiver;
class BMessage;

// The volumes around one path, as the folder shows them.
struct VolumeSet {
	bool isVolume = false;			// the path ends in ".NNN", three digits or more
	std::string base;				// NAME, without the number
	std::string first;				// NAME.001
	std::vector<std::string> present;	// NAME.001, NAME.002 ... as far as none is missing
	std::string missing;			// the first volume missing before a later one; empty if none

	// The volume after the last present one: the one missing when the set ends short.
	std::string Next() const;
};

// The set of a path; a path that names no volume gives isVolume false and nothing else.
VolumeSet FindVolumes(const std::string& path);

// The NAME of the set made for an archive path: the path, or NAME when it names a volume
// already ("x.7z.001").
std::string SetBase(const std::string& path);

// NAME.NNN for volume number (1 for the first).
std::string VolumeName(const std::string& base, int number);

// Whether 7za's complaints about a set whose volumes all seem there mean that its last volume
// is missing: it found the archive cut short ("Unexpected end of archive") where the last
// volume is as long as the first, so more should follow.
bool EndsShort(const VolumeSet& set, const char* complaints);

// The "volume size" a files message asks for: 0 when the field is absent; RESULT_UNKNOWN_ERROR
// when it is not an int64 above 0 (why goes to the archiver's error text).
status_t VolumeSize(Archiver& archiver, const BMessage* files, int64& size);

// Moves the volumes 7za wrote as made (MADE.001 ...) to base.001 ... beside each other, never
// over a file that is there; false when one cannot be moved, with those moved already taken
// back and why in problem.
bool PlaceVolumes(const std::string& made, const std::string& base, std::string& problem);

#endif
