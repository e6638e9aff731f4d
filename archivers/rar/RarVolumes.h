// Volume sets by their names, as rar names them: NAME.part1.rar, NAME.part2.rar ... (the number
// as wide as the last one needs), and the older NAME.rar, NAME.r00, NAME.r01 ... (after .r99
// come .s00 ...). A self-extracting first volume ends in ".exe" where the others end in ".rar".
// unrar reads a set from its first volume on; whichever volume the user names, the set is read
// from there.
#ifndef _RAR_VOLUMES_H
#define _RAR_VOLUMES_H

#include <string>
#include <vector>

class RarVolumeNames {
public:
	explicit RarVolumeNames(const std::string& path);

	// The first volume of the set: the path itself where it is the first, where its name says
	// nothing of a set, or where the first volume its name points to is not there.
	const std::string& First() const { return fFirst; }
	// That first volume, when it is not there; empty otherwise.
	const std::string& MissingFirst() const { return fMissingFirst; }
	// The name is a volume's ("NAME.partN.rar", "NAME.r00").
	bool VolumeName() const { return fVolumeName; }
	// Another volume of the set stands beside it.
	bool InSet() const { return fInSet; }

private:
	std::string fFirst;
	std::string fMissingFirst;
	bool fVolumeName = false;
	bool fInSet = false;
};

// What rar made of an archive asked for in volumes, in its work folder: "LEAF" alone when
// everything fitted into one, else "STEM.partN.rar" for LEAF "STEM.rar". The volumes' leaves in
// order; none when the folder holds neither.
std::vector<std::string> RarMadeVolumes(const std::string& folder, const std::string& leaf);

// The names the volumes of a new set take for an archive asked for at path: "STEM.partN.rar",
// with STEM the path without its ".rar" or ".partN.rar", N as rar numbered them.
std::string RarVolumeTarget(const std::string& path, const std::string& madeLeaf);

#endif
