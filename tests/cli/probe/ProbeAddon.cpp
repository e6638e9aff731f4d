// A stand-in add-on for the archive command's tests. Its "archives" are text files, one member a
// line ("NAME SIZE"; a name ending in "/" is a folder; the line "encrypted" marks the archive as
// holding encrypted members, "damaged" makes Test fail, "cut" makes Extract write each file
// member whole but the last, which it leaves at half its size until the run is cancelled,
// "nomethod" leaves the method of every member empty). Extract writes what reached it (the
// password, the menu marks, the request) to "probe-run.txt" in the destination, so a test can
// see what the command handed over through the Archiver interface.
#include <Archiver.h>

#include "AddonExport.h"
#include "ArchiverAddon.h"
#include "Progress.h"
#include "Requests.h"
#include "SettingsMenu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class ProbeArchiver : public Archiver {
public:
	ProbeArchiver()
	{
		fMimeTypeList.AddItem(strdup("application/x-probe"));
		SetArchiveType("probe");
		SetArchiveExtension(".probe");
		fError = RESULT_DONE;
	}

	void BuildDefaultMenu() override
	{
		fSettingsMenu = NewSettingsMenu(fArchiveType);
		fSettingsMenu->AddItem(NewRadioSubmenu("Level", {"Fast", "Best (default)"}, 1));
		fSettingsMenu->AddItem(NewCheckSubmenu("Options",
			{{"Keep going", false}, {"Read/write slowly", true}}));
	}

	// Hides the CRC column alone.
	BList HiddenColumns(BList* columns) const override
	{
		BList hidden;
		if (columns->CountItems() > 7)
			hidden.AddItem(columns->ItemAt(7));
		return hidden;
	}

	bool SupportsPassword() const override { return true; }
	bool SupportsComment() const override { return true; }

	status_t Open(entry_ref* archive, BMessage*) override
	{
		fArchiveRef = *archive;
		fArchivePath.SetTo(archive);
		std::ifstream in(fArchivePath.Path());
		std::string line;
		std::string method = "probed";
		while (std::getline(in, line)) {
			if (line == "encrypted") {
				fPasswordRequired = true;
				continue;
			}
			if (line == "cut")
				fCut = true;
			if (line == "nomethod")
				method = "";
			if (line == "damaged" || line == "cut" || line == "nomethod" || line.empty())
				continue;
			size_t blank = line.rfind(' ');
			std::string name = line.substr(0, blank);
			std::string size = blank == std::string::npos ? "0" : line.substr(blank + 1);
			bool folder = !name.empty() && name.back() == '/';
			fEntriesList.AddItem(new ArchiveEntry(folder, name.c_str(), size.c_str(), "1",
				"2026-12-21 10:00", 1797847200, method.c_str(), "cafe"));
		}
		return RESULT_DONE;
	}

	status_t Extract(entry_ref* destination, BMessage* request, BMessenger* progress,
		volatile bool* cancel) override
	{
		status_t check = CheckExtract(*this, destination, request, progress);
		if (check != RESULT_DONE)
			return check;
		std::ostringstream run;
		run << "password=" << Password().String() << "\n";
		run << "level=" << (MarkedLabel(fSettingsMenu, "Fast") ?: "") << "\n";
		run << "keep=" << IsMarked(fSettingsMenu, "Keep going") << "\n";
		run << "slow=" << IsMarked(fSettingsMenu, "Read/write slowly") << "\n";
		run << "entries=" << fEntriesList.CountItems() << "\n";
		const char* path;
		for (int32 i = 0; request && request->FindString("path", i, &path) == B_OK; i++)
			run << "member=" << path << "\n";
		std::ofstream(std::string(destination->Path()) + "/probe-run.txt") << run.str();

		ProgressSender sender(progress);
		for (int32 i = 0; i < fEntriesList.CountItems(); i++) {
			if (cancel != nullptr && *cancel)
				return RESULT_CANCELLED;
			auto entry = static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i));
			if (!entry->fIsDir && sender.Active())
				sender.Send(LeafFromPath(entry->fPathStr));
			if (fCut && entry->fIsDir)
				mkdir((std::string(destination->Path()) + "/" + entry->fPathStr).c_str(), 0755);
			else if (fCut)
				WriteMember(destination->Path(), entry, i + 1 == fEntriesList.CountItems());
		}
		// A tool still writing its last member when the user cancels: it is ended there.
		for (int waited = 0; fCut && cancel != nullptr && waited < 60000; waited++) {
			if (*cancel)
				return RESULT_CANCELLED;
			usleep(1000);
		}
		return RESULT_DONE;
	}

	status_t Test(char*& report, BMessenger*, volatile bool*) override
	{
		std::ifstream in(fArchivePath.Path());
		std::stringstream content;
		content << in.rdbuf();
		bool damaged = content.str().find("damaged\n") != std::string::npos;
		// The members' names go into the report and the error text as a tool would print them,
		// control characters and all.
		std::string names;
		for (int32 i = 0; i < fEntriesList.CountItems(); i++)
			names += std::string("tested ")
				+ static_cast<ArchiveEntry*>(fEntriesList.ItemAt(i))->fPathStr + "\n";
		std::string text = damaged ? "probe: member 2 is damaged\n\t" + names : "";
		FILE* errors = fmemopen(&text[0], text.size(), "r");
		status_t result = damaged ? ReadErrStream(errors) : RESULT_DONE;
		if (errors != nullptr)
			fclose(errors);
		std::string words = names
			+ (damaged ? "probe report: 1 bad member\n" : "probe report: all good\n");
		report = new char[words.size() + 1];
		strcpy(report, words.c_str());
		return result;
	}

	status_t GetComment(char*& comment) override
	{
		std::ifstream in(CommentPath());
		std::stringstream content;
		content << in.rdbuf();
		std::string text = content.str();
		comment = new char[text.size() + 1];
		memcpy(comment, text.c_str(), text.size() + 1);
		return RESULT_DONE;
	}

	status_t SetComment(char* comment, const char*) override
	{
		std::ofstream(CommentPath(), std::ios::binary) << (comment ? comment : "");
		return RESULT_DONE;
	}

private:
	void WriteMember(const char* destination, const ArchiveEntry* entry, bool half)
	{
		size_t size = (size_t)atol(entry->fSizeStr);
		std::ofstream(std::string(destination) + "/" + entry->fPathStr, std::ios::binary)
			<< std::string(half ? size / 2 : size, 'x');
	}

	bool fCut = false;

	std::string CommentPath() const { return std::string(fArchivePath.Path()) + ".comment"; }
};

}	// namespace

DEFINE_ARCHIVER_FACTORY(ProbeArchiver)
