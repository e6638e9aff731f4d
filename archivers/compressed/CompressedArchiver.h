// A tar compressed by one single-stream compressor, or one compressed file that is not a tar.
// GZipArchiver, XzArchiver and BZipArchiver are this class with their format's row of values.
//
// An archive whose name says tar is listed and extracted through a pipe from the decompressor
// (StreamedTar.h): nothing of its size goes to the host's temporary folder. A change (add,
// delete) decompresses it into a temporary tar there, the inherited tar operations change that,
// and it is recompressed into the archive. Any other name is decompressed into the temporary
// folder at Open: if that is a tar (by its sniffed type), it is worked on as a temporary tar;
// otherwise the archive is one compressed file that can be listed, extracted and tested.
// A change needs no Open before it: under its lock it finds what Open would have (the
// temporary tar's path, and from the decompressed data whether the archive holds a tar).
#ifndef _COMPRESSED_ARCHIVER_H
#define _COMPRESSED_ARCHIVER_H

#include "CompressedFormats.h"
#include "FileStamp.h"
#include "ShellCommand.h"
#include "StreamedTar.h"
#include "TarArchiver.h"
#include "ToolRun.h"

class ArchiveChange;

class CompressedArchiver : public TarArchiver {
public:
	explicit CompressedArchiver(const CompressedFormat& format);
	virtual ~CompressedArchiver();

	virtual void BuildDefaultMenu();
	virtual BList HiddenColumns(BList* columns) const;
	virtual bool CanAddFiles() const;
	virtual bool NeedsTempDirectory() const;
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

	// The name the decompressed file takes: the compression suffix cut off, a short tar
	// suffix made ".tar".
	BString OutputFileName(const char* name) const;
	// TempDirectoryPath()/OutputFileName(leaf), also kept in fTempTarPath; empty (and
	// fTempTarPath too) when the path would not fit.
	BString InitTarFilePath(const char* leaf);
	// One step of progress: "delta" 1.0 and no "text".
	void SendProgressMessage(BMessenger* progress) const;
	// The single-file listing of the tool's "-lv".
	status_t ReadOpen(FILE* stream);

	char fCompressorPath[1024];
	char fTempTarPath[1024];
	// The archive that fTempTarPath and fIsTar were found for (by Open, Create or a change).
	BString fCompressedPath;
	bool fIsTar;

protected:
	// While a reading step streams: "-" and the pipeline from the decompressor.
	virtual const char* TarInput() const;
	virtual ToolOutcome RunReadingTar(const ToolRun& run);

private:
	// Into one of the path members, cut to the 1023 characters it holds.
	static void CopyPath(char* into, const char* path);
	// The tool's single-file listing ("-lv"), started beside the decompression: nothing for a
	// format listed from the decompressed file.
	void StartSingleFileListing(StartedTool& listing);
	status_t ListSingleFile(StartedTool& listing);
	// The one member from the decompressed file: its size, nothing else.
	status_t ListDecompressedFile();
	// The listing and extraction of a tar through a pipe from the decompressor, where bash
	// and tar are found (StreamedTar.cpp); without them the temporary tar is made first.
	bool CanStream() const;
	status_t OpenStreamed(entry_ref* archive, BMessage* request);
	status_t ExtractStreamed(entry_ref* destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel);
	// Runs a tar step streamed, then judges the decompressor's end.
	template<typename Step> status_t Streamed(Step step);
	void AddSingleEntry(const char* name, const char* size, const char* packedSize,
		const char* method, const char* crc);
	// The archive as the compressor is to be given it.
	BString ArchiveOperand() const;
	// Decompresses the archive into the temporary tar; true when the compressor succeeded.
	bool DecompressToTemp();
	// The same in two steps, with other runs between.
	void StartDecompressionToTemp(StartedIntoFile& decompression);
	bool DecompressedToTemp(StartedIntoFile& decompression);
	// Whether a run of the compressor succeeded, judged with the format's profile: a warning's
	// text goes to the error text as it is, a failure's with what was being done.
	bool CompressorSucceeded(const IntoFileRun& run, const BString& doing);
	// Whether a run of the compressor ended well, judged with the format's profile: its
	// complaints go to the error text, or how it ended where it said nothing. piped: the
	// decompressor of a streamed tar step, which SIGPIPE also ends well (tar stopped reading,
	// and tar's end judges).
	bool CompressorEndedWell(const ToolOutcome& run, bool piped = false);
	// A temporary tar that would be the archive itself (an archive without a known suffix in
	// the temporary folder) takes another name; false when that would not fit.
	bool KeepTempTarOffArchive(const char* archive);
	// Whether the temporary tar is the one this object last left as the archive's
	// decompressed form, and the archive the one it was made from (another writer may have
	// changed it).
	bool TempTarIsCurrent() const;
	// Rebuilds the temporary tar from the archive unless it is current.
	status_t EnsureTempTar();
	// Whether fTempTarPath and fIsTar were found for the archive at fArchivePath; else
	// FindTempTarPath finds the path as Open does, and the data decides fIsTar once
	// decompressed (a host may change an archive it did not open).
	bool FormsAreOfArchive() const;
	bool FindTempTarPath();
	// The decompressed file at fTempTarPath holds a tar: its name says so, or its content.
	bool DecompressedIsTar() const;
	// A change's temporary tar, under the change's lock: made from the archive unless it is
	// current; RESULT_NOT_SUPPORTED for one compressed file, RESULT_ERRORS_FOUND where the
	// archive does not decompress or tar would not read it.
	status_t TempTarForChange();
	void TempTarWritten(bool current);
	// Runs one tar step on the temporary tar with fArchivePath pointing at it.
	template<typename Step> status_t OnTempTar(Step step);
	// Add's or Delete's change of the archive (see ArchiveChange): the request's checks, the
	// lock, the temporary tar made the archive's decompressed form (unless creating), the tar
	// step on it, and the recompression as the commit; the undo rebuilds the temporary tar
	// where tar ran.
	template<typename Step> status_t Change(ArchiveChange& change, status_t checked,
		bool creating, volatile bool* cancel, Step step);
	// Compresses the temporary tar at the menu's level into a new file and puts it in the
	// archive's place (see ReplacementFile): RESULT_DONE, RESULT_CANCELLED when refused, or
	// RESULT_ERRORS_FOUND with the archive as it was and the cause in the error text.
	status_t Recompress(volatile bool* cancel);
	// Where a new archive goes when the archive's folder takes no new file: the folder that
	// holds the host's temporary folder, which outlives the host.
	BString FallbackFolder() const;
	status_t ExtractSingleFile(entry_ref* destination, BMessenger* progress);
	long CompressionLevel() const;

	const CompressedFormat& fFormat;
	bool fTempTarCurrent = false;	// the temporary tar is the archive's decompressed form
	bool fSmallSwitchRefused = false;	// the tool refused fFormat.smallArchiveSwitch
	bool fSmallSwitchGiven = false;		// the decompression under way was given it
	FileStamp fTempTarStamp;		// the temporary tar as this object left it
	FileStamp fArchiveStamp;		// the archive the temporary tar was made from
	bool fStreaming = false;		// the reading step under way streams
	bool fStreamRan = false;		// ... and got as far as starting the pipeline
	PipelineEnds fStreamEnds;		// how the pipeline's stages ended
};

#endif
