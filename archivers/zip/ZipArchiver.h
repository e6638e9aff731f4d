// Zip archives through Info-ZIP's unzip (listing, extraction, test, reading the comment), zip
// (adding, deleting, creating) and the optional zipnote (writing the comment). unzip takes a
// password only in its argument list or from a terminal, so encrypted members (ZipCrypto, AES)
// are extracted and tested through 7za, where it is installed, with the password on its
// standard input (ZipEncrypted.cpp). unzip lists a split archive (NAME.z01 ... NAME.zip) but
// reads no member of it: the set is joined into the host's private folder (ZipSplitSet.cpp).
#ifndef _ZIP_ARCHIVER_H
#define _ZIP_ARCHIVER_H

#include <Archiver.h>

#include <stdio.h>

#include "FileStamp.h"

#include <string>
#include <vector>

struct WorkCopyNames;
// How the copy that zip and zipnote change in place of the archive is named.
WorkCopyNames ZipWorkCopyNames();

class ZipArchiver : public Archiver {
public:
	ZipArchiver();
	virtual ~ZipArchiver();

	virtual void BuildDefaultMenu();
	virtual bool SupportsComment() const;
	virtual bool SupportsFolderEntity() const;
	// Encrypted members are read through 7za: true where it is installed.
	virtual bool SupportsPassword() const;
	// False for a split archive, which zip does not change.
	virtual bool CanDeleteFiles() const;
	virtual bool CanAddFiles() const;
	virtual status_t GetComment(char*& comment);
	virtual status_t SetComment(char* comment, const char* tempFolder);
	virtual status_t Open(entry_ref* archive, BMessage* request);
	virtual status_t Test(char*& report, BMessenger* progress, volatile bool* cancel);
	virtual status_t Create(BPath* archive, const char* folder, BMessage* files, BMessage* added,
		BMessenger* progress, volatile bool* cancel);
	virtual status_t Add(bool creating, const char* folder, BMessage* files, BMessage* added,
		BMessenger* progress, volatile bool* cancel);
	virtual status_t Delete(char*& report, BMessage* request, BMessenger* progress,
		volatile bool* cancel);
	virtual status_t Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel);

	// Parsers of the tools' output streams.
	status_t ReadOpen(FILE* listing);
	status_t ReadExtract(FILE* output, BMessenger* progress, volatile bool* cancel);
	status_t ReadTest(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);
	status_t ReadAdd(FILE* output, BMessage* added, BMessenger* progress, volatile bool* cancel);
	status_t ReadDelete(FILE* output, char*& report, BMessenger* progress, volatile bool* cancel);

	// The unzip operand of the archive the current operation reads.
	BString ArchiveOperand() const;

	// Puts the members' names into unzip's complaints about damaged members.
	void NameDamagedMembers(BString& errors, const std::vector<BString>& patterns);

	// Full paths of the tools as IsBinaryFound filled them in; fZipnotePath is empty when
	// zipnote is not available.
	char fUnzipPath[1024];
	char fZipPath[1024];
	char fZipnotePath[1024];
	// 7za, which reads encrypted members; empty when it is not installed.
	char f7zaPath[1024];
	// Whether fUnzipPath takes "-J" (UnzipTakesJunkAttributes): -1 until it is asked.
	int fUnzipTakesJunk = -1;

private:
	// The archive the tools read: the archive itself, the last volume (NAME.zip) of a split
	// archive for a listing, or for reading members a joined copy of the set. RESULT_DONE, or
	// RESULT_ARCHIVE_MISSING naming a missing volume, or the failure of the join.
	status_t ListedArchive(std::string& path);
	status_t ReadArchive(std::string& path, volatile bool* cancel);
	// Whether the archive is (a volume of) a split archive.
	bool IsSplitSet() const;
	// RESULT_NOT_SUPPORTED, with why in the error text, for a split archive.
	status_t RefuseSplitSet();
	// Checks that every volume of a split archive whose last volume is lastVolume is there.
	status_t CheckVolumes(const std::string& lastVolume);
	// The number of disks that the end record of lastVolume tells, 0 where it tells none.
	status_t CountDisks(const std::string& lastVolume, int& disks);
	// Whether a volume of the set that archive's end record says it ends stands beside it.
	// An archive that names a disk number with none of its other volumes there is read as
	// the whole archive, as unzip reads it, and the error text says so.
	bool VolumesBeside(const std::string& archive);
	void DropJoinedCopy();
	// A set that zip joined short is read through 7za from its last volume, where 7za is
	// installed.
	status_t ReadShortJoin(std::string& path, const std::string& lastVolume);
	// The listing's view of encryption: sets fEncrypted and fPasswordRequired from the members
	// the patterns name (unzip's patterns; none: the first members).
	void FindEncryptedMembers(const std::string& archive, const std::vector<BString>& patterns);
	// Extraction and test through 7za (encrypted members, a set zip joins short).
	status_t ExtractThrough7za(const std::string& archive, const char* destination,
		BMessage* request, BMessenger* progress, volatile bool* cancel,
		const std::vector<std::string>& excluded);
	status_t TestThrough7za(const std::string& archive, char*& report, BMessenger* progress,
		volatile bool* cancel);
	// The password error of encrypted members without 7za, saying why.
	status_t EncryptionUnreadable();
	// A failed unzip run that met encrypted members: the password error that says why.
	status_t JudgePasswordTrouble(status_t result, const char* errors);
	status_t ExtractWithUnzip(const BPath& destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel, const std::vector<std::string>& excluded);
	status_t TestWithUnzip(char*& report, BMessenger* progress, volatile bool* cancel);
	// A new split archive: zip -s into the work folder, the volumes then put beside it.
	status_t CheckNewVolumes(int64 volumeSize, bool creating);
	status_t PlaceNewVolumes(class WorkCopy& work, volatile bool* cancel);

	bool fEncrypted = false;
	// The current operation reads through 7za: encrypted members, or a set zip joins short.
	bool fReadThrough7za = false;
	bool fJoinedShort = false;
	bool fSplitSet = false;
	// What the current operation reads, when it is not fArchivePath.
	std::string fToolArchive;
	// The joined copy of a split archive, in a private folder of TempDirectoryPath, and the
	// volumes as they were when it was made.
	std::string fJoinFolder;
	std::string fJoined;
	std::vector<FileStamp> fJoinedFrom;
};

#endif
