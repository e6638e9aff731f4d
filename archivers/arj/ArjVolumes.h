// Multiple-volume sets as arj names them: NAME.arj, then NAME.a01, NAME.a02 ... NAME.a99 (either
// case), NAME.100 ... NAME.999.
// arj reads a set from its first volume on, whichever volume the user named.
#ifndef _ARJ_VOLUMES_H
#define _ARJ_VOLUMES_H

#include <string>
#include <vector>

// The number of the last volume arj names.
const size_t kLastVolume = 999;

class ArjVolumeNames {
public:
	explicit ArjVolumeNames(const std::string& path);

	// The volume arj is to be run on: the set's first volume, or the path itself where its
	// name says nothing of a set.
	const std::string& First() const { return fFirst; }
	// The first volume a later volume's name points to, when it is not there; empty otherwise.
	const std::string& MissingFirst() const { return fMissingFirst; }
	// The path is one volume of a set: a later volume's name, or NAME.arj with NAME.a01 beside.
	bool InSet() const { return fInSet; }

private:
	std::string fFirst;
	std::string fMissingFirst;
	bool fInSet = false;
};

// What arj made of an archive asked for in volumes of the work copy's leaf ("work.arj"), in
// the folder: the leaves in order, "work.arj", "work.a01", ... "work.100" ...; none when the folder holds
// no "work.arj".
std::vector<std::string> ArjMadeVolumes(const std::string& folder, const std::string& leaf);

// The name volume number (0 for the first) of a set takes for an archive asked for at path:
// the path itself for the first, else the path with its extension replaced by ".aNN" (".NNN"
// from the hundredth on).
std::string ArjVolumeTarget(const std::string& path, size_t number);

#endif
