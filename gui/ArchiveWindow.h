// The archive manager's window: the members of one archive as a tree (or a flat list), the
// add-on's settings menu, and the operations, each run off the window's thread with a
// progress bar and a Cancel button.
#ifndef _ARCHIVE_WINDOW_H
#define _ARCHIVE_WINDOW_H

#include "AddonCatalog.h"
#include "Background.h"
#include "EntryModel.h"

#include <SupportDefs.h>

#include <QMainWindow>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <set>
#include <string>
#include <vector>

class Archiver;
class ArchiveEntry;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

class ArchiveWindow;

// The members' view: a drag of rows takes their files out to a file manager.
class MemberView : public QTreeView {
public:
	explicit MemberView(ArchiveWindow* window);

protected:
	void startDrag(Qt::DropActions supportedActions) override;

private:
	ArchiveWindow* fWindow;
};

class ArchiveWindow : public QMainWindow {
	Q_OBJECT
public:
	explicit ArchiveWindow(const std::string& addonFolder, QWidget* parent = nullptr);
	~ArchiveWindow() override;

	// False with the reason when the folder holds no usable add-on.
	bool LoadAddons(QString& problem);

	// The operations. Each returns false, and starts nothing, while another one runs or when
	// there is nothing to work on; the outcome comes with operationDone.
	bool OpenArchive(const QString& path);
	bool ExtractTo(const QString& destination, bool selectedOnly);
	bool AddPaths(const QStringList& paths);
	bool DeleteMembers(const std::vector<std::string>& members);
	bool TestArchive();
	bool EditComment();
	bool CreateArchive(const QString& path, const QString& format, const QStringList& paths);

	// The rows' members extracted into a private folder, for a drag out to a file manager: the
	// files and folders the rows stand for, or none when that failed. Waits, with the window's
	// events served, for the extraction.
	QList<QUrl> ExtractForDrag(const QModelIndexList& rows);

	EntryModel* Model() const { return fModel; }
	QTreeView* View() const { return fView; }
	Worker* Jobs() const { return fWorker; }
	ProgressRelay* Progress() const { return fRelay; }
	Archiver* CurrentArchiver() const { return fArchiver; }
	QMenu* FormatSettingsMenu() const { return fSettingsMenu; }
	QString ArchivePath() const { return QString::fromStdString(fArchivePath); }
	QString StatusText() const;
	AddonCatalog& Catalog() { return fCatalog; }

signals:
	// What: "open", "extract", "add", "delete", "test", "comment", "create".
	void operationDone(const QString& what, int result);

protected:
	void closeEvent(QCloseEvent* event) override;
	bool eventFilter(QObject* watched, QEvent* event) override;
	void dragEnterEvent(QDragEnterEvent* event) override;
	void dropEvent(QDropEvent* event) override;

private:
	void BuildMenus();
	void UpdateActions();
	void UpdateStatus();
	void ApplyColumns();
	void RebuildSettingsMenu();
	void AddRecent(const QString& path);
	void RebuildRecentMenu();
	// Takes the listing out of the add-on, still shown, so that the next Open starts empty.
	void RetireEntries();
	void FreeRetired();

	// The progress area for one operation: total members (0 if unknown), cancellable or not.
	void BeginProgress(const QString& verb, double total, bool cancellable);
	void EndProgress();
	void ShowProgress();

	// Runs job on the worker with progress shown; done gets its result.
	bool Run(const QString& verb, double total, bool cancellable, Worker::Job job,
		std::function<void(status_t)> done);
	void OpenDone(const std::string& path, Archiver* archiver,
		std::unique_ptr<EntryIndex> index, status_t result, const std::string& sniffed);
	void Extract(const std::string& target, const std::vector<std::string>& members,
		bool whole, bool ownFolder);
	void Reopen(const QString& what, status_t result);
	// Runs on the worker: the members (every member when whole) into target, in batches.
	status_t ExtractNow(const std::string& target, const std::vector<std::string>& members,
		bool whole, BMessenger* progress, volatile bool* cancel);

	// Asks for the password without blocking the window; then runs after the add-on has it.
	void AskPassword(bool wrongBefore, std::function<void()> then);
	// The failure in a dialog: the status in words, the tool's own text under details.
	void ShowFailure(const QString& what, status_t result, const QString& details);
	QString ToolText() const;
	// An operation the format does not have: why (its "%1" the format), in a dialog; false.
	bool Refuse(const QString& why);

	// The menu actions.
	void ChooseAndOpen();
	void ChooseAndExtract(bool selectedOnly);
	void ChooseAndAdd(bool folders);
	void ConfirmDelete();
	void ShowNewArchiveDialog();

	std::string fAddonFolder;
	AddonCatalog fCatalog;
	Archiver* fArchiver = nullptr;
	std::string fArchivePath;
	std::vector<ArchiveEntry*> fRetired;
	std::set<Archiver*> fSettingsApplied;
	std::vector<std::string> fDragFolders;

	EntryModel* fModel;
	QTreeView* fView;
	QLineEdit* fFilter;
	QLabel* fStatus;
	QWidget* fProgressArea;
	QLabel* fProgressLabel;
	QProgressBar* fProgressBar;
	QPushButton* fCancelButton;
	QTimer* fProgressTimer;
	QMenu* fSettingsMenu;
	QMenu* fRecentMenu;
	QString fVerb;
	double fTotal = 0;

	QAction* fExtractAll;
	QAction* fExtractSelected;
	QAction* fAddFiles;
	QAction* fAddFolder;
	QAction* fDelete;
	QAction* fTest;
	QAction* fComment;
	QAction* fFlatView;
	QAction* fCloseAction;

	ProgressRelay* fRelay;
	Worker* fWorker;
	bool fCloseWhenDone = false;
};

#endif
