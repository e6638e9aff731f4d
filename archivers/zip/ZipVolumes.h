// Split archives as zip -s writes them: NAME.z01, NAME.z02 ... and last NAME.zip, the volume
// that holds the central directory (the hundredth volume is NAME.z100). unzip lists a set from
// NAME.zip but extracts and tests none; "zip -s 0" joins it into one archive.
#ifndef _ZIP_VOLUMES_H
#define _ZIP_VOLUMES_H

#include <string>
#include <vector>

// zip's smallest volume.
const long long kSmallestZipVolume = 64 * 1024;

class ZipSplitNames {
public:
	explicit ZipSplitNames(const std::string& path);

	// The path is NAME.zNN.
	bool IsVolumeName() const { return fVolumeName; }
	// A volume's name, or NAME.zip with NAME.z01 beside it.
	bool InSet() const { return fInSet; }
	// NAME.zip (NAME.ZIP beside NAME.Z01): the volume unzip lists and zip joins from; the
	// path itself where its name says nothing of a set.
	const std::string& Last() const { return fLast; }
	// NAME.z01 for number 1.
	std::string Volume(int number) const;

private:
	std::string fStem;
	std::string fLast;
	char fLetter = 'z';
	bool fVolumeName = false;
	bool fInSet = false;
};

// zip's split size for a volume size in bytes: whole KiB, so that no volume is larger than
// asked, and one KiB less where that is a multiple of 32 KiB above zip's smallest, since
// zip -s 0 joins such sets short.
std::string ZipSplitSize(long long volumeSize);

// The number of volumes "unzip -Z -v" tells in its line "This zipfile constitutes disk N of a
// multi-part archive"; 0 for another line.
int DiskCountOf(const char* line);

// The volumes zip made of an archive asked for as leaf (ending in ".zip") in the folder, in
// order: LEAF-STEM.z01 ... and LEAF last; none when the folder holds no LEAF.
std::vector<std::string> ZipMadeVolumes(const std::string& folder, const std::string& leaf);

#endif
