// fmt_gzip, fmt_xz and fmt_bzip2 against the stand-in tool: the command lines and shell texts
// (decompress, recompress at level n, -t, -lv), the name of the temporary tar, both modes, the
// single-file listings, and the status of each operation.
#include "CompressedTestSupport.h"

#include "ArchiverAddon.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

typedef std::vector<std::string> Strings;

const char* const kGzipHeader =
	"method  crc     date  time           compressed        uncompressed  ratio "
	"uncompressed_name";

class CompressedContractTest : public ::testing::TestWithParam<FormatCase> {
protected:
	CompressedContractTest()
		: fStandIn({GetParam().tool, "tar"}), fAddon(GetParam().addon)
	{
	}

	void SetUp() override
	{
		ASSERT_NE(nullptr, fAddon.Get()) << fAddon.Error();
	}

	// Add with a folder leaves the process there; the folder goes with the test.
	void TearDown() override
	{
		EXPECT_EQ(0, chdir("/"));
	}

	std::string Tool() const { return GetParam().tool; }
	std::string ToolPath() const { return fStandIn.ToolPath(Tool()); }
	std::string TempFolder() const { return fAddon->TempDirectoryPath(); }

	// The argument lists of the compressor's runs, without the program.
	std::vector<Strings> ToolRuns(const std::string& tool) const
	{
		std::vector<Strings> runs;
		for (const StandInCall& call : fStandIn.Calls()) {
			if (call.tool == tool)
				runs.emplace_back(call.args.begin() + 1, call.args.end());
		}
		return runs;
	}
	std::vector<Strings> CompressorRuns() const { return ToolRuns(Tool()); }

	// The compressor's argument lists as this format's row makes them.
	Strings CompressArgs(const std::string& source, int level = 0) const
	{
		Strings args = {"-c", "-" + std::to_string(level ? level : GetParam().defaultLevel)};
		args.insert(args.end(), GetParam().compressExtra.begin(), GetParam().compressExtra.end());
		args.push_back(source);
		return args;
	}
	// A single file's extraction.
	Strings DecompressArgs() const
	{
		return {"-c", "-d", fArchive};
	}
	// The temporary file made anew (before a change, or on a fallback).
	Strings TempDecompressArgs() const { return TempDecompression(GetParam(), fArchive); }
	Strings TestArgs() const
	{
		Strings args = GetParam().testSwitches;
		args.push_back(fArchive);
		return args;
	}

	// Opens an archive of that name whose "decompressed" form is what the script prints.
	status_t OpenArchive(const std::string& name, const std::string& script,
		const std::string& content = "compressed bytes")
	{
		fArchive = fDir / name;
		WriteFile(fArchive, content);
		fStandIn.Script(Tool(), script);
		fArchiveRef = RefFor(fArchive);
		return fAddon->Open(&fArchiveRef, nullptr);
	}

	// A compressed tar, opened, with the stand-in's listing empty.
	void OpenTar(const std::string& content = "compressed bytes")
	{
		ASSERT_EQ(RESULT_DONE, OpenArchive("x" + GetParam().extension, "out tar bytes",
			content));
		fTempTar = TempFolder() + "/x.tar";
		ASSERT_TRUE(fAddon->CanAddFiles());
	}

	// A single compressed file holding text, opened.
	void OpenSingle()
	{
		ASSERT_EQ(RESULT_DONE, OpenArchive("notes.txt" + GetParam().single, "out hello"));
		ASSERT_FALSE(fAddon->CanAddFiles());
	}

	StandIn fStandIn;
	LoadedAddon fAddon;
	TempDir fDir;
	std::string fArchive;
	std::string fTempTar;
	entry_ref fArchiveRef;
};

TEST_P(CompressedContractTest, ConstructionRegistersTheFormatAndBuildsTheLevelMenu)
{
	EXPECT_EQ(RESULT_DONE, fAddon->InitCheck());
	EXPECT_EQ(Tool(), fAddon->ArchiveType());
	EXPECT_EQ(GetParam().extension, fAddon->ArchiveExtension());
	BList* types = fAddon->MimeTypeList();
	ASSERT_EQ((int32)GetParam().mimeTypes.size(), types->CountItems());
	for (size_t i = 0; i < GetParam().mimeTypes.size(); i++)
		EXPECT_STREQ(GetParam().mimeTypes[i].c_str(), (const char*)types->ItemAt(i));
	EXPECT_TRUE(fAddon->NeedsTempDirectory());
	EXPECT_FALSE(fAddon->CanReplaceFiles());
	EXPECT_FALSE(fAddon->CanPartiallyOpen());

	BMenu* settings = fAddon->SettingsMenu();
	ASSERT_NE(nullptr, settings);
	EXPECT_STREQ(Tool().c_str(), settings->Name());
	ASSERT_EQ(1, settings->CountItems());
	BMenu* levels = settings->SubmenuAt(0);
	ASSERT_NE(nullptr, levels);
	EXPECT_STREQ("Compression Level", levels->Name());
	EXPECT_TRUE(levels->IsRadioMode());
	Strings labels;
	for (int32 i = 0; i < levels->CountItems(); i++) {
		labels.push_back(levels->ItemAt(i)->Label());
		EXPECT_EQ(nullptr, levels->ItemAt(i)->Message());
	}
	EXPECT_EQ(LevelLabels(GetParam()), labels);
	EXPECT_EQ(GetParam().defaultLevel - 1, levels->FindMarkedIndex());
}

// The compressor alone decides fError; a missing tar shows only in the tar steps.
TEST_P(CompressedContractTest, OnlyTheCompressorDecidesTheConstructionResult)
{
	const char* path = getenv("PATH");
	std::string oldPath = path ? path : "";
	StandIn onlyTar({"tar"});
	setenv("PATH", onlyTar.BinDir().c_str(), 1);
	{
		LoadedAddon withoutCompressor(GetParam().addon);
		EXPECT_EQ(RESULT_BINARY_MISSING, withoutCompressor->InitCheck());
	}
	StandIn onlyCompressor({Tool()});
	setenv("PATH", onlyCompressor.BinDir().c_str(), 1);
	{
		LoadedAddon withoutTar(GetParam().addon);
		EXPECT_EQ(RESULT_DONE, withoutTar->InitCheck());
	}
	setenv("PATH", oldPath.c_str(), 1);
}

// A name that says tar is listed as it is decompressed, through a pipe: nothing is written into
// the temporary folder.
TEST_P(CompressedContractTest, OpenListsThroughAPipeWithoutATemporaryTar)
{
	std::string tempTar = TempFolder() + "/x.tar";
	unlink(tempTar.c_str());	// an earlier test's
	fStandIn.Script("tar", "out -rw-r--r-- u/g 5 2009-05-01 12:34 a b.txt");
	ASSERT_EQ(RESULT_DONE, OpenArchive("x" + GetParam().extension, "out tar bytes"));
	EXPECT_FALSE(Exists(tempTar));
	EXPECT_EQ((std::vector<Strings>{StreamedDecompression(fArchive)}),
		CompressorRuns());
	ASSERT_EQ(1u, ToolRuns("tar").size());
	EXPECT_EQ((Strings{"-tv", "-f", "-"}), ToolRuns("tar")[0]);
	EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"a b.txt", false}}),
		EntryNames(fAddon.Get()));
	// Between operations the archive is the compressed file again.
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());
	EXPECT_EQ(fArchiveRef, fAddon->fArchiveRef);
}

struct NameCase {
	std::string tool;
	std::string archive;
	std::string tempTar;	// the temporary tar's leaf
};

// OutputFileName, seen as the name of the temporary tar: Open writes it for a single file, a
// change for a tar.
TEST(CompressedNamesTest, TheTemporaryTarTakesTheOutputFileName)
{
	const std::vector<NameCase> cases = {
		{"gzip", "report.tar.gz", "report.tar"},
		{"gzip", "report.TAR.GZ", "report.TAR"},
		{"gzip", "x.tgz", "x.tar"},
		{"gzip", "y.TGZ", "y.tar"},
		{"gzip", "old.tar.Z", "old.tar"},
		{"gzip", "notes.txt.gz", "notes.txt"},
		{"gzip", "a.gz.bak", "a"},		// the occurrence need not end the name
		{"gzip", ".gz", ".gz"},			// an occurrence at the start does not count
		{"gzip", "plain", "plain"},
		{"xz", "x.tar.xz", "x.tar"},
		{"xz", "z.txz", "z.tar"},
		{"xz", "notes.xzip", "notes"},
		{"xz", ".xz", ".xz"},
		{"bzip2", "x.tar.bz2", "x.tar"},
		{"bzip2", "t.tbz", "t.tar"},
		{"bzip2", "t2.tbz2", "t2.tar"},
		{"bzip2", "y.bz", "y"},
		{"bzip2", ".bz2", ".bz2"},
	};
	for (const NameCase& test : cases) {
		SCOPED_TRACE(test.tool + " " + test.archive);
		StandIn standIn({test.tool, "tar"});
		std::string content = "content of " + test.archive;
		standIn.Script(test.tool, "out " + content);
		LoadedAddon addon("fmt_" + test.tool);
		TempDir dir;
		WriteFile(dir / test.archive, "x");
		WriteFile(dir / "a", "a");
		entry_ref ref = RefFor(dir / test.archive);
		addon->Open(&ref, nullptr);
		BMessage files = PathsMessage({"a"});
		addon->Add(false, dir.Path().c_str(), &files, nullptr, nullptr, nullptr);
		EXPECT_EQ(content + "\n",
			ReadFile(std::string(addon->TempDirectoryPath()) + "/" + test.tempTar));
	}
}

// The single-file listing that ran beside the decompression is dropped: its tool is ended, and
// neither its lines nor its complaints reach the tar listing.
TEST_P(CompressedContractTest, ATarFoundByItsContentOpensInTarMode)
{
	fStandIn.Script("tar", "out -rw-r--r-- u/g 5 2024-01-01 00:00 member.txt");
	ASSERT_EQ(RESULT_DONE, OpenArchive("data" + GetParam().single,
		"outfile " FIXTURE_DIR "/compressed/one-member.tar\n"
		"ifarg -lv out defla af083b2d Dec 21 23:51   42   12 -16.7% data\n"
		"ifarg -lv err data: a listing complaint\n"
		"ifarg -lv sleep 20000"));
	ASSERT_EQ(1u, ToolRuns("tar").size());
	EXPECT_EQ((Strings{"-tv", "-f", TempFolder() + "/data"}), ToolRuns("tar")[0]);
	EXPECT_TRUE(fAddon->CanAddFiles());
	ASSERT_EQ(1, fAddon->EntriesList()->CountItems());
	EXPECT_STREQ("member.txt", EntryAt(fAddon.Get(), 0)->fPathStr);
	EXPECT_EQ(std::string::npos, std::string(fAddon->ErrorText()).find("listing complaint"));
	for (const StandInCall& call : fStandIn.Calls())
		EXPECT_FALSE(ProcessAlive(call.pid)) << call.args.at(1);
}

struct ListingCase {
	const char* what;
	std::string output;		// what "-lv" prints (and the decompression too)
	std::vector<Strings> entries;	// name, size, packed size, method, CRC
};

// The gzip and xz single-file listing reads the table form of the tool's "-lv" and today's xz
// report form; no other line gives an entry.
TEST(CompressedListingTest, SingleFileListingGivesOneTrueEntryPerFile)
{
	const std::string partLine =
		"defla af083b2d Dec 21 23:51                  42                  12 -16.7% notes.txt";
	const std::vector<ListingCase> cases = {
		{"table form", std::string(kGzipHeader) + "\n" + partLine,
			{{"notes.txt", "12", "42", "defla", "af083b2d"}}},
		{"blanks in the name", std::string(kGzipHeader)
			+ "\ndefla 1234abcd Jan  1 00:00   100   400  75.0% a  b c",
			{{"a  b c", "400", "100", "defla", "1234abcd"}}},
		{"lines of no known form", std::string(kGzipHeader) + "\ngzip: notes.txt.gz: bad\n"
			"defla af083b2d Dec 21 23:51   42   12 -16.7%\n\n" + partLine + "\ntrailing text",
			{{"notes.txt", "12", "42", "defla", "af083b2d"}}},
		{"xz report", "notes.txt.xz (1/1)\n  Streams:           1\n  Blocks:            1\n"
			"  Compressed size:   68 B\n  Uncompressed size: 12 B\n  Ratio:             5.667\n"
			"  Check:             CRC64\n  Stream Padding:    0 B\n  Streams:\n"
			"    Stream    Blocks      CompOffset    UncompOffset        CompSize      "
			"UncompSize  Ratio  Check      Padding\n"
			"         1         1               0               0              68"
			"              12  5.667  CRC64            0",
			{{"notes.txt", "12", "68", "-", "CRC64"}}},
		{"xz report in KiB", "notes.txt.xz (1/1)\n"
			"  Compressed size:   2929.9 KiB (3,000,212 B)\n"
			"  Uncompressed size: 2929.7 KiB (3000000 B)\n  Check:             CRC32",
			{{"notes.txt", "3000000", "3000212", "-", "CRC32"}}},
		{"xz report of a damaged file", "notes.txt.xz (1/1)", {}},
	};
	for (const char* tool : {"gzip", "xz"}) {
		for (const ListingCase& test : cases) {
			SCOPED_TRACE(std::string(tool) + ": " + test.what);
			StandIn standIn({tool, "tar"});
			std::string script;
			size_t start = 0;
			while (start <= test.output.size()) {
				size_t end = test.output.find('\n', start);
				if (end == std::string::npos)
					end = test.output.size();
				script += "out " + test.output.substr(start, end - start) + "\n";
				start = end + 1;
			}
			standIn.Script(tool, script);
			LoadedAddon addon(std::string("fmt_") + tool);
			TempDir dir;
			std::string archive = dir / (std::string("notes.txt.") + tool);
			WriteFile(archive, "x");
			struct utimbuf times = {1000000000, 1000000000};
			utime(archive.c_str(), &times);
			entry_ref ref = RefFor(archive);
			ASSERT_EQ(RESULT_DONE, addon->Open(&ref, nullptr));

			std::vector<StandInCall> calls = standIn.Calls();
			ASSERT_EQ(2u, calls.size());
			// The listing runs beside the decompression: either may start first.
			std::vector<StandInCall> listings = CallsWithArgument(calls, "-lv");
			ASSERT_EQ(1u, listings.size());
			const StandInCall& listing = listings[0];
			EXPECT_EQ((Strings{standIn.ToolPath(tool), "-lv", std::string("notes.txt.") + tool}),
				listing.args);
			EXPECT_EQ(dir.Path(), listing.cwd);
			std::vector<Strings> entries;
			for (int32 i = 0; i < addon->EntriesList()->CountItems(); i++) {
				ArchiveEntry* entry = EntryAt(addon.Get(), i);
				entries.push_back({entry->fPathStr, entry->fSizeStr, entry->fPackedStr,
					entry->fMethodStr, entry->fCRCStr});
				EXPECT_FALSE(entry->fIsDir);
				EXPECT_EQ(1000000000, entry->fDateTime);
			}
			EXPECT_EQ(test.entries, entries);
		}
	}
}

TEST_P(CompressedContractTest, SingleFileModeListsAndHidesAsTheFormatDoes)
{
	OpenSingle();
	BList columns;
	int values[7];
	for (int& value : values)
		columns.AddItem(&value);
	BList hidden = fAddon->HiddenColumns(&columns);
	if (GetParam().toolListing) {
		EXPECT_EQ(0, hidden.CountItems());
		return;
	}
	// bzip2 has no listing switch: the decompressed file stands for the member.
	ASSERT_EQ(1u, CompressorRuns().size());
	ASSERT_EQ(1, fAddon->EntriesList()->CountItems());
	ArchiveEntry* entry = EntryAt(fAddon.Get(), 0);
	EXPECT_STREQ("notes.txt", entry->fPathStr);
	EXPECT_STREQ("6", entry->fSizeStr);
	EXPECT_STREQ("-", entry->fPackedStr);
	EXPECT_STREQ("-", entry->fMethodStr);
	EXPECT_STREQ("-", entry->fCRCStr);
	ASSERT_EQ(4, hidden.CountItems());
	EXPECT_EQ(&values[2], hidden.ItemAt(0));
	EXPECT_EQ(&values[3], hidden.ItemAt(1));
	EXPECT_EQ(&values[4], hidden.ItemAt(2));
	EXPECT_EQ(&values[6], hidden.ItemAt(3));
}

// The decompressed file is opened for the compressor as a shell's "> file" opens it; when it
// cannot be, the compressor does not run and the open fails with the file and the cause.
TEST_P(CompressedContractTest, AnUnwritableDecompressedFileFailsTheOpenWithItsCause)
{
	std::string decompressed = TempFolder() + "/notes.txt";
	// The temporary folder is the process's: an earlier single-file open left its member there.
	unlink(decompressed.c_str());
	ASSERT_EQ(0, mkdir(decompressed.c_str(), 0755));
	EXPECT_EQ(RESULT_ERRORS_FOUND, OpenArchive("notes.txt" + GetParam().single, "out hello"));
	std::string text = fAddon->ErrorText();
	EXPECT_NE(std::string::npos, text.find("cannot create " + decompressed + ": Is a directory\n"
		+ Tool() + ": failed decompressing " + fArchive + " into " + decompressed)) << text;
	for (const Strings& run : CompressorRuns())
		EXPECT_NE("-d", run.at(1)) << "the compressor ran";
	rmdir(decompressed.c_str());
}

TEST_P(CompressedContractTest, TarModeHidesTheTarColumns)
{
	OpenTar();
	BList columns;
	int values[7];
	for (int& value : values)
		columns.AddItem(&value);
	BList hidden = fAddon->HiddenColumns(&columns);
	ASSERT_EQ(3, hidden.CountItems());
	EXPECT_EQ(&values[2], hidden.ItemAt(0));
	EXPECT_EQ(&values[3], hidden.ItemAt(1));
	EXPECT_EQ(&values[6], hidden.ItemAt(2));
}

// In tar mode Extract is the tar step, reading the decompressor's output through a pipe, with
// its checks and its status.
TEST_P(CompressedContractTest, TarModeExtractIsTheTarStepOnAPipe)
{
	OpenTar();
	size_t decompressions = CompressorRuns().size();
	TempDir destination;
	entry_ref destinationRef = RefFor(destination.Path());
	fStandIn.Script("tar", "out dir/\nout dir/a\nout dir/b");
	ProgressRecorder progress;
	BMessage request = PathsMessage({"dir/a", "dir/b"});
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destinationRef, &request, progress.Messenger(),
		nullptr));
	EXPECT_EQ((Strings{"-xpv", "-f", "-", "-C", destination.Path(), "dir/a", "dir/b"}),
		ToolRuns("tar").back());
	EXPECT_EQ(StreamedDecompression(fArchive), CompressorRuns().back());
	EXPECT_EQ(decompressions + 1, CompressorRuns().size());
	EXPECT_EQ((Strings{"a", "b"}), progress.Texts());
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());

	WriteFile(destination / "plain", "");
	entry_ref plainRef = RefFor(destination / "plain");
	EXPECT_EQ(RESULT_DEST_MISSING, fAddon->Extract(&plainRef, nullptr, progress.Messenger(),
		nullptr));
	BMessage wrongType;
	wrongType.AddInt32("path", 1);
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, fAddon->Extract(&destinationRef, &wrongType, nullptr,
		nullptr));
	unlink(fArchive.c_str());
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Extract(&destinationRef, nullptr, nullptr,
		nullptr));
	EXPECT_EQ(2u, ToolRuns("tar").size());	// the listing and the one extraction
	EXPECT_EQ(decompressions + 1, CompressorRuns().size());
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());
}

// The temporary tar that a change leaves is the archive's decompressed form: an extraction
// reads it as it is, without decompressing again, until the archive changes under it.
TEST_P(CompressedContractTest, AfterAChangeExtractReadsTheTemporaryTar)
{
	OpenTar();
	fStandIn.Script("tar", "out a");
	BMessage files = PathsMessage({"a"});
	ASSERT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
	size_t decompressions = CompressorRuns().size();
	TempDir destination;
	entry_ref destinationRef = RefFor(destination.Path());
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr));
	EXPECT_EQ((Strings{"-xpv", "-f", fTempTar, "-C", destination.Path()}),
		ToolRuns("tar").back());
	EXPECT_EQ(decompressions, CompressorRuns().size());

	WriteFile(fArchive, "changed by another writer");
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr));
	EXPECT_EQ((Strings{"-xpv", "-f", "-", "-C", destination.Path()}), ToolRuns("tar").back());
	EXPECT_EQ(StreamedDecompression(fArchive), CompressorRuns().back());
}

TEST_P(CompressedContractTest, SingleFileExtractDecompressesIntoTheDestination)
{
	OpenSingle();
	TempDir destination;
	entry_ref destinationRef = RefFor(destination.Path());
	ProgressRecorder progress;
	fStandIn.Script(Tool(), "out the text");
	BMessage request = PathsMessage({"ignored"});
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destinationRef, &request, progress.Messenger(),
		nullptr));
	EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", "the text\n"}}),
		ListTree(destination.Path()));
	EXPECT_EQ(DecompressArgs(), CompressorRuns().back());
	ASSERT_EQ(1u, progress.Records().size());
	EXPECT_EQ(MSG_PROGRESS, progress.Records()[0].what);
	EXPECT_FLOAT_EQ(1.0f, progress.Records()[0].delta);
	EXPECT_FALSE(progress.Records()[0].hasText);
}

TEST_P(CompressedContractTest, SingleFileExtractIntoTheTemporaryFolderRunsNothing)
{
	OpenSingle();
	size_t runs = fStandIn.Calls().size();
	entry_ref temporary = RefFor(TempFolder());
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&temporary, nullptr, progress.Messenger(), nullptr));
	EXPECT_EQ(runs, fStandIn.Calls().size());
	EXPECT_TRUE(progress.Records().empty());
	EXPECT_EQ("hello\n", ReadFile(TempFolder() + "/notes.txt"));
}

// A failed decompression is reported, and a file already at the output keeps its content.
TEST_P(CompressedContractTest, FailedSingleFileExtractKeepsWhatWasThere)
{
	OpenSingle();
	TempDir destination;
	WriteFile(destination / "notes.txt", "precious");
	entry_ref destinationRef = RefFor(destination.Path());
	fStandIn.Script(Tool(), "out half of it\nerr " + Tool() + ": corrupt data\nexit 1");
	EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr));
	EXPECT_EQ((std::map<std::string, std::string>{{"notes.txt", "precious"}}),
		ListTree(destination.Path()));

	unlink(fArchive.c_str());
	ProgressRecorder progress;
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Extract(&destinationRef, nullptr,
		progress.Messenger(), nullptr));
}

struct TestCase {
	const char* script;
	status_t result;
	const char* report;	// null: left as the caller set it
};

TEST_P(CompressedContractTest, TestReadsTheToolsErrorStream)
{
	const std::vector<TestCase> cases = {
		{"out ignored output", RESULT_DONE, nullptr},
		{"err x: invalid compressed data--crc error", RESULT_ERRORS_FOUND,
			"x: invalid compressed data--crc error\n"},
		// Data that decompressed whole, with a warning: the test passes and reports it.
		{"err x: decompression OK, trailing garbage ignored\nexit 2", RESULT_DONE,
			"x: decompression OK, trailing garbage ignored\n"},
		{"err x: trailing garbage after EOF ignored", RESULT_DONE,
			"x: trailing garbage after EOF ignored\n"},
		{"err x: Unsupported type of integrity check; not verifying file integrity\nexit 2",
			RESULT_DONE, "x: Unsupported type of integrity check; not verifying file integrity\n"},
		{"err x: decompression OK, trailing garbage ignored\nerr x: unexpected end of file",
			RESULT_ERRORS_FOUND,
			"x: decompression OK, trailing garbage ignored\nx: unexpected end of file\n"},
	};
	for (bool tarMode : {true, false}) {
		if (tarMode)
			OpenTar();
		else
			OpenSingle();
		for (const TestCase& test : cases) {
			SCOPED_TRACE(std::string(tarMode ? "tar mode: " : "single file: ") + test.script);
			fStandIn.Script(Tool(), test.script);
			char untouched[] = "untouched";
			char* report = untouched;
			ProgressRecorder progress;
			EXPECT_EQ(test.result, fAddon->Test(report, progress.Messenger(), nullptr));
			EXPECT_EQ(TestArgs(), CompressorRuns().back());
			if (test.report == nullptr)
				EXPECT_EQ(untouched, report);
			else {
				EXPECT_STREQ(test.report, report);
				if (report != untouched)
					delete[] report;
			}
			ASSERT_EQ(1u, progress.Records().size());
			EXPECT_FALSE(progress.Records()[0].hasText);
		}
	}
	unlink(fArchive.c_str());
	char untouched[] = "untouched";
	char* report = untouched;
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Test(report, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
}

// The level marked in the menu reaches the compressor: "-6" untouched, else the marked one.
TEST_P(CompressedContractTest, RecompressionUsesTheMarkedLevel)
{
	OpenTar();
	fStandIn.Script("tar", "out a");
	fStandIn.Script(Tool(), "out recompressed");
	BMessage files = PathsMessage({"a"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, fDir.Path().c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_EQ(CompressArgs(fTempTar), CompressorRuns().back());
	EXPECT_EQ("recompressed\n", ReadFile(fArchive));
	EXPECT_EQ((Strings{"-pv", "-f", fTempTar, "-r", "a"}), ToolRuns("tar").back());
	EXPECT_EQ((Strings{"a"}), StringsOf(added));

	MarkItem(fAddon.Get(), LevelLabels(GetParam()).back().c_str());
	BMessage request = PathsMessage({"a"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_DONE, fAddon->Delete(report, &request, nullptr, nullptr));
	EXPECT_EQ((Strings{"-pv", "-f", fTempTar, "--delete", "a"}), ToolRuns("tar").back());
	EXPECT_EQ(CompressArgs(fTempTar, GetParam().levels), CompressorRuns().back());

	MarkItem(fAddon.Get(), "1 (Fastest)");
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
	EXPECT_EQ(CompressArgs(fTempTar, 1), CompressorRuns().back());
	EXPECT_STREQ(fArchive.c_str(), fAddon->fArchivePath.Path());
}

// A compressor that fails, or that writes nothing, leaves the archive as it was, reports it, and
// leaves no new file beside it; the temporary tar is made the archive's decompressed form again.
TEST_P(CompressedContractTest, FailedRecompressionKeepsTheArchive)
{
	// Written before Open: an archive changed after it is decompressed afresh before a change.
	OpenTar("the archive as it was");
	// The decompression before the change succeeds; the compression fails.
	std::string level = "ifarg -" + std::to_string(GetParam().defaultLevel) + " ";
	for (const std::string& script : {"out half written\n" + level + "err " + Tool()
			+ ": No space left on device\n" + level + "exit 1", std::string("exit 0")}) {
		SCOPED_TRACE(script);
		fStandIn.Script("tar", "out a");
		fStandIn.Script(Tool(), script);
		BMessage files = PathsMessage({"a"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, nullptr, &files, nullptr, nullptr,
			nullptr));
		EXPECT_EQ((std::map<std::string, std::string>{{"x" + GetParam().extension,
			"the archive as it was"}}), ListTree(fDir.Path()));
		std::vector<Strings> runs = CompressorRuns();
		ASSERT_GE(runs.size(), 2u);
		EXPECT_EQ(CompressArgs(fTempTar), runs[runs.size() - 2]);
		EXPECT_EQ(TempDecompressArgs(), runs.back());
	}
}

TEST_P(CompressedContractTest, CancelledTarStepLeavesTheArchiveAsItWas)
{
	OpenTar("the archive as it was");
	fStandIn.Script("tar", "out a\nout b");
	fStandIn.Script(Tool(), "out rebuilt tar");
	size_t runsBefore = CompressorRuns().size();
	volatile bool cancel = true;
	BMessage files = PathsMessage({"a", "b"});
	EXPECT_EQ(RESULT_CANCELLED, fAddon->Add(false, nullptr, &files, nullptr, nullptr, &cancel));
	EXPECT_EQ("the archive as it was", ReadFile(fArchive));
	// No recompression: the temporary tar, made for the change, is decompressed from the
	// archive again.
	std::vector<Strings> runs = CompressorRuns();
	ASSERT_EQ(runsBefore + 2, runs.size());
	EXPECT_EQ(TempDecompressArgs(), runs[runs.size() - 2]);
	EXPECT_EQ(TempDecompressArgs(), runs.back());
	EXPECT_EQ("rebuilt tar\n", ReadFile(fTempTar));
}

// A tar step that failed, whether tar said so or only its end shows it, is never recompressed
// over the archive; the temporary tar is rebuilt from the archive.
TEST_P(CompressedContractTest, FailedTarStepIsNotRecompressed)
{
	OpenTar("the archive as it was");
	fStandIn.Script(Tool(), "out rebuilt tar");
	for (const char* script : {"out a\nerr tar: x.tar: Wrote only 8192 of 10240 bytes\nexit 2",
			"out a\nexit 2", "out a\nexit 137"}) {
		SCOPED_TRACE(script);
		fStandIn.Script("tar", script);
		BMessage files = PathsMessage({"a"});
		EXPECT_EQ(RESULT_ERRORS_FOUND, fAddon->Add(false, nullptr, &files, nullptr, nullptr,
			nullptr));
		EXPECT_EQ("the archive as it was", ReadFile(fArchive));
		std::vector<Strings> runs = CompressorRuns();
		EXPECT_EQ(0, std::count(runs.begin(), runs.end(), CompressArgs(fTempTar)))
			<< "recompressed";
		EXPECT_EQ(TempDecompressArgs(), runs.back());
		EXPECT_EQ("rebuilt tar\n", ReadFile(fTempTar));
	}
}

// A cancel that comes while the new archive is being compressed: nothing is committed.
TEST_P(CompressedContractTest, CancelDuringRecompressionCommitsNothing)
{
	OpenTar("the archive as it was");
	fStandIn.Script("tar", "out a");
	// The compression waits, once it has written, until the test has set the flag: it reads a
	// FIFO that the canceller opens for writing only then (and the open waits for it).
	TempDir meeting;
	std::string fifo = meeting / "go";
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	fStandIn.Script(Tool(), "out new archive\nifarg -" + std::to_string(GetParam().defaultLevel)
		+ " outfile " + fifo);
	volatile bool cancel = false;
	std::thread canceller([&] {
		int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
		cancel = true;
		if (writer >= 0)
			close(writer);
	});
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_CANCELLED, fAddon->Add(false, nullptr, &files, nullptr, nullptr, &cancel));
	// Should the compression never have read the FIFO, a reader of the test's own lets the
	// canceller go.
	int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	canceller.join();
	if (reader >= 0)
		close(reader);
	EXPECT_EQ((std::map<std::string, std::string>{{"x" + GetParam().extension,
		"the archive as it was"}}), ListTree(fDir.Path()));
	EXPECT_EQ(TempDecompressArgs(), CompressorRuns().back());
}

// When the temporary tar is not the one this object left (another archive of the same name
// opened in the same temporary folder), it is rebuilt from the archive before tar changes it.
TEST_P(CompressedContractTest, AForeignTemporaryTarIsRebuiltBeforeAChange)
{
	OpenTar();
	WriteFile(fTempTar, "another archive's members");
	fStandIn.Script("tar", "out a");
	fStandIn.Script(Tool(), "out this archive's members");
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
	std::vector<Strings> runs = CompressorRuns();
	ASSERT_GE(runs.size(), 2u);
	EXPECT_EQ(TempDecompressArgs(), runs[runs.size() - 2]);
	EXPECT_EQ(CompressArgs(fTempTar), runs.back());
}

// A change that no Open came before (the host only set the archive) reads no listing: it
// decompresses the archive once, into the temporary tar Open would have named. The next change,
// like one after an Open that left the temporary tar current, decompresses nothing.
TEST_P(CompressedContractTest, AChangeWithoutAnOpenDecompressesOnceAndListsNothing)
{
	struct RunsCase {
		const char* what;
		std::string name;
		std::string tempTar;	// its leaf
		bool opened;
		size_t decompressions;	// before the first change's recompression
	};
	const std::vector<RunsCase> cases = {
		{"a compressed tar", "x" + GetParam().extension, "x.tar", false, 1},
		{"a tar found by its content", "data" + GetParam().single, "data", false, 1},
		{"the same, opened first", "data" + GetParam().single, "data", true, 0},
	};
	for (const RunsCase& test : cases) {
		SCOPED_TRACE(test.what);
		LoadedAddon addon(GetParam().addon);
		fArchive = fDir / test.name;
		WriteFile(fArchive, "compressed bytes");
		fStandIn.Script(Tool(), "outfile " FIXTURE_DIR "/compressed/one-member.tar");
		fStandIn.Script("tar", "out a");
		fArchiveRef = RefFor(fArchive);
		if (test.opened) {
			ASSERT_EQ(RESULT_DONE, addon->Open(&fArchiveRef, nullptr));
		} else {
			addon->fArchiveRef = fArchiveRef;
			addon->fArchivePath.SetTo(&fArchiveRef);
		}
		std::string tempTar = std::string(addon->TempDirectoryPath()) + "/" + test.tempTar;
		size_t compressorRuns = CompressorRuns().size();
		size_t tarRuns = ToolRuns("tar").size();
		BMessage files = PathsMessage({"a"});
		for (size_t decompressions : {test.decompressions, (size_t)0}) {
			ASSERT_EQ(RESULT_DONE, addon->Add(false, fDir.Path().c_str(), &files, nullptr,
				nullptr, nullptr)) << addon->ErrorText();
			std::vector<Strings> expected(decompressions, TempDecompressArgs());
			expected.push_back(CompressArgs(tempTar));
			std::vector<Strings> runs = CompressorRuns();
			EXPECT_EQ(expected, std::vector<Strings>(runs.begin() + compressorRuns, runs.end()));
			compressorRuns = runs.size();
		}
		std::vector<Strings> tar = ToolRuns("tar");
		for (size_t i = tarRuns; i < tar.size(); i++)
			EXPECT_EQ(tar[i].end(), std::find(tar[i].begin(), tar[i].end(), "-tv")) << "listed";
		EXPECT_EQ((Strings{"-pv", "-f", tempTar, "-r", "a"}), tar.back());
	}
}

TEST_P(CompressedContractTest, SingleFilesCannotBeChanged)
{
	OpenSingle();
	size_t runs = fStandIn.Calls().size();
	BMessage files = PathsMessage({"a"});
	char* report = nullptr;
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Add(false, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_EQ(RESULT_NOT_SUPPORTED, fAddon->Delete(report, &files, nullptr, nullptr));
	EXPECT_EQ(runs, fStandIn.Calls().size());
	EXPECT_EQ("compressed bytes", ReadFile(fArchive));
}

// A tar step that never ran changes nothing, so nothing is recompressed: a removed archive is
// not brought back from the temporary tar.
TEST_P(CompressedContractTest, NothingIsRecompressedWhenTheTarStepDidNotRun)
{
	OpenTar();
	BMessage wrongType;
	wrongType.AddInt32("path", 1);
	char* report = nullptr;
	EXPECT_EQ(RESULT_UNKNOWN_ERROR, fAddon->Delete(report, &wrongType, nullptr, nullptr));
	unlink(fArchive.c_str());
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Add(false, nullptr, &files, nullptr, nullptr,
		nullptr));
	EXPECT_EQ(RESULT_ARCHIVE_MISSING, fAddon->Delete(report, &files, nullptr, nullptr));
	EXPECT_EQ(nullptr, report);
	EXPECT_EQ((std::vector<Strings>{StreamedDecompression(fArchive)}),
		CompressorRuns());
	EXPECT_FALSE(Exists(fArchive));
}

TEST_P(CompressedContractTest, CreateStartsFromAnEmptyTemporaryTar)
{
	std::string archive = fDir / ("new" + GetParam().extension);
	std::string tempTar = TempFolder() + "/new.tar";
	WriteFile(tempTar, "stale members of an earlier archive");
	fStandIn.Script("tar", "out a");
	fStandIn.Script(Tool(), "out new archive");
	BPath path(archive.c_str());
	BMessage files = PathsMessage({"a"});
	BMessage added;
	EXPECT_EQ(RESULT_DONE, fAddon->Create(&path, fDir.Path().c_str(), &files, &added, nullptr,
		nullptr));
	EXPECT_FALSE(Exists(tempTar));	// the stand-in tar wrote nothing into the new one
	EXPECT_EQ((Strings{"-pv", "-f", tempTar, "-r", "a"}), ToolRuns("tar").back());
	EXPECT_EQ(CompressArgs(tempTar), CompressorRuns().back());
	EXPECT_EQ("new archive\n", ReadFile(archive));
	EXPECT_EQ(RefFor(archive), fAddon->fArchiveRef);
	EXPECT_TRUE(fAddon->CanAddFiles());
}

// Every path in a shell text is taken literally, whatever it holds.
TEST_P(CompressedContractTest, ShellTextsTakePathsLiterally)
{
	TempDir workingFolder;
	ASSERT_EQ(0, chdir(workingFolder.Path().c_str()));
	std::string name = "it's \"q\" $HOME `touch pwned1` $(touch pwned2); touch pwned3\n"
		"& | * ?" + GetParam().extension;
	std::string tempTar = TempFolder() + "/" + name.substr(0, name.size()
		- GetParam().extension.size()) + ".tar";
	fStandIn.Script("tar", "out a");
	ASSERT_EQ(RESULT_DONE, OpenArchive(name, "out tar bytes"));
	TempDir destination;
	entry_ref destinationRef = RefFor(destination.Path());
	EXPECT_EQ(RESULT_DONE, fAddon->Extract(&destinationRef, nullptr, nullptr, nullptr));
	// The decompression before the change; the compression writes the archive.
	fStandIn.Script(Tool(), "ifarg -d out tar bytes\nifarg -"
		+ std::to_string(GetParam().defaultLevel) + " out recompressed");
	BMessage files = PathsMessage({"a"});
	EXPECT_EQ(RESULT_DONE, fAddon->Add(false, nullptr, &files, nullptr, nullptr, nullptr));
	EXPECT_EQ("tar bytes\n", ReadFile(tempTar));
	EXPECT_EQ("recompressed\n", ReadFile(fArchive));
	std::vector<Strings> runs = {StreamedDecompression(fArchive),
		StreamedDecompression(fArchive), TempDecompression(GetParam(), fArchive)};
	runs.push_back(CompressArgs(tempTar));
	EXPECT_EQ(runs, CompressorRuns());
	for (const std::string& folder : {workingFolder.Path(), fDir.Path()})
		for (const char* sentinel : {"pwned1", "pwned2", "pwned3"})
			EXPECT_FALSE(Exists(folder + "/" + sentinel)) << folder << " " << sentinel;
	ASSERT_EQ(0, chdir("/"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedContractTest, ::testing::ValuesIn(Formats()),
	FormatName);

}	// namespace
