// One run of the command: the add-ons loaded, the one chosen for the archive, the progress
// display, and the steps every command shares.
#ifndef _SESSION_H
#define _SESSION_H

#include "AddonCatalog.h"
#include "ArchiverAddon.h"
#include "CommandLine.h"
#include "ProgressView.h"

#include <Archiver.h>
#include <Entry.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

class Session {
public:
	Session(const Invocation& invocation, const std::string& addonsFolder);
	~Session();

	int Run();

private:
	int Formats();
	int List();
	int Extract();
	int Test();
	int Create();
	// listed: the archive was opened (listed) first.
	int Add(bool listed);
	int Delete();
	int Comment();
	int Settings();

	// Each returns false after it reported the problem; fExit then holds the exit status.
	bool LoadAddons();
	bool ChooseForExisting();
	bool ChooseForNew(const std::string& path);
	bool Prepare();
	// Lists the archive; false with the add-on's status in fOpenResult (nothing reported yet).
	// An archive whose names are encrypted asks for the password on a terminal.
	bool OpenArchive();
	// Lists only the members named after the archive, where the add-on lists a request alone;
	// true when each of them is listed as a file (the listing then holds what the checks of
	// named members need), else false and the whole listing is to be made.
	bool OpenNamed();
	// Tells the add-on the archive without listing it, as Open would first.
	void TellArchive();
	// On a terminal, asks for the password the archive needs when none was given; false only
	// when asking failed (reported).
	bool AskPasswordIfNeeded();
	// Reads the password (asked on a terminal) and hands it to the add-on.
	bool TakePassword();
	// Whether the failure is an encrypted archive met without a password; reports it so.
	bool ReportedAsEncrypted(status_t result);

	// The paths to add, each with the folder it is named from: the -C folder, else the path's
	// own parent, so that every path is stored under its own name.
	struct SourceGroup {
		std::string folder;
		std::vector<std::string> names;
	};
	bool GroupSources(size_t firstOperand, std::vector<SourceGroup>& groups);
	// Adds the groups after the first (Create made the archive with it), or all of them.
	status_t AddGroups(const std::vector<SourceGroup>& groups, size_t first, int32& added,
		BMessenger* progress, volatile bool* cancel);

	// The folder a whole extraction goes to without -C: the current one when the archive holds
	// one entry at its top, else a new one named after the archive (made tells).
	std::string DefaultDestination(bool& made);
	// After a cancelled extraction: removes the files the tool was cut off writing.
	void RemoveCutFiles(const std::string& destination, const std::vector<std::string>* members,
		const struct timespec& start);
	bool CheckMembers(size_t firstOperand, std::vector<std::string>& members);

	// Whether the members to be extracted (every member for null) find their places in the
	// destination free; else it names the first few and fExit is set.
	bool NothingInTheWay(const std::string& destination,
		const std::vector<std::string>* members);
	// Runs the step with a request for each batch of members that fits a tool's command line,
	// in order, until one fails or the user cancels.
	typedef std::function<status_t(BMessage& request)> BatchStep;
	status_t InBatches(const std::vector<std::string>& members, const BatchStep& step,
		volatile bool* cancel);

	// Runs one cancellable operation with the progress display.
	typedef std::function<status_t(BMessenger* progress, volatile bool* cancel)> Operation;
	status_t WithProgress(const char* verb, int total, const Operation& operation,
		bool extraction = false);
	int Failed(status_t result, const std::string& detail = "", bool toolText = true);
	// The tool's warnings after a success, as shownAs where given (the error text with names
	// the user knows).
	void ReportWarnings(const std::string& shownAs = "");
	// The path made absolute from the start folder, "." and ".." taken out as text: no link of
	// it is followed.
	std::string Absolute(const std::string& path) const;
	int FileCount() const;
	int FileCountOf(const std::vector<std::string>& members) const;
	// The paths of the listed members that are not folders.
	std::set<std::string> ListedFiles() const;

	const Invocation& fInvocation;
	std::string fAddonsFolder;
	std::string fStartFolder;
	AddonCatalog fCatalog;
	ProgressView* fProgress = nullptr;
	Archiver* fArchiver = nullptr;
	std::string fArchivePath;		// absolute
	entry_ref fArchiveRef;
	status_t fOpenResult = RESULT_DONE;
	bool fDamaged = false;			// Open failed: the listing may stop short
	bool fPasswordGiven = false;
	int fExit = 0;
};

#endif
