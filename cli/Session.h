// One run of the command: the add-ons loaded, the one chosen for the archive, the progress
// display, and the steps every command shares.
#ifndef _SESSION_H
#define _SESSION_H

#include "AddonCatalog.h"
#include "ArchiverCodes.h"
#include "CommandLine.h"
#include "ProgressView.h"

#include <Archiver.h>
#include <Entry.h>

#include <functional>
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
	int Add();
	int Delete();
	int Comment();
	int Settings();

	// Each returns false after it reported the problem; fExit then holds the exit status.
	bool LoadAddons();
	bool ChooseForExisting();
	bool ChooseForNew(const std::string& path);
	bool Prepare();
	// Lists the archive; false with the add-on's status in fOpenResult (nothing reported yet).
	bool OpenArchive();
	bool SourceFolder(std::string& folder);
	bool CheckSources(const std::string& folder, size_t firstOperand);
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
	status_t WithProgress(const char* verb, int total, const Operation& operation);
	int Failed(status_t result, const std::string& detail = "", bool toolText = true);
	// The tool's warnings after a success, as shownAs where given (the error text with names
	// the user knows).
	void ReportWarnings(const std::string& shownAs = "");
	std::string Absolute(const std::string& path) const;
	int FileCount() const;
	int FileCountOf(const std::vector<std::string>& members) const;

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
	int fExit = 0;
};

#endif
