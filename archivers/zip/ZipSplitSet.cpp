// Split archives (ZipVolumes.h): listed from their last volume, read through a copy joined
// with "zip -s 0" in the host's private folder, never changed; and made anew with "zip -s".
// zip 3.0 joins a set short where its volumes are a multiple of 32 KiB long (64k, 1m: most
// sets), leaving the members that cross such a volume's end cut; 7za reads those sets whole
// from their last volume, and does where the joined copy came out short.
#include "ZipArchiver.h"
#include "ZipNames.h"
#include "ZipVolumes.h"

#include "ArchiverAddon.h"
#include "FileSystem.h"
#include "ReplacementFile.h"
#include "ToolRun.h"
#include "VolumeFiles.h"
#include "WorkCopy.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace {

// A name no member has, so that "unzip -Z -v" prints the archive's header and no member.
const char* const kNoMember = "\x01";

bool is_there(const std::string& path)
{
	return access(path.c_str(), F_OK) == 0;
}

BString missing_volume(const std::string& volume)
{
	return BString("zip: the volume ") << volume.c_str() << " of the split archive is missing\n";
}

// The volumes of a set as they stand now, last volume last.
std::vector<FileStamp> stamps_of(const ZipSplitNames& names, int disks)
{
	// With disks = 3 this gives NAME.z01, NAME.z02 and NAME.zip. ReadArchive compares such lists
	// to tell whether a joined copy still matches its volumes.
	std::vector<FileStamp> stamps;
	for (int number = 1; number < disks; number++)
		stamps.push_back(FileStamp::Of(names.Volume(number).c_str(), true));
	stamps.push_back(FileStamp::Of(names.Last().c_str(), true));
	return stamps;
}

}	// namespace

// While fSplitSet is set the answer stays yes, even if NAME.z01 has gone since the listing; the
// names on disk alone would then pass NAME.zip off as a whole archive.
bool ZipArchiver::IsSplitSet() const
{
	return fSplitSet
		|| (fArchivePath.Path() != nullptr && ZipSplitNames(fArchivePath.Path()).InSet());
}

bool ZipArchiver::CanDeleteFiles() const
{
	return !IsSplitSet();
}

bool ZipArchiver::CanAddFiles() const
{
	return !IsSplitSet();
}

// RESULT_DONE means that the archive is no split set and the caller may go on.
status_t ZipArchiver::RefuseSplitSet()
{
	if (!IsSplitSet())
		return RESULT_DONE;
	ClearErrorText();
	ReadErrorText(*this, BString("zip: ") << fArchivePath.Path()
		<< " belongs to a split archive (NAME.z01 ... NAME.zip), which zip does not change\n");
	return RESULT_NOT_SUPPORTED;
}

BString ZipArchiver::ArchiveOperand() const
{
	// fToolArchive, where set, stands in for the archive the user opened.
	return UnzipArchiveOperand(fToolArchive.empty() ? fArchivePath.Path()
		: fToolArchive.c_str());
}

// The last volume is looked for first, since the number of volumes is read from it. With a count
// of 3, NAME.z01 and NAME.z02 must be there too; with 0, no volume line was found and there is
// nothing more to look for.
status_t ZipArchiver::CheckVolumes(const std::string& lastVolume)
{
	if (!is_there(lastVolume)) {
		ReadErrorText(*this, missing_volume(lastVolume));
		return RESULT_ARCHIVE_MISSING;
	}
	int disks = 0;
	status_t result = CountDisks(lastVolume, disks);
	if (result != RESULT_DONE)
		return result;
	ZipSplitNames names(lastVolume);
	for (int number = 1; number < disks; number++)
		if (!is_there(names.Volume(number))) {
			ReadErrorText(*this, missing_volume(names.Volume(number)));
			return RESULT_ARCHIVE_MISSING;
		}
	return RESULT_DONE;
}

// One earlier volume is enough for a yes. Where the archive counts volumes and none of them is
// beside it, the error text says so and the archive is taken as whole.
bool ZipArchiver::VolumesBeside(const std::string& archive)
{
	int disks = 0;
	if (CountDisks(archive, disks) != RESULT_DONE)
		return false;
	ZipSplitNames names(archive);
	for (int number = 1; number < disks; number++)
		if (is_there(names.Volume(number)))
			return true;
	ReadErrorText(*this, BString("zip: ") << LeafOf(archive).c_str() << " says it is disk "
		<< (int32)disks << " of a split archive, and no other volume ("
		<< LeafOf(names.Volume(1)).c_str() << " ...) is beside it: it is read as a whole "
		"archive\n");
	return false;
}

status_t ZipArchiver::CountDisks(const std::string& lastVolume, int& disks)
{
	// Stays 0 where the tool prints no volume line, as for an ordinary archive; callers' loops
	// from 1 then check nothing.
	disks = 0;
	fPipeMgr.FlushArgs();
	fPipeMgr << fUnzipPath << "-Z" << "-v" << UnzipArchiveOperand(lastVolume.c_str())
		<< kNoMember;
	ToolRun run;
	run.parser = [&](FILE* output) {
		LineReader reader(output, LineReader::kReadSize);
		while (reader.Next())
			if (int count = DiskCountOf(reader.Line()))
				disks = count;
		return RESULT_DONE;
	};
	run.errorPipe = false;
	// kNoMember matches nothing, which unzip reports in its exit status; that is expected here.
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	return RunTool(*this, run).result;
}

// Gives the path to list: for NAME.z02 that is NAME.zip, for an ordinary archive the path as it
// stands. Setting fSplitSet before the check keeps the set known as one even when a volume is
// missing.
status_t ZipArchiver::ListedArchive(std::string& path)
{
	path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	ZipSplitNames names(path);
	if (!names.InSet())
		return RESULT_DONE;
	fSplitSet = true;
	path = names.Last();
	return CheckVolumes(path);
}

// Forgets the short-join verdict along with the copy, so that the next ReadArchive joins afresh.
void ZipArchiver::DropJoinedCopy()
{
	if (!fJoinFolder.empty())
		RemoveTree(fJoinFolder);
	fJoinFolder.clear();
	fJoined.clear();
	fJoinedFrom.clear();
	fJoinedShort = false;
}

status_t ZipArchiver::ReadArchive(std::string& path, volatile bool* cancel)
{
	// Set anew on each call, so that a 7za choice made for an earlier short join does not outlast
	// it; ReadShortJoin sets it again where needed.
	fReadThrough7za = fEncrypted && f7zaPath[0] != '\0';
	path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	if (!IsSplitSet())
		return RESULT_DONE;
	ZipSplitNames names(path);
	std::string last = names.Last();
	ClearErrorText();
	status_t checked = CheckVolumes(last);
	if (checked != RESULT_DONE)
		return checked;
	// Counts the volumes found on disk: with NAME.z01 and NAME.z02 there and no NAME.z03, disks
	// ends at 3, the last volume included.
	int disks = 1;
	while (is_there(names.Volume(disks)))
		disks++;
	std::vector<FileStamp> stamps = stamps_of(names, disks);
	// The copy serves again only while each volume's stamp is unchanged and the copy is still in
	// its folder.
	if (!fJoined.empty() && stamps == fJoinedFrom && is_there(fJoined)) {
		path = fJoined;
		return RESULT_DONE;
	}
	// These same volumes came out short before, and joining them again would give the same result.
	if (fJoinedShort && stamps == fJoinedFrom)
		return ReadShortJoin(path, last);
	// The volumes have changed or the copy is gone, so what is remembered no longer holds.
	DropJoinedCopy();

	std::string folder = MakePrivateFolder(TempDirectoryPath(), "zip-join-");
	if (folder.empty()) {
		ReadErrorText(*this, BString("zip: no private folder to join the split archive in: ")
			<< strerror(errno) << "\n");
		return RESULT_ERRORS_FOUND;
	}
	std::string joined = folder + "/" + LeafOf(last);
	fPipeMgr.FlushArgs();
	fPipeMgr << fZipPath << "-s" << "0" << last.c_str() << "--out" << joined.c_str();
	// Where a volume is missing after all, zip asks on standard input where it is, again and
	// again: the answer is "q" (quit), and the question ends the run.
	fPipeMgr.SetStandardInput("q\n");
	bool asked = false;
	BString complaints;
	ToolRun run;
	run.parser = [&](FILE* output) {
		LineReader reader(output, LineReader::kReadSize, cancel);
		while (reader.Next()) {
			const char* line = reader.Line();
			if (strstr(line, "Could not find") != nullptr || strstr(line, "Hit c ") != nullptr
				|| strstr(line, "or ENTER") != nullptr) {
				// Tells zip's question apart from the user's cancel, as both end the run with
				// RESULT_CANCELLED.
				asked = true;
				return RESULT_CANCELLED;
			}
			if (strstr(line, "zip error:") != nullptr || strstr(line, "zip warning:") != nullptr)
				complaints << line << "\n";
		}
		return reader.Cancelled() ? RESULT_CANCELLED : RESULT_DONE;
	};
	run.errors = ERRORS_AS_TEXT;
	run.callerJudgesEnd = true;
	run.flushAfter = true;
	ToolOutcome ran = RunTool(*this, run);
	// What zip printed on its output comes first, then its standard error, as one text.
	complaints << ran.errors;
	int exitStatus = ran.exitStatus;
	status_t result = ran.result;
	if (asked) {
		RemoveTree(folder);
		ReadErrorText(*this, "zip: a volume of the split archive is missing: zip asked where "
			"it is\n");
		return RESULT_ARCHIVE_MISSING;
	}
	// An exit status of 0 does not count as success unless the joined file is there.
	if (result == RESULT_DONE && (exitStatus != 0 || !is_there(joined))) {
		if (complaints.Length() > 0)
			ReadErrorText(*this, complaints);
		ReadErrorText(*this, BString("zip: the split archive could not be joined (exit status ")
			<< exitStatus << ")\n");
		result = RESULT_ERRORS_FOUND;
	}
	// The folder is not yet held in fJoinFolder, so DropJoinedCopy would not find it: each failing
	// path from here up removes it itself.
	if (result != RESULT_DONE) {
		RemoveTree(folder);
		return result;
	}
	// The stamps were taken before the join, so a volume changed while zip ran differs at the next
	// call and brings a new join. They are kept before the size check because a short join is
	// remembered by them too.
	fJoinedFrom = stamps;
	// The joined copy holds every volume's bytes, less the split marker at the start of the
	// first.
	off_t whole = 0;
	for (const FileStamp& stamp : stamps)
		whole += stamp.Size();
	off_t joinedSize = FileStamp::Of(joined.c_str()).Size();
	// For volumes of 65536, 65536 and 1000 bytes, a copy of 132072 or 132068 bytes is whole;
	// another size is taken as a short join.
	if (joinedSize != whole && joinedSize != whole - 4) {
		RemoveTree(folder);
		fJoinedShort = true;
		return ReadShortJoin(path, last);
	}
	// From here the object owns the folder, and DropJoinedCopy removes it.
	fJoinFolder = folder;
	fJoined = joined;
	path = joined;
	return RESULT_DONE;
}

// Leaves the set unjoined and gives the last volume's path, from which 7za finds the others.
status_t ZipArchiver::ReadShortJoin(std::string& path, const std::string& lastVolume)
{
	if (f7zaPath[0] == '\0') {
		ReadErrorText(*this, "zip: zip -s 0 joined the split archive short (zip 3.0 misreads "
			"volumes whose size is a multiple of 32 KiB), and 7za, which reads such sets, is not "
			"installed (Debian package p7zip-full)\n");
		return RESULT_ERRORS_FOUND;
	}
	fReadThrough7za = true;
	path = lastVolume;
	return RESULT_DONE;
}

// Run before zip starts, so that a refused size or name leaves nothing written. A size of 0 means
// that no volumes are asked for.
status_t ZipArchiver::CheckNewVolumes(int64 volumeSize, bool creating)
{
	if (volumeSize == 0)
		return RESULT_DONE;
	if (volumeSize < 0) {
		ReadErrorText(*this, "zip: the volume size is to be a number of bytes above 0\n");
		return RESULT_UNKNOWN_ERROR;
	}
	std::string path = fArchivePath.Path() != nullptr ? fArchivePath.Path() : "";
	if (!creating || is_there(path)) {
		ReadErrorText(*this, "zip: volumes are made only with a new archive: zip cannot split "
			"while it adds to one\n");
		return RESULT_NOT_SUPPORTED;
	}
	if (volumeSize < kSmallestZipVolume) {
		ReadErrorText(*this, "zip: volumes are at least 64 KiB (65536 bytes)\n");
		return RESULT_ERRORS_FOUND;
	}
	ZipSplitNames names(path);
	// For a name ending in .zip, InSet means that a NAME.z01 is already there, whose set the new
	// volumes would mix with. The length is tested first because compare throws where the start
	// lies beyond the text.
	if (path.size() < 4 || path.compare(path.size() - 4, 4, ".zip") != 0 || names.InSet()) {
		ReadErrorText(*this, names.InSet() ? BString("zip: ") << names.Volume(1).c_str()
				<< " is there already: a split archive is made anew\n"
			: BString("zip: the name of a split archive ends in .zip\n"));
		return RESULT_ERRORS_FOUND;
	}
	return RESULT_DONE;
}

status_t ZipArchiver::PlaceNewVolumes(WorkCopy& work, volatile bool* cancel)
{
	std::string leaf = LeafOf(work.Path());
	std::vector<std::string> made = ZipMadeVolumes(work.Folder(), leaf);
	if (made.empty()) {
		ReadErrorText(*this, "zip: no volume was written\n");
		return RESULT_ERRORS_FOUND;
	}
	// The last point at which a cancel leaves the destination untouched: the moves follow.
	if (!MayCommit(cancel))
		return RESULT_CANCELLED;
	// The volume that holds the directory last: a set without it is no archive.
	ZipSplitNames names(fArchivePath.Path());
	std::vector<std::pair<std::string, std::string>> moves;
	// Stops one short, since the last entry of made is the archive itself, moved after the loop.
	// made[0] goes to NAME.z01, made[1] to NAME.z02, under the stem of the final path rather than
	// that of the work copy.
	for (size_t i = 0; i + 1 < made.size(); i++)
		moves.emplace_back(work.Folder() + "/" + made[i], names.Volume((int)i + 1));
	moves.emplace_back(work.Path(), fArchivePath.Path());
	std::string problem;
	if (PlaceNewFiles(moves, problem))
		return RESULT_DONE;
	ReadErrorText(*this, BString("zip: ") << problem.c_str() << "\n");
	return RESULT_ERRORS_FOUND;
}
