/*
 * Drives the archive manager's main window: it builds the widgets and menus, opens an archive
 * through the add-on the catalog picks, and shows the add-on's entries through an index and a tree
 * model. An operation goes through Run(), which hands a job to the single worker, polls progress
 * on a timer and calls a completion function that reports and may start the next step. Job and
 * completion share their results through shared pointers, and the worker takes one job at a time,
 * so the public operations give up while it is busy. The entries belong to the add-on while the
 * model's index points at them, so a new listing goes in before the old entries are freed. A
 * change to the archive ends in a fresh open, and operationDone tells listeners how an operation
 * came out.
 */
#include "ArchiveWindow.h"

#include "SettingsMenu.h"

#include "Batches.h"
#include "InTheWay.h"
#include "ListingColumns.h"
#include "OwnFolder.h"
#include "ScratchName.h"
#include "StatusText.h"

#include <Archiver.h>
#include <Entry.h>
#include <Path.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDrag>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

// Upper bound of the stored list of recent archives; AddRecent drops the oldest beyond it.
const int kRecentKept = 8;
// Largest number of entries for which OpenDone expands the whole tree: 200 entries are all
// unfolded, 201 are not.
const size_t kExpandedWhole = 200;

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the leaf.
// "/a/b.zip" gives "b.zip"; a path that ends in a slash gives an empty text.
QString LeafOf(const std::string& path)
{
	return QString::fromStdString(path.substr(path.find_last_of('/') + 1));
}

// Packs the paths as repeated "path" strings, in the order given, the form in which the add-on
// calls here take their members. An empty vector gives a message without that field.
BMessage PathsMessage(const std::vector<std::string>& paths)
{
	BMessage message('list');
	for (const std::string& path : paths)
		message.AddString("path", path.c_str());
	return message;
}

// "1 member", "3 members".
QString Members(qint64 count)
{
	return count == 1 ? QObject::tr("1 member")
		: QObject::tr("%1 members").arg(QLocale().toString(count));
}

// GetInfo fails when the message has no "path" field at all, which here means that nothing was
// added, so a failure counts as 0.
int32 CountPaths(const BMessage& message)
{
	type_code type;
	int32 count = 0;
	return message.GetInfo("path", &type, &count) == B_OK ? count : 0;
}

// A text handed over with new[], freed when this goes.
struct HandedText {
	// Starts as null so that a call that hands nothing over leaves nothing to free: delete[] on
	// null does nothing, and Shown() gives an empty text.
	char* text = nullptr;
	~HandedText() { delete[] text; }
	QString Shown() const { return text != nullptr ? QString::fromUtf8(text) : QString(); }
};

// What a drag of members carries: their names for the window itself, and for a file manager
// the files, extracted when the drop asks for them.
class MemberDragData : public QMimeData {
public:
	// Making the object extracts nothing; the rows are just kept until retrieveData() is asked for
	// the files.
	MemberDragData(ArchiveWindow* window, const QModelIndexList& rows)
		: fWindow(window), fRows(rows) {}

	// One format is announced without having its data yet, so starting a drag costs no run of the
	// tool.
	QStringList formats() const override { return {"text/uri-list"}; }
	bool hasFormat(const QString& type) const override { return type == "text/uri-list"; }

protected:
	QVariant retrieveData(const QString& type, QMetaType) const override
	{
		// The window may be gone by the time a drop target asks, and the guarded pointer is then
		// null.
		if (type != "text/uri-list" || fWindow.isNull())
			return QVariant();
		if (!fExtracted) {
			// Set before the extraction, because ExtractForDrag() runs an event loop of its own: a
			// second request that arrives meanwhile gets the still empty list instead of starting
			// another extraction. A failed extraction is remembered the same way and not tried
			// again in this drag.
			fExtracted = true;
			fUrls = fWindow->ExtractForDrag(fRows);
		}
		// A uri-list is handed to Qt as a list of variants, one for each URL, which
		// QMimeData::urls() turns back into URLs.
		QList<QVariant> urls;
		for (const QUrl& url : fUrls)
			urls << url;
		return urls;
	}

private:
	QPointer<ArchiveWindow> fWindow;
	// Plain indexes, not persistent ones: they hold just as long as the model keeps the rows they
	// were taken from.
	QModelIndexList fRows;
	// Mutable because Qt's retrieveData() is const, while the first request has to store its
	// result.
	mutable bool fExtracted = false;
	mutable QList<QUrl> fUrls;
};

// Wipes the bytes of a password copy before they are freed.
void Wipe(QByteArray& bytes)
{
	// explicit_bzero is used because a plain memset before a free may be optimized away. The array
	// should be the sole holder of its data: data() on a shared QByteArray makes a copy first, and
	// the wipe would then reach that copy alone.
	if (!bytes.isEmpty())
		explicit_bzero(bytes.data(), bytes.size());
	bytes.clear();
}

}	// namespace

// Builds the widgets in order of need: the relay before the worker that sends to it, the model
// before the view's selection is watched, and the menus before UpdateActions(), which enables and
// disables actions that BuildMenus() creates.
ArchiveWindow::ArchiveWindow(const std::string& addonFolder, QWidget* parent)
	: QMainWindow(parent),
	  fAddonFolder(addonFolder)
{
	setWindowTitle(tr("Archive Manager"));
	setWindowIcon(QIcon::fromTheme("archive-manager"));
	setAcceptDrops(true);
	resize(900, 560);

	fRelay = new ProgressRelay();
	fWorker = new Worker(fRelay->Messenger(), this);

	fModel = new EntryModel(this);
	fView = new MemberView(this);
	fView->setObjectName("members");
	// Has to come before the connection to selectionModel() below: setModel() gives the view a new
	// selection model, and a connection to an earlier one would hear nothing.
	fView->setModel(fModel);
	// Lets the view take the height of one row for all of them instead of measuring each, which
	// matters with a long listing.
	fView->setUniformRowHeights(true);
	fView->setSortingEnabled(true);
	fView->sortByColumn(kNameColumn, Qt::AscendingOrder);
	fView->setSelectionMode(QAbstractItemView::ExtendedSelection);
	fView->setDragEnabled(true);
	fView->setDragDropMode(QAbstractItemView::DragOnly);
	fView->setAlternatingRowColors(true);
	fView->header()->setStretchLastSection(false);
	fView->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
	// The view is set to drag out but not to take drops, so files dropped over the tree are caught
	// in eventFilter(), which watches the viewport, where those events arrive.
	fView->viewport()->installEventFilter(this);
	fView->viewport()->setAcceptDrops(true);
	connect(fView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
		[this]() { UpdateStatus(); UpdateActions(); });
	// A double click on a folder is left to the tree, which opens or closes it; on a file it asks
	// where to extract the selection.
	connect(fView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
		if (!fModel->IsFolder(index))
			ChooseAndExtract(true);
	});

	fFilter = new QLineEdit(this);
	fFilter->setObjectName("filter");
	fFilter->setPlaceholderText(tr("Filter members"));
	fFilter->setClearButtonEnabled(true);
	connect(fFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
		fModel->SetFilter(text);
		// Opens tree depths 0 to 2 so that matches inside folders show without a click. The flat
		// list has no levels to open, and clearing the filter leaves the tree as it is.
		if (!text.isEmpty() && !fModel->IsFlat())
			fView->expandToDepth(2);
		UpdateStatus();
	});

	fProgressArea = new QWidget(this);
	fProgressLabel = new QLabel(fProgressArea);
	fProgressLabel->setObjectName("progressLabel");
	fProgressLabel->setMinimumWidth(200);
	fProgressBar = new QProgressBar(fProgressArea);
	fProgressBar->setObjectName("progressBar");
	fCancelButton = new QPushButton(tr("Cancel"), fProgressArea);
	fCancelButton->setObjectName("cancelButton");
	// Cancelling is a request: the tool may take a while to stop. The button goes off so that it
	// is not pressed twice, and the progress area stays until the job has returned and Run() ends
	// the progress.
	connect(fCancelButton, &QPushButton::clicked, this, [this]() {
		fWorker->Cancel();
		fCancelButton->setEnabled(false);
		fProgressLabel->setText(tr("Cancelling..."));
	});
	auto* progressLayout = new QHBoxLayout(fProgressArea);
	progressLayout->setContentsMargins(0, 0, 0, 0);
	progressLayout->addWidget(fProgressLabel, 1);
	progressLayout->addWidget(fProgressBar, 2);
	progressLayout->addWidget(fCancelButton);
	fProgressArea->hide();
	fProgressTimer = new QTimer(this);
	// The display is refreshed ten times a second from the relay's latest state, however fast the
	// tool reports members.
	fProgressTimer->setInterval(100);
	connect(fProgressTimer, &QTimer::timeout, this, &ArchiveWindow::ShowProgress);

	auto* central = new QWidget(this);
	auto* layout = new QVBoxLayout(central);
	layout->setContentsMargins(4, 4, 4, 4);
	layout->addWidget(fFilter);
	layout->addWidget(fView, 1);
	layout->addWidget(fProgressArea);
	setCentralWidget(central);

	fStatus = new QLabel(this);
	fStatus->setObjectName("status");
	statusBar()->addWidget(fStatus, 1);

	BuildMenus();
	UpdateActions();
	UpdateStatus();
}

ArchiveWindow::~ArchiveWindow()
{
	// The job ends before the add-ons it uses go.
	fWorker->Cancel();
	// Cancel() merely asks; without the wait a job could still be using the add-on and the
	// window's members while they are destroyed.
	fWorker->Wait();
	// The model lets go of its index first, since the index points at entries that FreeRetired()
	// may delete next.
	fModel->SetIndex(nullptr);
	FreeRetired();
	fRelay->Quit();
	for (const std::string& folder : fDragFolders)
		nftw(folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) {
			// FTW_DEPTH visits the contents before their folder, as remove() fails on a folder
			// that is not empty. FTW_PHYS does not follow symbolic links, so an extracted link is
			// removed itself and what it points to stays. The 16 limits the folders held open at
			// once.
			return remove(path);
		}, 16, FTW_DEPTH | FTW_PHYS);
}

// Fails in two ways, with a folder that cannot be read or with one that has no usable add-on. The
// problem text is set just when the result is false, for the caller to show.
bool ArchiveWindow::LoadAddons(QString& problem)
{
	if (!fCatalog.Load(fAddonFolder)) {
		problem = tr("Cannot read the add-on folder %1.").arg(QString::fromStdString(fAddonFolder));
		return false;
	}
	if (!fCatalog.AnyUsable()) {
		problem = tr("There are no add-ons in %1.").arg(QString::fromStdString(fAddonFolder));
		return false;
	}
	return true;
}

// Creates the actions once and keeps pointers to those whose state changes later. The toolbar
// takes the same QAction objects as the menus, so one setEnabled() in UpdateActions() changes both
// places, and the icons set here show in both.
void ArchiveWindow::BuildMenus()
{
	QMenu* archive = menuBar()->addMenu(tr("&Archive"));
	archive->addAction(tr("&New..."), QKeySequence::New, this,
		&ArchiveWindow::ShowNewArchiveDialog);
	archive->addAction(tr("&Open..."), QKeySequence::Open, this, &ArchiveWindow::ChooseAndOpen);
	fRecentMenu = archive->addMenu(tr("Open &Recent"));
	// Needs fRecentMenu from the line above, which it fills and enables or disables.
	RebuildRecentMenu();
	archive->addSeparator();
	fTest = archive->addAction(tr("&Test"), this, [this]() { TestArchive(); });
	fComment = archive->addAction(tr("&Comment..."), this, [this]() { EditComment(); });
	archive->addSeparator();
	fCloseAction = archive->addAction(tr("&Close"), QKeySequence::Close, this,
		[this]() { close(); });

	QMenu* actions = menuBar()->addMenu(tr("A&ctions"));
	fExtractAll = actions->addAction(tr("E&xtract All..."), this,
		[this]() { ChooseAndExtract(false); });
	fExtractSelected = actions->addAction(tr("Extract &Selected..."), this,
		[this]() { ChooseAndExtract(true); });
	actions->addSeparator();
	fAddFiles = actions->addAction(tr("&Add Files..."), this, [this]() { ChooseAndAdd(false); });
	fAddFolder = actions->addAction(tr("Add &Folder..."), this, [this]() { ChooseAndAdd(true); });
	fDelete = actions->addAction(tr("&Delete Selected"), QKeySequence::Delete, this,
		&ArchiveWindow::ConfirmDelete);

	QMenu* view = menuBar()->addMenu(tr("&View"));
	fFlatView = view->addAction(tr("&Flat List"));
	fFlatView->setCheckable(true);
	connect(fFlatView, &QAction::toggled, this, [this](bool flat) {
		// The model drops or restores its levels, and the view's expand marks follow, since a flat
		// list has nothing to expand.
		fModel->SetFlat(flat);
		fView->setRootIsDecorated(!flat);
		UpdateStatus();
	});
	view->addAction(tr("&Expand All"), fView, &QTreeView::expandAll);
	view->addAction(tr("&Collapse All"), fView, &QTreeView::collapseAll);

	fSettingsMenu = menuBar()->addMenu(tr("&Settings"));
	fSettingsMenu->setObjectName("settingsMenu");
	RebuildSettingsMenu();

	QToolBar* tools = addToolBar(tr("Actions"));
	tools->setObjectName("toolbar");
	tools->setMovable(false);
	tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
	QStyle* look = style();
	fExtractAll->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
	fAddFiles->setIcon(look->standardIcon(QStyle::SP_FileDialogNewFolder));
	fDelete->setIcon(look->standardIcon(QStyle::SP_TrashIcon));
	fTest->setIcon(look->standardIcon(QStyle::SP_DialogApplyButton));
	tools->addAction(look->standardIcon(QStyle::SP_DirOpenIcon), tr("Open"), this,
		&ArchiveWindow::ChooseAndOpen);
	tools->addAction(fExtractAll);
	tools->addAction(fAddFiles);
	tools->addAction(fDelete);
	tools->addAction(fTest);
}

// Works out every state from three nested conditions: selected implies open, and open implies idle
// with an archive. The checks short-circuit, so the calls on fArchiver are reached just when it is
// not null.
void ArchiveWindow::UpdateActions()
{
	bool idle = !fWorker->Busy();
	bool open = idle && fArchiver != nullptr && !fArchivePath.empty();
	bool selected = open && fView->selectionModel()->hasSelection();
	fExtractAll->setEnabled(open);
	fExtractSelected->setEnabled(selected);
	fAddFiles->setEnabled(open && fArchiver->CanAddFiles());
	fAddFolder->setEnabled(open && fArchiver->CanAddFiles());
	fDelete->setEnabled(selected && fArchiver->CanDeleteFiles());
	fTest->setEnabled(open);
	// Comments stay within reach when the add-on reports an optional tool missing, even if
	// SupportsComment() is then false; EditComment() decides by itself whether the text can be
	// edited.
	fComment->setEnabled(open && (fArchiver->SupportsComment()
		|| fArchiver->InitCheck() == RESULT_OPTIONAL_BINARY_MISSING));
	// The add-on reads the marks while it builds a command line: they stay as they are meanwhile.
	fSettingsMenu->setEnabled(idle);
}

QString ArchiveWindow::StatusText() const
{
	return fStatus->text();
}

// Puts the line together from parts that appear when they apply, such as "3 members, 1.5 kB; 1
// shown; 2 selected; encrypted". Run() refreshes it after each operation, and so do changes of
// filter, selection and view.
void ArchiveWindow::UpdateStatus()
{
	const EntryIndex* index = fModel->Index();
	// No index with a path set means that an add-on took the file but made no listing; the line is
	// then left empty rather than inviting the user to open something.
	if (index == nullptr) {
		fStatus->setText(fArchivePath.empty() ? tr("Open an archive, or drop one here.")
			: QString());
		return;
	}
	QLocale locale;
	// The traditional format counts in steps of 1024 with the short unit names: 1536 bytes show as
	// 1.5 kB.
	QString text = tr("%1, %2").arg(Members((qint64)index->FileCount()),
		locale.formattedDataSize((qint64)index->TotalSize(), 1,
			QLocale::DataSizeTraditionalFormat));
	if (!fFilter->text().isEmpty())
		text += tr("; %1 shown").arg(fModel->ShownFiles());
	QModelIndexList rows = fView->selectionModel()->selectedRows();
	if (!rows.isEmpty())
		text += tr("; %1 selected").arg(rows.size());
	if (fArchiver != nullptr && fArchiver->PasswordRequired())
		text += tr("; encrypted");
	fStatus->setText(text);
}

void ArchiveWindow::ApplyColumns()
{
	// The window's column of each listing column (the path has none: it is the tree).
	static const int kWindowColumn[kColumnCount] = {kNameColumn, kSizeColumn, kPackedColumn,
		kRatioColumn, -1, kDateColumn, kMethodColumn, kCRCColumn};
	std::vector<bool> hidden = HiddenListingColumns(fArchiver);
	std::vector<bool> hiddenHere(kEntryColumnCount, false);
	// Carries the hidden flags from the listing's numbering to the window's. The path's -1 and the
	// name column both fail the comparison, so the tree column is never hidden, and a window
	// column that no listing column maps to stays visible. The table above must keep the order of
	// the listing's columns.
	for (int column = 0; column < kColumnCount; column++)
		if (kWindowColumn[column] > kNameColumn)
			hiddenHere[kWindowColumn[column]] = hidden[column];
	for (int column = 0; column < kEntryColumnCount; column++)
		fView->setColumnHidden(column, hiddenHere[column]);
}

// Shows the marks of the current add-on, or a single disabled line when no archive is open.
void ArchiveWindow::RebuildSettingsMenu()
{
	if (fArchiver == nullptr) {
		fSettingsMenu->clear();
		fSettingsMenu->addAction(tr("No archive open"))->setEnabled(false);
		return;
	}
	QString format = QString::fromUtf8(fArchiver->ArchiveType());
	// insert() reports true just the first time it sees this add-on object, so the remembered
	// marks are applied once, and later calls do not overwrite what the user has changed since. It
	// comes before Fill() so that the menu shows the applied marks.
	if (fSettingsApplied.insert(fArchiver).second)
		SettingsMenu::ApplyRemembered(fArchiver->SettingsMenu(), format);
	SettingsMenu::Fill(fSettingsMenu, fArchiver->SettingsMenu(), format);
	fSettingsMenu->setTitle(tr("&Settings (%1)").arg(format));
}

void ArchiveWindow::AddRecent(const QString& path)
{
	QSettings settings;
	QStringList recent = settings.value("recent").toStringList();
	// Removing the path before putting it in front moves a known archive to the top instead of
	// listing it twice. With a to h stored, opening i gives i, a, b and so on to g, and h falls
	// off the end.
	recent.removeAll(path);
	recent.prepend(path);
	while (recent.size() > kRecentKept)
		recent.removeLast();
	settings.setValue("recent", recent);
	RebuildRecentMenu();
}

void ArchiveWindow::RebuildRecentMenu()
{
	// clear() also deletes the old actions, as the menu owns them. Each new action holds its own
	// copy of the path, because the list read here is gone when the action is chosen.
	fRecentMenu->clear();
	QStringList recent = QSettings().value("recent").toStringList();
	for (const QString& path : recent)
		fRecentMenu->addAction(path, this, [this, path]() { OpenArchive(path); });
	fRecentMenu->setEnabled(!recent.isEmpty());
}

// Moves the entries out of the add-on's list without deleting them, since the model goes on
// showing them while the new listing is read. BList::MakeEmpty() drops the pointers alone, so the
// ClearEntries() in the open job no longer finds these entries, and fRetired owns them from here
// on.
void ArchiveWindow::RetireEntries()
{
	if (fArchiver == nullptr)
		return;
	BList* list = fArchiver->EntriesList();
	for (int32 i = 0; i < list->CountItems(); i++)
		fRetired.push_back(static_cast<ArchiveEntry*>(list->ItemAt(i)));
	list->MakeEmpty();
}

// To be called once the model no longer refers to the old entries: OpenDone() does so right after
// SetIndex(), the destructor after setting a null index.
void ArchiveWindow::FreeRetired()
{
	for (ArchiveEntry* entry : fRetired)
		delete entry;
	fRetired.clear();
	fRetired.shrink_to_fit();
}

// Progress

void ArchiveWindow::BeginProgress(const QString& verb, double total, bool cancellable)
{
	fVerb = verb;
	fTotal = total;
	// Clears what the relay kept from the run before, so that neither an old member name nor old
	// errors show up in this one.
	fRelay->Reset();
	fProgressLabel->setText(verb);
	// A range of 0 to 0 makes Qt show a busy bar without a percentage, for work whose size is not
	// known. Otherwise the bar counts in thousandths of the total.
	fProgressBar->setRange(0, total > 0 ? 1000 : 0);
	fProgressBar->setValue(0);
	fCancelButton->setEnabled(cancellable);
	fCancelButton->setVisible(cancellable);
	fProgressArea->show();
	fProgressTimer->start();
	UpdateActions();
}

void ArchiveWindow::ShowProgress()
{
	ProgressRelay::State state = fRelay->Current();
	// Leaves the "Cancelling..." text in place; a late report from the tool would otherwise
	// replace it with a member's name.
	if (fWorker->Cancelling())
		return;
	QString name = EscapedName(state.current.data(), state.current.size());
	fProgressLabel->setText(name.isEmpty() ? fVerb : fVerb + ": " + name);
	// With 50 of 200 done the bar stands at 250 of 1000. The cap keeps it at the end when the tool
	// reports more steps than were counted beforehand.
	if (fTotal > 0)
		fProgressBar->setValue((int)std::min(1000.0, state.done * 1000 / fTotal));
}

void ArchiveWindow::EndProgress()
{
	fProgressTimer->stop();
	fProgressArea->hide();
	UpdateActions();
}

// The way to the worker for each operation in this window. False means that the worker was busy
// and neither job nor done will be called; true means started, not succeeded. The job should do
// the slow work and leave the widgets to done, which gets the job's status.
bool ArchiveWindow::Run(const QString& verb, double total, bool cancellable, Worker::Job job,
	std::function<void(status_t)> done)
{
	if (fWorker->Busy())
		return false;
	BeginProgress(verb, total, cancellable);
	// The order counts: progress ends first because done may start another Run(), as the overwrite
	// check before an extraction does. The close comes last; if done has started new work,
	// closeEvent() cancels that too and the window waits for it in turn.
	fWorker->Start(std::move(job), [this, done = std::move(done)](status_t result) {
		EndProgress();
		done(result);
		UpdateStatus();
		if (fCloseWhenDone)
			close();
	});
	return true;
}

// The add-on's collected error text, or an empty one when there is no add-on or no text. Read it
// before the next job, since jobs begin by clearing it.
QString ArchiveWindow::ToolText() const
{
	if (fArchiver == nullptr || fArchiver->ErrorText() == nullptr)
		return QString();
	return QString::fromUtf8(fArchiver->ErrorText()).trimmed();
}

// Shows the box with open(), which returns at once, so callers carry on while it is visible. The
// box deletes itself when closed. Details go behind Qt's button for more text and are left out
// when empty.
void ArchiveWindow::ShowFailure(const QString& what, status_t result, const QString& details)
{
	auto* box = new QMessageBox(QMessageBox::Warning, tr("Archive Manager"),
		what + "\n" + QString::fromStdString(StatusInWords(result)),
		QMessageBox::Ok, this);
	box->setObjectName("failureDialog");
	box->setAttribute(Qt::WA_DeleteOnClose);
	if (!details.isEmpty())
		box->setDetailedText(details);
	box->open();
}

// The text must hold a %1 for the format's name, and fArchiver must not be null, which callers
// check first. The result is false in each case, so that a caller can refuse and return in one
// statement.
bool ArchiveWindow::Refuse(const QString& why)
{
	ShowFailure(why.arg(QString::fromUtf8(fArchiver->ArchiveType())), RESULT_NOT_SUPPORTED,
		QString());
	return false;
}

// Returns at once; the operation is continued by then, which runs after the password has been
// given to the add-on. When the user cancels, then is dropped and a message in the status bar is
// all that follows.
void ArchiveWindow::AskPassword(bool wrongBefore, std::function<void()> then)
{
	auto* dialog = new QInputDialog(this);
	dialog->setObjectName("passwordDialog");
	dialog->setAttribute(Qt::WA_DeleteOnClose);
	dialog->setWindowTitle(tr("Password"));
	dialog->setLabelText((wrongBefore ? tr("The password was wrong. ") : QString())
		+ tr("%1 is encrypted. Password:").arg(LeafOf(fArchivePath)));
	dialog->setTextEchoMode(QLineEdit::Password);
	// Tells input methods that this is secret text, so that they neither offer completions nor
	// remember it.
	dialog->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
	connect(dialog, &QInputDialog::finished, this, [this, dialog, then](int answer) {
		QByteArray password = dialog->textValue().toUtf8();
		// Empties the dialog's field, since the dialog lives until it is deleted after closing;
		// the UTF-8 copy is wiped on both ways out.
		dialog->setTextValue(QString());
		if (answer != QDialog::Accepted || fArchiver == nullptr) {
			Wipe(password);
			statusBar()->showMessage(tr("%1 needs its password").arg(LeafOf(fArchivePath)),
				10000);
			return;
		}
		// Has to come before then(), which typically repeats the operation and finds the password
		// set this time.
		fArchiver->SetPassword(password.constData());
		Wipe(password);
		then();
	});
	dialog->open();
}

// Opening

void ArchiveWindow::ChooseAndOpen()
{
	// Starts beside the open archive, or in the home folder when none is open.
	QString path = QFileDialog::getOpenFileName(this, tr("Open Archive"),
		fArchivePath.empty() ? QDir::homePath() : QFileInfo(ArchivePath()).absolutePath());
	if (!path.isEmpty())
		OpenArchive(path);
}

// Reads the listing in a job and leaves everything visible to OpenDone(). True means that reading
// has started; the outcome comes with operationDone("open").
bool ArchiveWindow::OpenArchive(const QString& path)
{
	if (fWorker->Busy())
		return false;
	std::string file = QFileInfo(path).absoluteFilePath().toStdString();
	// Compares absolute paths, so a relative spelling of the open archive still counts as the same
	// one and keeps its password.
	bool same = file == fArchivePath;
	RetireEntries();
	// The three holders carry results from the job to the completion. They are shared pointers
	// because std::function needs copyable captures, and a unique_ptr captured directly would not
	// be copyable.
	auto index = std::make_shared<std::unique_ptr<EntryIndex>>();
	auto chosen = std::make_shared<Archiver*>(nullptr);
	auto sniffed = std::make_shared<std::string>();
	return Run(tr("Reading %1").arg(LeafOf(file)), 0, false,
		[this, file, same, index, chosen, sniffed](BMessenger*, volatile bool*) -> status_t {
			struct stat info;
			// stat() follows links, so a link to an archive is accepted, while a folder, a device
			// or a missing file ends here before an add-on sees it.
			if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
				return RESULT_ARCHIVE_MISSING;
			Archiver* archiver = fCatalog.ForArchive(file, *sniffed);
			if (archiver == nullptr)
				return RESULT_NOT_SUPPORTED;
			*chosen = archiver;
			// Add-on objects are reused between archives, so the password of one must not be
			// carried to the next. Opening the same file with the same add-on keeps it: that is
			// how the retry after AskPassword() and the listing after a change get through.
			if (!same || archiver != fArchiver)
				archiver->SetPassword("");
			if (archiver->InitCheck() == RESULT_BINARY_MISSING)
				return RESULT_BINARY_MISSING;
			// The listing only grows in the add-on: it is emptied before an Open.
			archiver->ClearEntries();
			archiver->ClearErrorText();
			entry_ref ref;
			get_ref_for_path(file.c_str(), &ref);
			status_t result = archiver->Open(&ref, nullptr);
			// The entries are taken whatever Open() returned, so the part of a listing that was
			// read before a failure can still be shown. The index gets pointers; the objects stay
			// in the add-on's list.
			BList* list = archiver->EntriesList();
			std::vector<ArchiveEntry*> entries((size_t)list->CountItems());
			for (int32 i = 0; i < list->CountItems(); i++)
				entries[i] = static_cast<ArchiveEntry*>(list->ItemAt(i));
			*index = std::make_unique<EntryIndex>(std::move(entries));
			return result;
		},
		[this, file, index, chosen, sniffed](status_t result) {
			OpenDone(file, *chosen, std::move(*index), result, *sniffed);
		});
}

// Shows the result of an open. With a null archiver the window returns to its empty state; with an
// add-on that failed, the path and whatever was listed stay, so that a password or another try can
// follow.
void ArchiveWindow::OpenDone(const std::string& path, Archiver* archiver,
	std::unique_ptr<EntryIndex> index, status_t result, const std::string& sniffed)
{
	bool changed = archiver != fArchiver;
	fArchiver = archiver;
	fArchivePath = archiver != nullptr ? path : std::string();
	// Must come before FreeRetired(): until this call the model still points at the entries that
	// are about to be deleted. The index may be null here too, when the job stopped before reading
	// a listing.
	fModel->SetIndex(archiver != nullptr ? std::move(index) : nullptr);
	FreeRetired();
	ApplyColumns();
	if (changed || archiver != nullptr)
		RebuildSettingsMenu();
	setWindowTitle(archiver != nullptr ? tr("%1 - Archive Manager").arg(LeafOf(path))
		: tr("Archive Manager"));
	// A small archive is shown whole, a larger one with its only top folder open.
	const EntryIndex* shown = fModel->Index();
	if (shown != nullptr && shown->Entries().size() <= kExpandedWhole)
		fView->expandAll();
	else if (fModel->rowCount() == 1)
		fView->expand(fModel->index(0, 0));
	// Done after the expanding above, so that the widths take the rows now visible into account.
	// The name column is skipped because it stretches.
	for (int column = kSizeColumn; column < kEntryColumnCount; column++)
		fView->resizeColumnToContents(column);
	QString name = LeafOf(path);
	// A file that no add-on takes, or that is not there, is kept out of the recent list; an
	// archive that failed for another reason, such as its password, is remembered.
	if (archiver != nullptr && result != RESULT_ARCHIVE_MISSING)
		AddRecent(QString::fromStdString(path));
	UpdateActions();
	UpdateStatus();
	if (result == RESULT_PASSWORD_ERROR && archiver != nullptr && archiver->SupportsPassword()) {
		QString file = QString::fromStdString(path);
		// A password already set means that the one tried was wrong, which changes the dialog's
		// wording. The retry keeps the new password because path and add-on are by now the
		// window's own.
		AskPassword(!archiver->Password().IsEmpty(), [this, file]() { OpenArchive(file); });
	} else if (result == RESULT_NOT_SUPPORTED) {
		ShowFailure(tr("No add-on takes %1%2.").arg(name, sniffed.empty() ? QString()
			: " (" + QString::fromStdString(sniffed) + ")"), result, QString());
	} else if (result == RESULT_ARCHIVE_MISSING) {
		ShowFailure(tr("%1 is not a file.").arg(QString::fromStdString(path)), result, QString());
	} else if (result == RESULT_BINARY_MISSING) {
		ShowFailure(tr("The %1 add-on needs a tool that is not installed (see 'archive formats').")
			.arg(QString::fromUtf8(archiver->ArchiveType())), result, QString());
	} else if (result != RESULT_DONE)
		ShowFailure(tr("Cannot read %1.").arg(name), result, ToolText());
	else if (const char* warned = archiver->ErrorText(); warned != nullptr && *warned != '\0')
		statusBar()->showMessage(tr("The tool warned: %1").arg(ToolText()), 10000);
	// Sent last, when the window already shows the new state; Reopen() relies on it to report the
	// change that came before.
	emit operationDone("open", result);
}

// Lists the archive again after a change and holds back the change's own report until the listing
// is done, so that whoever hears "add" or "delete" finds the new members in the window.
void ArchiveWindow::Reopen(const QString& what, status_t result)
{
	// The listing after a change, the change's outcome reported after it.
	QString path = ArchivePath();
	auto connection = std::make_shared<QMetaObject::Connection>();
	*connection = connect(this, &ArchiveWindow::operationDone, this,
		[this, what, result, connection](const QString& done, int) {
			if (done != "open")
				return;
			// Makes the connection serve once; otherwise each later open would report this change
			// again. The handle sits in a shared pointer because the lambda has to exist before
			// connect() returns it.
			disconnect(*connection);
			emit operationDone(what, result);
		});
	if (!OpenArchive(path)) {
		// The open could not start and no "open" signal will follow from it, so the outcome is
		// reported here.
		disconnect(*connection);
		emit operationDone(what, result);
	}
}

// Extracting

void ArchiveWindow::ChooseAndExtract(bool selectedOnly)
{
	if (fArchiver == nullptr || fWorker->Busy())
		return;
	// Offers the last folder used, or the archive's own folder the first time.
	QString start = QSettings().value("lastDestination",
		QFileInfo(ArchivePath()).absolutePath()).toString();
	QString folder = QFileDialog::getExistingDirectory(this, tr("Extract To"), start);
	if (folder.isEmpty())
		return;
	QSettings().setValue("lastDestination", folder);
	ExtractTo(folder, selectedOnly);
}

// Settles where to extract and whether a password is needed, then hands over to Extract(). True
// means that the extraction was begun or the password asked for, not that members have been
// written.
bool ArchiveWindow::ExtractTo(const QString& destination, bool selectedOnly)
{
	if (fArchiver == nullptr || fWorker->Busy() || fModel->Index() == nullptr)
		return false;
	std::vector<std::string> members;
	if (selectedOnly) {
		members = fModel->MemberPaths(fView->selectionModel()->selectedRows());
		// An empty list must stop here: it means nothing was selected, not that everything is
		// wanted.
		if (members.empty())
			return false;
	}
	// mkpath() also succeeds for a folder that exists. It has to run before canonicalFilePath(),
	// which gives an empty text for a path that does not exist.
	if (!QDir().mkpath(destination)) {
		ShowFailure(tr("Cannot make the folder %1.").arg(destination), RESULT_DEST_MISSING,
			QString());
		return false;
	}
	std::string folder = QFileInfo(destination).canonicalFilePath().toStdString();
	std::string target = folder;
	bool ownFolder = false;
	if (!selectedOnly) {
		// The folder is made only when the tool is about to write: here a free name for it.
		if (NeedsOwnFolder(fModel->Index()->TopCount(), false)) {
			struct stat info;
			int attempt = 0;
			// Counts attempt up from 0 until a name is free. lstat() does not follow links, so a
			// dangling link counts as taken too.
			do
				target = OwnFolderName(folder, fArchivePath, fArchiver->ArchiveExtension(),
					attempt++);
			while (lstat(target.c_str(), &info) == 0);
			ownFolder = true;
		}
	}
	if (fArchiver->SupportsPassword() && fArchiver->PasswordRequired()
		&& fArchiver->Password().IsEmpty()) {
		AskPassword(false, [this, target, members, selectedOnly, ownFolder]() {
			Extract(target, members, !selectedOnly, ownFolder);
		});
		return true;
	}
	Extract(target, members, !selectedOnly, ownFolder);
	return true;
}

void ArchiveWindow::Extract(const std::string& target, const std::vector<std::string>& members,
	bool whole, bool ownFolder)
{
	// First what would be overwritten: nothing is, without the user's word.
	auto inTheWay = std::make_shared<std::vector<std::string>>();
	// The second step, kept as a value so that it can start straight from the check's completion
	// or later from the overwrite dialog, when this call has long returned.
	auto run = [this, target, members, whole, ownFolder]() {
		// The folder of its own is made only now, when the tool is about to write into it.
		if (ownFolder && mkdir(target.c_str(), 0777) != 0) {
			// mkdir() also fails when the name was taken after ExtractTo() chose it; nothing is
			// then written into a folder that is not the extraction's own.
			ShowFailure(tr("Cannot make the folder %1.").arg(QString::fromStdString(target)),
				RESULT_DEST_MISSING, QString::fromUtf8(strerror(errno)));
			emit operationDone("extract", RESULT_DEST_MISSING);
			return;
		}
		// Folders among the named members may send no progress: the bar is then short of
		// its end when the run is.
		double total = whole ? (double)fModel->Index()->FileCount() : (double)members.size();
		Run(tr("Extracting"), total, true,
			[this, target, members, whole](BMessenger* progress, volatile bool* cancel) {
				return ExtractNow(target, members, whole, progress, cancel);
			},
			[this, target, members, whole, ownFolder](status_t result) {
				if (result != RESULT_DONE && ownFolder)
					rmdir(target.c_str());	// only when it stayed empty
				QString where = QString::fromStdString(target);
				if (result == RESULT_PASSWORD_ERROR && fArchiver->SupportsPassword()) {
					AskPassword(true, [this, target, members, whole, ownFolder]() {
						Extract(target, members, whole, ownFolder);
					});
				} else if (result == RESULT_CANCELLED)
					statusBar()->showMessage(tr("Extraction cancelled"), 10000);
				else if (result != RESULT_DONE) {
					// Joins the add-on's error text with the errors the relay collected during the
					// run, since a tool's complaints can come by either way.
					QString details = ToolText();
					for (const std::string& error : fRelay->Current().errors)
						details += "\n" + QString::fromUtf8(error.c_str());
					ShowFailure(tr("Cannot extract %1 into %2.").arg(LeafOf(fArchivePath), where),
						result, details.trimmed());
				} else
					statusBar()->showMessage(tr("Extracted into %1").arg(where), 10000);
				emit operationDone("extract", result);
			});
	};
	// The job reads the index's own vector, not a copy. That holds because the index is replaced
	// by an open, and OpenArchive() refuses while this job keeps the worker busy.
	const std::vector<ArchiveEntry*>* entries = &fModel->Index()->Entries();
	Run(tr("Checking %1").arg(QString::fromStdString(target)), 0, false,
		[target, members, whole, entries, inTheWay](BMessenger*, volatile bool*) -> status_t {
			std::set<std::string> named(members.begin(), members.end());
			std::vector<MemberToWrite> toWrite;
			for (const ArchiveEntry* entry : *entries) {
				// An entry without a path cannot be compared with anything on disk. For a partial
				// extraction the set of names makes each lookup quick even with a long listing.
				if (entry->fPathStr == nullptr || (!whole && named.count(entry->fPathStr) == 0))
					continue;
				std::string path = entry->fPathStr;
				// A member counts as a folder by its flag or by a trailing slash, so "docs/" is
				// one even when the listing did not mark it.
				toWrite.push_back({path, entry->fIsDir || (!path.empty() && path.back() == '/')});
			}
			*inTheWay = MembersInTheWay(target, toWrite);
			return RESULT_DONE;
		},
		[this, inTheWay, run, target](status_t) {
			if (inTheWay->empty()) {
				run();
				return;
			}
			QStringList names;
			// Names at most five members so that the box stays small: with 7 in the way it shows
			// five and "and 2 more".
			for (size_t i = 0; i < inTheWay->size() && i < 5; i++)
				names << EscapedName((*inTheWay)[i].data(), (*inTheWay)[i].size());
			if (inTheWay->size() > 5)
				names << tr("and %1 more").arg(inTheWay->size() - 5);
			auto* box = new QMessageBox(QMessageBox::Question, tr("Overwrite?"),
				tr("These would be overwritten in %1:\n%2")
					.arg(QString::fromStdString(target), names.join("\n")),
				QMessageBox::NoButton, this);
			box->setObjectName("overwriteDialog");
			box->setAttribute(Qt::WA_DeleteOnClose);
			QPushButton* overwrite = box->addButton(tr("Overwrite"), QMessageBox::AcceptRole);
			box->addButton(QMessageBox::Cancel);
			connect(box, &QMessageBox::finished, this, [this, box, overwrite, run](int) {
				// Compares the button itself; closing the box in another way counts as a refusal
				// and is reported as a cancelled extraction.
				if (box->clickedButton() == overwrite)
					run();
				else
					emit operationDone("extract", RESULT_CANCELLED);
			});
			box->open();
		});
}

// The part of an extraction that runs as a job, shared by Extract() and ExtractForDrag(). A null
// member list asks the add-on for the whole archive; otherwise members go in batches, and the
// first batch that fails ends the work with its status. What earlier batches wrote stays on disk.
status_t ArchiveWindow::ExtractNow(const std::string& target,
	const std::vector<std::string>& members, bool whole, BMessenger* progress,
	volatile bool* cancel)
{
	fArchiver->ClearErrorText();
	entry_ref destination;
	get_ref_for_path(target.c_str(), &destination);
	if (whole)
		return fArchiver->Extract(&destination, nullptr, progress, cancel);
	status_t result = RESULT_DONE;
	for (const std::vector<std::string>& batch : SplitIntoBatches(members, MemberBudget())) {
		// Checked between batches, so that a cancel which arrives as one batch finishes does not
		// start the next.
		if (*cancel)
			return RESULT_CANCELLED;
		BMessage request = PathsMessage(batch);
		result = fArchiver->Extract(&destination, &request, progress, cancel);
		if (result != RESULT_DONE)
			break;
	}
	return result;
}

// Extracts the dragged rows and returns their URLs in one call, because the drop target waits for
// the data. An empty list stands for each kind of failure.
QList<QUrl> ArchiveWindow::ExtractForDrag(const QModelIndexList& rows)
{
	std::vector<std::string> members = fModel->MemberPaths(rows);
	if (fArchiver == nullptr || fWorker->Busy() || members.empty())
		return {};
	if (fArchiver->PasswordRequired() && fArchiver->Password().IsEmpty()) {
		statusBar()->showMessage(tr("Extract encrypted members with Extract Selected: they need "
			"the password first"), 10000);
		return {};
	}
	// A private folder of the window's, kept until it closes: the file manager copies from it
	// while the drop lasts.
	QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/archive-manager-drag-XXXXXX";
	// mkdtemp() replaces the X's in the array itself and makes the folder accessible to its owner
	// alone. The folder is noted right away, so the destructor removes it even if the extraction
	// fails.
	if (mkdtemp(pattern.data()) == nullptr)
		return {};
	std::string folder = pattern.constData();
	fDragFolders.push_back(folder);
	status_t result = RESULT_ERRORS_FOUND;
	// Turns the asynchronous Run() into a wait while events are still handled, so the progress
	// area and the Cancel button work. The completion may capture locals by reference because this
	// function stays in exec() until it calls quit().
	QEventLoop wait;
	bool started = Run(tr("Extracting"), (double)members.size(), true,
		[this, folder, members](BMessenger* progress, volatile bool* cancel) {
			return ExtractNow(folder, members, false, progress, cancel);
		},
		[&](status_t done) {
			result = done;
			wait.quit();
		});
	if (!started)
		return {};
	wait.exec();
	if (result != RESULT_DONE) {
		ShowFailure(tr("Cannot extract the members dragged out."), result, ToolText());
		return {};
	}
	QList<QUrl> urls;
	std::set<std::string> places;
	// A selected row can appear once for each column, so the first column stands for it; the set
	// drops places that occur twice.
	for (const QModelIndex& row : rows)
		if (row.column() == 0)
			places.insert(fModel->PlaceOf(row));
	for (const std::string& place : places) {
		std::string path = folder + "/" + place;
		struct stat info;
		// Offers just what is really on disk, so a member the tool skipped gives no dead URL.
		// lstat() lets an extracted link count by itself, even when its target is missing.
		if (lstat(path.c_str(), &info) == 0)
			urls << QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
	}
	return urls;
}

// Adding

void ArchiveWindow::ChooseAndAdd(bool folders)
{
	if (fArchiver == nullptr || fWorker->Busy())
		return;
	QStringList paths;
	if (folders) {
		QString folder = QFileDialog::getExistingDirectory(this, tr("Add Folder"));
		if (!folder.isEmpty())
			paths << folder;
	} else
		paths = QFileDialog::getOpenFileNames(this, tr("Add Files"));
	if (!paths.isEmpty())
		AddPaths(paths);
}

// Checks and groups the paths first, so a missing file ends the call before the archive is
// touched. True means that adding has started or that the password is being asked for; the retry
// calls this method again with the same paths.
bool ArchiveWindow::AddPaths(const QStringList& paths)
{
	if (fArchiver == nullptr || fWorker->Busy() || paths.isEmpty())
		return false;
	if (!fArchiver->CanAddFiles())
		return Refuse(tr("The %1 add-on cannot add to this archive."));
	// The add-ons take names relative to one folder: one Add for each folder they are in.
	std::map<std::string, std::vector<std::string>> byFolder;
	for (const QString& path : paths) {
		QFileInfo info(path);
		// exists() looks through a link, so a dangling one would seem to be missing; the second
		// test lets it be added as a link.
		if (!info.exists() && !info.isSymLink()) {
			ShowFailure(tr("There is no file %1.").arg(path), RESULT_ARCHIVE_MISSING, QString());
			return false;
		}
		QString absolute = info.absoluteFilePath();
		// "/home/u/a.txt" goes under the key "/home/u" with the name "a.txt", so all files of one
		// folder share a single Add.
		byFolder[QFileInfo(absolute).absolutePath().toStdString()].push_back(
			QFileInfo(absolute).fileName().toStdString());
	}
	if (fArchiver->SupportsPassword() && fArchiver->PasswordRequired()
		&& fArchiver->Password().IsEmpty()) {
		AskPassword(false, [this, paths]() { AddPaths(paths); });
		return true;
	}
	auto added = std::make_shared<int32>(0);
	return Run(tr("Adding"), 0, true,
		[this, byFolder, added](BMessenger* progress, volatile bool* cancel) {
			fArchiver->ClearErrorText();
			status_t result = RESULT_DONE;
			for (const auto& [folder, names] : byFolder) {
				BMessage files = PathsMessage(names);
				BMessage addedPaths('addd');
				result = fArchiver->Add(false, folder.c_str(), &files, &addedPaths, progress,
					cancel);
				*added += CountPaths(addedPaths);
				// A failing folder ends the loop; folders later in the map's sorted order are not
				// tried.
				if (result != RESULT_DONE)
					break;
			}
			return result;
		},
		[this, added](status_t result) {
			if (result == RESULT_CANCELLED)
				statusBar()->showMessage(tr("Adding cancelled: the archive is as it was"), 10000);
			else if (result != RESULT_DONE)
				ShowFailure(tr("Cannot add to %1.").arg(LeafOf(fArchivePath)), result, ToolText());
			else
				statusBar()->showMessage(tr("Added %1").arg(Members(*added)), 10000);
			// Also after a failure, since folders handled earlier may have changed the archive. It
			// follows the messages because the open clears the error text that they show.
			Reopen("add", result);
		});
}

// Deleting

void ArchiveWindow::ConfirmDelete()
{
	if (fArchiver == nullptr || fWorker->Busy())
		return;
	// The members are fixed before the question is asked, so what gets deleted is what the box
	// counted, whatever happens to the selection meanwhile.
	std::vector<std::string> members = fModel->MemberPaths(fView->selectionModel()->selectedRows());
	if (members.empty())
		return;
	auto* box = new QMessageBox(QMessageBox::Question, tr("Delete"),
		tr("Delete %1 from %2?").arg(Members((qint64)members.size()), LeafOf(fArchivePath)),
		QMessageBox::Yes | QMessageBox::Cancel, this);
	box->setObjectName("deleteDialog");
	box->setAttribute(Qt::WA_DeleteOnClose);
	connect(box, &QMessageBox::finished, this, [this, box, members](int) {
		if (box->clickedButton() == box->button(QMessageBox::Yes))
			DeleteMembers(members);
	});
	box->open();
}

// Deletes without asking; ConfirmDelete() puts the question first. False means that nothing was
// started.
bool ArchiveWindow::DeleteMembers(const std::vector<std::string>& members)
{
	if (fArchiver == nullptr || fWorker->Busy() || members.empty())
		return false;
	if (!fArchiver->CanDeleteFiles())
		return Refuse(tr("The %1 format cannot delete members."));
	auto report = std::make_shared<QString>();
	return Run(tr("Deleting"), (double)members.size(), true,
		[this, members, report](BMessenger* progress, volatile bool* cancel) {
			fArchiver->ClearErrorText();
			status_t result = RESULT_DONE;
			for (const std::vector<std::string>& batch : SplitIntoBatches(members, MemberBudget())) {
				// The cast gives each return of the lambda the same type, which the deduced return
				// type requires.
				if (*cancel)
					return (status_t)RESULT_CANCELLED;
				BMessage request = PathsMessage(batch);
				HandedText text;
				// Each batch has a HandedText of its own, freed at the end of its round. The
				// report is replaced every time, so after a failure it holds the text of the batch
				// that failed.
				result = fArchiver->Delete(text.text, &request, progress, cancel);
				*report = text.Shown();
				if (result != RESULT_DONE)
					break;
			}
			return result;
		},
		[this, report, members](status_t result) {
			if (result == RESULT_CANCELLED)
				statusBar()->showMessage(tr("Deleting cancelled: the archive is as it was"), 10000);
			else if (result != RESULT_DONE)
				ShowFailure(tr("Cannot delete from %1.").arg(LeafOf(fArchivePath)), result,
					(report->trimmed() + "\n" + ToolText()).trimmed());
			else
				statusBar()->showMessage(tr("Deleted %1").arg(Members((qint64)members.size())),
					10000);
			Reopen("delete", result);
		});
}

// Testing and comments

bool ArchiveWindow::TestArchive()
{
	if (fArchiver == nullptr || fModel->Index() == nullptr)
		return false;
	if (fArchiver->SupportsPassword() && fArchiver->PasswordRequired()
		&& fArchiver->Password().IsEmpty()) {
		AskPassword(false, [this]() { TestArchive(); });
		return true;
	}
	auto report = std::make_shared<QString>();
	return Run(tr("Testing"), (double)fModel->Index()->FileCount(), true,
		[this, report](BMessenger* progress, volatile bool* cancel) {
			fArchiver->ClearErrorText();
			HandedText text;
			status_t result = fArchiver->Test(text.text, progress, cancel);
			*report = text.Shown();
			return result;
		},
		[this, report](status_t result) {
			QString name = LeafOf(fArchivePath);
			if (result == RESULT_CANCELLED)
				statusBar()->showMessage(tr("Test cancelled"), 10000);
			else if (result == RESULT_NOT_SUPPORTED)
				ShowFailure(tr("The %1 format has no test.")
					.arg(QString::fromUtf8(fArchiver->ArchiveType())), result, QString());
			else {
				auto* box = new QMessageBox(result == RESULT_DONE ? QMessageBox::Information
					: QMessageBox::Warning, tr("Test"), result == RESULT_DONE
					? tr("%1: test passed.").arg(name)
					: tr("%1 did not pass the test.\n%2").arg(name,
						QString::fromStdString(StatusInWords(result))),
					QMessageBox::Ok, this);
				box->setObjectName("testDialog");
				box->setAttribute(Qt::WA_DeleteOnClose);
				// Joins the report and the error text; the outer trimmed() removes the line break
				// that remains when either is empty.
				QString details = (report->trimmed() + "\n" + ToolText()).trimmed();
				if (!details.isEmpty())
					box->setDetailedText(details);
				box->open();
			}
			emit operationDone("test", result);
		});
}

// Works in up to three steps: a job reads the comment, a dialog shows it, and a second job writes
// it if it was changed. Each step is started by the end of the one before.
bool ArchiveWindow::EditComment()
{
	if (fArchiver == nullptr)
		return false;
	// Holds the comment as read, first to fill the editor and then to tell whether the user
	// changed anything.
	auto comment = std::make_shared<QByteArray>();
	return Run(tr("Reading the comment"), 0, false,
		[this, comment](BMessenger*, volatile bool*) {
			fArchiver->ClearErrorText();
			HandedText text;
			status_t result = fArchiver->GetComment(text.text);
			// Copies the text before HandedText frees it. Null means that there is no comment, and
			// the array stays empty.
			if (text.text != nullptr)
				*comment = text.text;
			return result;
		},
		[this, comment](status_t result) {
			if (result != RESULT_DONE) {
				ShowFailure(tr("Cannot read the comment of %1.").arg(LeafOf(fArchivePath)),
					result, ToolText());
				emit operationDone("comment", result);
				return;
			}
			auto* dialog = new QDialog(this);
			dialog->setObjectName("commentDialog");
			dialog->setAttribute(Qt::WA_DeleteOnClose);
			dialog->setWindowTitle(tr("Comment of %1").arg(LeafOf(fArchivePath)));
			auto* editor = new QPlainTextEdit(QString::fromUtf8(*comment), dialog);
			editor->setObjectName("commentText");
			// Without write support the dialog still serves for reading: the editor is locked and
			// a single Close button replaces Save and Cancel.
			bool writable = fArchiver->SupportsComment();
			editor->setReadOnly(!writable);
			auto* buttons = new QDialogButtonBox(writable ? QDialogButtonBox::Save
				| QDialogButtonBox::Cancel : QDialogButtonBox::Close, dialog);
			auto* layout = new QVBoxLayout(dialog);
			layout->addWidget(editor);
			layout->addWidget(buttons);
			connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
			connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
			connect(dialog, &QDialog::finished, this, [this, editor, comment](int answer) {
				QByteArray text = editor->toPlainText().toUtf8();
				// Saving an unchanged text writes nothing, so the archive is not altered without
				// need; that and a cancelled dialog are both reported as done.
				if (answer != QDialog::Accepted || text == *comment) {
					emit operationDone("comment", RESULT_DONE);
					return;
				}
				Run(tr("Writing the comment"), 0, false,
					[this, text](BMessenger*, volatile bool*) {
						fArchiver->ClearErrorText();
						// SetComment() is given a buffer of its own that ends in NUL and can be
						// written to; the vector keeps it alive until the call returns.
						std::vector<char> buffer(text.begin(), text.end());
						buffer.push_back('\0');
						return fArchiver->SetComment(buffer.data(), fArchiver->TempDirectoryPath());
					},
					[this](status_t written) {
						if (written != RESULT_DONE)
							ShowFailure(tr("Cannot write the comment of %1.")
								.arg(LeafOf(fArchivePath)), written, ToolText());
						emit operationDone("comment", written);
					});
			});
			dialog->resize(480, 320);
			dialog->open();
		});
}

// Creating

void ArchiveWindow::ShowNewArchiveDialog()
{
	if (fWorker->Busy())
		return;
	auto* dialog = new QDialog(this);
	dialog->setObjectName("newArchiveDialog");
	dialog->setAttribute(Qt::WA_DeleteOnClose);
	dialog->setWindowTitle(tr("New Archive"));
	auto* name = new QLineEdit(dialog);
	auto* browse = new QPushButton(tr("Browse..."), dialog);
	auto* format = new QComboBox(dialog);
	// Each item carries the format's name as its text and its extension as its data, so
	// showSettings can rebuild the file name without asking the catalog.
	for (const LoadedModule& module : fCatalog.Modules())
		if (module.Usable())
			format->addItem(QString::fromStdString(module.type),
				QString::fromStdString(module.extension));
	auto* settings = new QToolButton(dialog);
	settings->setText(tr("Settings"));
	settings->setPopupMode(QToolButton::InstantPopup);
	auto* settingsMenu = new QMenu(settings);
	settings->setMenu(settingsMenu);
	auto* files = new QListWidget(dialog);
	auto* addFiles = new QPushButton(tr("Add Files..."), dialog);
	auto* addFolder = new QPushButton(tr("Add Folder..."), dialog);
	auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);

	// Brings the settings menu and the archive's name in line with the chosen format; it runs on
	// each change of format and once by hand before the dialog opens.
	auto showSettings = [this, format, settingsMenu, name]() {
		QString type = format->currentText();
		Archiver* archiver = fCatalog.ByType(type.toStdString());
		if (archiver != nullptr && fSettingsApplied.insert(archiver).second)
			SettingsMenu::ApplyRemembered(archiver->SettingsMenu(), type);
		SettingsMenu::Fill(settingsMenu, archiver ? archiver->SettingsMenu() : nullptr, type);
		// The name follows the format's extension.
		QString current = name->text();
		QString extension = format->currentData().toString();
		if (!current.isEmpty() && !extension.isEmpty()) {
			QFileInfo info(current);
			// Cuts the name at its first dot so that double extensions go as a whole:
			// "/home/u/pics.tar.gz" becomes "pics.tar", then "pics", and with zip chosen
			// "/home/u/pics.zip".
			QString stem = info.completeBaseName().section('.', 0, 0);
			name->setText(QDir(info.absolutePath()).filePath(stem + "." + extension));
		}
	};
	connect(format, &QComboBox::currentIndexChanged, dialog, showSettings);
	connect(browse, &QPushButton::clicked, dialog, [dialog, name]() {
		QString path = QFileDialog::getSaveFileName(dialog, tr("New Archive"), name->text());
		if (!path.isEmpty())
			name->setText(path);
	});
	connect(addFiles, &QPushButton::clicked, dialog, [dialog, files]() {
		files->addItems(QFileDialog::getOpenFileNames(dialog, tr("Add Files")));
	});
	connect(addFolder, &QPushButton::clicked, dialog, [dialog, files]() {
		QString folder = QFileDialog::getExistingDirectory(dialog, tr("Add Folder"));
		if (!folder.isEmpty())
			files->addItem(folder);
	});
	connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, name, format, files]() {
		QStringList paths;
		for (int i = 0; i < files->count(); i++)
			paths << files->item(i)->text();
		// Without a name or files the dialog stays open for the user to complete.
		if (name->text().isEmpty() || paths.isEmpty())
			return;
		// Closes the dialog before the work starts. Its deletion waits for the event loop, so the
		// fields can still be read on the next line.
		dialog->accept();
		CreateArchive(name->text(), format->currentText(), paths);
	});
	connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

	auto* form = new QFormLayout();
	auto* nameRow = new QHBoxLayout();
	nameRow->addWidget(name, 1);
	nameRow->addWidget(browse);
	form->addRow(tr("Archive:"), nameRow);
	auto* formatRow = new QHBoxLayout();
	formatRow->addWidget(format, 1);
	formatRow->addWidget(settings);
	form->addRow(tr("Format:"), formatRow);
	auto* fileButtons = new QHBoxLayout();
	fileButtons->addWidget(addFiles);
	fileButtons->addWidget(addFolder);
	fileButtons->addStretch(1);
	auto* layout = new QVBoxLayout(dialog);
	layout->addLayout(form);
	layout->addWidget(files, 1);
	layout->addLayout(fileButtons);
	layout->addWidget(buttons);
	int zip = format->findText("zip");
	if (zip >= 0)
		format->setCurrentIndex(zip);
	// setCurrentIndex() signals just a change, so nothing would have filled the menu if zip was
	// already the first format or is not there.
	showSettings();
	dialog->resize(520, 380);
	dialog->open();
}

// Builds the archive under a scratch name and renames it when the tool has finished, so a
// half-made archive never appears under the wanted name. True means that the work has started.
bool ArchiveWindow::CreateArchive(const QString& path, const QString& format,
	const QStringList& paths)
{
	if (fWorker->Busy() || paths.isEmpty())
		return false;
	std::string file = QFileInfo(path).absoluteFilePath().toStdString();
	struct stat info;
	// An existing file is refused before any work is done; lstat() makes a dangling link count as
	// existing too.
	if (lstat(file.c_str(), &info) == 0) {
		ShowFailure(tr("%1 exists already.").arg(path), RESULT_ERRORS_FOUND, QString());
		return false;
	}
	// An empty format leaves the choice to the file's name; otherwise the format wins, whatever
	// the extension says.
	Archiver* archiver = format.isEmpty() ? fCatalog.ForName(file)
		: fCatalog.ByType(format.toStdString());
	if (archiver == nullptr) {
		ShowFailure(tr("No format has the extension of %1.").arg(path), RESULT_NOT_SUPPORTED,
			QString());
		return false;
	}
	std::vector<std::pair<std::string, std::vector<std::string>>> groups;
	for (const QString& source : paths) {
		QFileInfo sourceInfo(source);
		std::string folder = sourceInfo.absolutePath().toStdString();
		std::string leaf = sourceInfo.fileName().toStdString();
		// Joins neighbours of the same folder and keeps the order given, unlike the sorted map in
		// AddPaths(). Files /a/x, /a/y, /b/z and /a/w make three groups, the folder /a coming
		// twice.
		if (groups.empty() || groups.back().first != folder)
			groups.push_back({folder, {}});
		groups.back().second.push_back(leaf);
	}
	// The settings of this format are those the user marked before.
	if (fSettingsApplied.insert(archiver).second)
		SettingsMenu::ApplyRemembered(archiver->SettingsMenu(),
			QString::fromUtf8(archiver->ArchiveType()));
	std::string scratch = ScratchNameFor(file);
	// The add-on object may still hold the password of an archive opened through it, and the new
	// archive must not take that over.
	archiver->SetPassword("");
	return Run(tr("Creating %1").arg(LeafOf(file)), 0, true,
		[archiver, groups, scratch, file](BMessenger* progress, volatile bool* cancel) {
			archiver->ClearErrorText();
			BPath scratchPath(scratch.c_str());
			status_t result = RESULT_DONE;
			for (size_t i = 0; i < groups.size() && result == RESULT_DONE; i++) {
				BMessage files = PathsMessage(groups[i].second);
				BMessage added('addd');
				// The first group makes the archive and the others are added to it. The added
				// paths are not looked at, but the calls need a message to put them in.
				result = i == 0 ? archiver->Create(&scratchPath, groups[i].first.c_str(), &files,
						&added, progress, cancel)
					: archiver->Add(false, groups[i].first.c_str(), &files, &added, progress,
						cancel);
			}
			struct stat made;
			// Success is believed once the file is really there; a tool that reports success
			// without writing one counts as failed.
			if (result == RESULT_DONE && lstat(scratch.c_str(), &made) != 0)
				result = RESULT_ERRORS_FOUND;
			if (result == RESULT_DONE && rename(scratch.c_str(), file.c_str()) != 0)
				result = RESULT_ERRORS_FOUND;
			// Removes what a failed or cancelled run left behind; if no file was made, unlink()
			// fails without harm.
			if (result != RESULT_DONE)
				unlink(scratch.c_str());
			return result;
		},
		[this, archiver, file, path, scratch](status_t result) {
			// The add-on object now names the new archive (or its scratch name): the new one is
			// opened, or what the window showed through the same object is opened again.
			bool reopen = archiver == fArchiver && !fArchivePath.empty();
			if (result == RESULT_DONE || reopen) {
				QString shown = result == RESULT_DONE ? path : ArchivePath();
				// Waits for the next turn of the event loop, so this completion, its messages and
				// the "create" signal are through before the open starts a new run.
				QTimer::singleShot(0, this, [this, shown]() { OpenArchive(shown); });
			}
			if (result == RESULT_CANCELLED)
				statusBar()->showMessage(tr("Creating cancelled: no archive made"), 10000);
			else if (result != RESULT_DONE) {
				// The tool knew the archive by its scratch name only.
				QString text = QString::fromUtf8(archiver->ErrorText())
					.replace(QString::fromStdString(scratch), QString::fromStdString(file));
				ShowFailure(tr("Cannot create %1.").arg(path), result, text.trimmed());
			}
			emit operationDone("create", result);
		});
}

// Drops and closing

MemberView::MemberView(ArchiveWindow* window)
	: QTreeView(window),
	  fWindow(window)
{
}

// Replaces the view's own drag so that the data is a MemberDragData, which extracts on demand.
// Copy is the single action offered, so a drop target cannot ask for a move out of the archive.
// The drag takes over the data object.
void MemberView::startDrag(Qt::DropActions)
{
	QModelIndexList rows = selectionModel()->selectedRows();
	if (rows.isEmpty())
		return;
	auto* drag = new QDrag(this);
	drag->setMimeData(new MemberDragData(fWindow, rows));
	drag->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32));
	drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ArchiveWindow::dragEnterEvent(QDragEnterEvent* event)
{
	if (event->mimeData()->hasUrls())
		event->acceptProposedAction();
}

void ArchiveWindow::dropEvent(QDropEvent* event)
{
	QStringList paths;
	// URLs that name no local file are left out, and if none remains the drop is not accepted.
	for (const QUrl& url : event->mimeData()->urls())
		if (url.isLocalFile())
			paths << url.toLocalFile();
	if (paths.isEmpty() || fWorker->Busy())
		return;
	event->acceptProposedAction();
	// Onto an open archive: added to it; else the first file is opened.
	if (fArchiver != nullptr && !fArchivePath.empty())
		AddPaths(paths);
	else
		OpenArchive(paths.front());
}

// Takes drags of files over the tree before the view sees them; returning true keeps the view from
// refusing them. Other events go on to the base class.
bool ArchiveWindow::eventFilter(QObject* watched, QEvent* event)
{
	if (watched == fView->viewport()) {
		switch (event->type()) {
			case QEvent::DragEnter:
			case QEvent::DragMove: {
				// One cast serves both cases because QDragEnterEvent derives from QDragMoveEvent.
				// Both must be accepted: the pointer's moves are asked about again after it has
				// entered.
				auto* drag = static_cast<QDragMoveEvent*>(event);
				// Members dragged within the window are no files to add.
				if (drag->mimeData()->hasUrls() && drag->source() == nullptr) {
					drag->acceptProposedAction();
					return true;
				}
				break;
			}
			case QEvent::Drop: {
				auto* drop = static_cast<QDropEvent*>(event);
				// source() is null when the drag comes from another application, which is what
				// tells files from outside from members of this window.
				if (drop->mimeData()->hasUrls() && drop->source() == nullptr) {
					dropEvent(drop);
					return true;
				}
				break;
			}
			default:
				break;
		}
	}
	return QMainWindow::eventFilter(watched, event);
}

void ArchiveWindow::closeEvent(QCloseEvent* event)
{
	if (!fWorker->Busy()) {
		event->accept();
		return;
	}
	// The running operation is cancelled and the window closes once it has returned: a
	// cancelled change leaves the archive as it was.
	fWorker->Cancel();
	fCancelButton->setEnabled(false);
	fProgressLabel->setText(tr("Cancelling..."));
	// Read by the completion in Run(), which calls close() again; by then the worker is idle and
	// the event is accepted. An operation that cannot be cancelled runs to its end first.
	fCloseWhenDone = true;
	event->ignore();
}
