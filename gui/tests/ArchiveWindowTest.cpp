// The window against the real tools, on the offscreen platform: each test makes its archives
// with the format's own tool in a folder of its own, drives the window as a user would (rows
// selected, actions triggered, drops sent, dialogs answered) and checks the files on disk and
// what the tools list.
#include "ArchiveWindow.h"
#include "EntryModel.h"

#include <Archiver.h>
#include <MenuItem.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <set>

namespace {

// Milliseconds. An upper bound for the waits in WaitFor and Dialog, which return as soon as their
// condition holds.
const int kTimeout = 60000;

// Runs a command line of the real tools in folder; its exit status.
int Shell(const QString& folder, const QString& command)
{
	// The wait has no time limit, so a tool that hangs holds up the run. A shell ended by a signal
	// gives -1, which no caller can take for success.
	QProcess process;
	process.setWorkingDirectory(folder);
	process.start("/bin/sh", {"-c", command});
	process.waitForFinished(-1);
	return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Returns standard output alone and drops the exit status, so a command that finds nothing and
// exits with an error, as pgrep does, simply gives an empty string.
QString ShellOutput(const QString& folder, const QString& command)
{
	QProcess process;
	process.setWorkingDirectory(folder);
	process.start("/bin/sh", {"-c", command});
	process.waitForFinished(-1);
	return QString::fromUtf8(process.readAllStandardOutput());
}

// Every file below root, as paths relative to it, in the bytes the file system has.
std::set<QByteArray> FilesBelow(const QString& root)
{
	// Folders are walked but not recorded, so an empty folder leaves no trace in the result. A
	// root that does not exist gives an empty set.
	std::set<QByteArray> files;
	// A std::function captured by reference, so that the lambda can call itself for each folder it
	// meets.
	std::function<void(const QByteArray&)> visit = [&](const QByteArray& relative) {
		QByteArray folder = QFile::encodeName(root) + "/" + relative;
		DIR* dir = opendir(folder.constData());
		if (dir == nullptr)
			return;
		while (dirent* entry = readdir(dir)) {
			QByteArray name = entry->d_name;
			if (name == "." || name == "..")
				continue;
			QByteArray path = relative.isEmpty() ? name : relative + "/" + name;
			struct stat info;
			// lstat keeps a link to a folder from being followed: it is recorded as a file, and
			// the walk cannot run in circles.
			if (lstat((QFile::encodeName(root) + "/" + path).constData(), &info) != 0)
				continue;
			if (S_ISDIR(info.st_mode))
				visit(path);
			else
				files.insert(path);
		}
		closedir(dir);
	};
	visit(QByteArray());
	return files;
}

// Removes the folder and what it holds, whatever bytes their names are made of (QDir takes
// names apart as UTF-8).
void RemoveTree(const QString& root)
{
	// FTW_DEPTH visits what a folder holds before the folder itself, which remove() needs to find
	// empty. FTW_PHYS leaves the targets of links alone. A failed remove() returns non-zero and
	// ends the walk there.
	nftw(QFile::encodeName(root).constData(), [](const char* path, const struct stat*, int,
		struct FTW*) { return remove(path); }, 16, FTW_DEPTH | FTW_PHYS);
}

// A file of these bytes, its name taken byte for byte.
void WriteFile(const QByteArray& path, const QByteArray& content)
{
	// Plain open() takes the bytes as they are, with no QString in between that would have to
	// decode them. The parent folder must exist already.
	int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd >= 0) {
		if (write(fd, content.constData(), content.size()) != content.size())
			qWarning("short write to %s", path.constData());
		close(fd);
	}
}

// Compared before and after an operation to show that the archive's content was left as it was.
QByteArray Digest(const QString& path)
{
	QFile file(path);
	file.open(QIODevice::ReadOnly);
	return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool HasAddon(const char* name)
{
	return QFile::exists(QString(ADDON_DIR) + "/" + name + ".so");
}

}	// namespace

// Qt Test runs initTestCase once, then init and cleanup around every test function and every row
// of its data. A test makes its archive in fDir, opens it in the window from NewWindow, notes
// Outcomes(), starts an operation and passes that number to WaitFor. The operations report through
// a signal, so their results are read from fOutcomes and not from the call that started them.
class ArchiveWindowTest : public QObject {
	Q_OBJECT

private slots:
	void initTestCase();
	void init();
	void cleanup();

	void openShowsMembersAndHidesColumns_data();
	void openShowsMembersAndHidesColumns();
	void extractSelectedWritesThoseMembersByTheirOwnBytes();
	void extractAllGivesLooseMembersAFolderAndAsksBeforeOverwriting();
	void dragOutGivesTheFilesOfTheRows();
	void dropAddsFiles();
	void deleteRemovesSelectedMembers();
	void cancelStopsExtractionAndKeepsArchive();
	void testReportAndCommentDialogs();
	void createMakesTheArchiveAndOpensIt();
	void passwordDialogAnswersTheArchive_data();
	void passwordDialogAnswersTheArchive();
	void settingsMarkReachesToolAndIsRemembered();

private:
	// A new window on the build's add-ons; the last outcome of each operation is recorded.
	ArchiveWindow* NewWindow();
	// Waits for the operation's outcome after index (how many outcomes there were before).
	int WaitFor(const QString& what, int index);
	// To be read before an operation starts; read afterwards, it could already count the outcome
	// the test is about to wait for.
	int Outcomes() const { return (int)fOutcomes.size(); }
	bool Open(const QString& path);
	// The row of the top level, or below parent, whose name is shown so.
	QModelIndex RowNamed(const QString& name, const QModelIndex& parent = QModelIndex());
	void Select(const QList<QModelIndex>& rows);
	template<typename T> T* Dialog(const char* name);
	void AnswerPassword(const QString& password);

	// Lives for the whole run, whereas fDir and fWindow are replaced for each test.
	std::unique_ptr<QTemporaryDir> fSettingsDir;
	std::unique_ptr<QTemporaryDir> fDir;
	std::unique_ptr<ArchiveWindow> fWindow;
	// Grows in the order the signals arrive and is emptied in init alone, so an index stays good
	// for the length of a test.
	std::vector<std::pair<QString, int>> fOutcomes;
};

void ArchiveWindowTest::initTestCase()
{
	// The marks and recent files of the tests stay out of the user's settings.
	fSettingsDir = std::make_unique<QTemporaryDir>();
	// Must come before the first QSettings is made, which happens in init(), because the variables
	// decide where the settings are stored.
	qputenv("XDG_CONFIG_HOME", fSettingsDir->filePath("config").toUtf8());
	qputenv("XDG_CACHE_HOME", fSettingsDir->filePath("cache").toUtf8());
	QApplication::setOrganizationName("archive-manager-test");
	QApplication::setApplicationName("archive-manager-test");
	// Most tests here build a zip, so a missing zip add-on fails the run at once. The tests driven
	// by data skip the formats whose add-on was not built.
	QVERIFY(HasAddon("fmt_zip"));
}

void ArchiveWindowTest::init()
{
	// Marks remembered by an earlier test would otherwise change how this one's tools are run.
	QSettings().clear();
	fDir = std::make_unique<QTemporaryDir>();
	QVERIFY(fDir->isValid());
	// RemoveTree does the removal in cleanup(), since the folder holds a name that is not UTF-8.
	fDir->setAutoRemove(false);
	// Makes src and src/sub in one call; WriteFile creates no folders.
	QDir(fDir->path()).mkpath("src/sub");
	QByteArray src = QFile::encodeName(fDir->filePath("src"));
	WriteFile(src + "/a.txt", "alpha\n");
	WriteFile(src + "/sub/b.txt", "beta\n");
	// A name whose bytes are not UTF-8 (Latin-1 "caf\xe9").
	WriteFile(src + "/caf\xe9.txt", "latin\n");
	fOutcomes.clear();
}

void ArchiveWindowTest::cleanup()
{
	// The window goes first, so that its destructor still finds the folder it was working in.
	fWindow.reset();
	RemoveTree(fDir->path());
	fDir.reset();
}

ArchiveWindow* ArchiveWindowTest::NewWindow()
{
	// The new window is built before the assignment destroys the one held until then. Pointers
	// taken from the old window, its model or its dialogs are dead afterwards.
	fWindow = std::make_unique<ArchiveWindow>(ADDON_DIR);
	QString problem;
	// A failure is only logged here; the test then fails at its own check when the archive does
	// not open.
	if (!fWindow->LoadAddons(problem))
		qWarning("%s", qPrintable(problem));
	connect(fWindow.get(), &ArchiveWindow::operationDone, this,
		[this](const QString& what, int result) { fOutcomes.push_back({what, result}); });
	fWindow->show();
	return fWindow.get();
}

int ArchiveWindowTest::WaitFor(const QString& what, int index)
{
	// Looks for the first outcome of that name at index or later and passes over other operations.
	// Two waits can therefore share one index, as for "create" and the "open" that follows it.
	auto found = [&]() {
		for (size_t i = index; i < fOutcomes.size(); i++)
			if (fOutcomes[i].first == what)
				return (int)i;
		return -1;
	};
	// qWaitFor keeps the event loop running, without which the window could not deliver its
	// signals. A return of -2 means that no such outcome came in time.
	if (!QTest::qWaitFor([&]() { return found() >= 0; }, kTimeout))
		return -2;
	return fOutcomes[found()].second;
}

bool ArchiveWindowTest::Open(const QString& path)
{
	// Counted ahead of the call, so that an outcome reported from within OpenArchive is found too.
	int before = Outcomes();
	if (!fWindow->OpenArchive(path))
		return false;
	return WaitFor("open", before) == RESULT_DONE;
}

QModelIndex ArchiveWindowTest::RowNamed(const QString& name, const QModelIndex& parent)
{
	// Compares the text as displayed, so a name with a byte outside UTF-8 has to be given in its
	// escaped form. An invalid parent means the top level, and an invalid result means no such
	// row: a nested lookup whose folder is missing searches the top level instead.
	EntryModel* model = fWindow->Model();
	for (int row = 0; row < model->rowCount(parent); row++) {
		QModelIndex index = model->index(row, kNameColumn, parent);
		if (model->data(index, Qt::DisplayRole).toString() == name)
			return index;
	}
	return QModelIndex();
}

void ArchiveWindowTest::Select(const QList<QModelIndex>& rows)
{
	QItemSelectionModel* selection = fWindow->View()->selectionModel();
	// Each call replaces the earlier selection. The selection then stays in force for later
	// operations until the rows change.
	selection->clearSelection();
	for (const QModelIndex& row : rows)
		selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

template<typename T>
T* ArchiveWindowTest::Dialog(const char* name)
{
	T* dialog = nullptr;
	(void)QTest::qWaitFor([&]() {
		// A dialog that was answered may still be a child of the window under the same name, so
		// only a visible one counts. Null is returned when none appears in time, and callers check
		// for it.
		for (T* candidate : fWindow->findChildren<T*>(name))
			if (candidate->isVisible())
				dialog = candidate;
		return dialog != nullptr;
	}, kTimeout);
	return dialog;
}

void ArchiveWindowTest::AnswerPassword(const QString& password)
{
	auto* dialog = Dialog<QInputDialog>("passwordDialog");
	// A failed check in here returns from this helper alone; the calling test goes on and fails at
	// its next wait.
	QVERIFY(dialog != nullptr);
	QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
	dialog->setTextValue(password);
	dialog->accept();
	// Waits for the dialog to close, so that a following call to Dialog cannot pick up the one
	// just answered.
	QTRY_VERIFY(!dialog->isVisible());
}

void ArchiveWindowTest::openShowsMembersAndHidesColumns_data()
{
	QTest::addColumn<QString>("tool");
	QTest::addColumn<QString>("archive");
	QTest::addColumn<QString>("command");
	// The columns expected to be hidden for the format; the test compares each column after the
	// name against this list.
	QTest::addColumn<QList<int>>("hidden");
	QTest::newRow("zip") << "fmt_zip" << "s.zip" << "cd src && zip -qr ../s.zip ."
		<< QList<int>();
	// Packed to the folder ".", so the listed paths may begin with "./", unlike those zip stores
	// for the same argument.
	QTest::newRow("tar") << "fmt_tar" << "s.tar" << "tar -cf s.tar -C src ."
		<< QList<int>{kPackedColumn, kRatioColumn, kMethodColumn, kCRCColumn};
	QTest::newRow("7z") << "fmt_7zip" << "s.7z" << "cd src && 7za a -bd ../s.7z . >/dev/null"
		<< QList<int>();
}

void ArchiveWindowTest::openShowsMembersAndHidesColumns()
{
	QFETCH(QString, tool);
	QFETCH(QString, archive);
	QFETCH(QString, command);
	QFETCH(QList<int>, hidden);
	if (!HasAddon(tool.toUtf8().constData()))
		QSKIP("add-on not built");
	QCOMPARE(Shell(fDir->path(), command), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath(archive)));

	// The folder first, the files by name; the Latin-1 byte escaped, not lost.
	QModelIndex top = RowNamed(".").isValid() ? RowNamed(".") : QModelIndex();
	// Where the listing puts everything below a "." row, the lookups start from that row;
	// otherwise top is invalid and means the top level.
	QModelIndex sub = RowNamed("sub", top);
	QVERIFY(sub.isValid());
	QCOMPARE(sub.row(), 0);
	QVERIFY(RowNamed("a.txt", top).isValid());
	QVERIFY(RowNamed("caf\\xE9.txt", top).isValid());
	QVERIFY(RowNamed("b.txt", sub).isValid());
	// a.txt, the Latin-1 name and sub/b.txt: folders are not counted, whether the archive lists
	// them or not.
	QVERIFY(fWindow->StatusText().startsWith("3 members"));
	for (int column = kSizeColumn; column < kEntryColumnCount; column++)
		QCOMPARE(fWindow->View()->isColumnHidden(column), hidden.contains(column));

	// The flat list holds every member by its path; the filter narrows it.
	fWindow->Model()->SetFlat(true);
	QCOMPARE(fWindow->Model()->rowCount(), 3);
	// Upper case on purpose, since the filter ignores the case of ASCII letters: "b.t" occurs in
	// "sub/b.txt" but in neither of the other paths. The count is read right after setText, so the
	// filter has to take effect without a trip through the event loop.
	fWindow->findChild<QLineEdit*>("filter")->setText("B.T");
	QCOMPARE(fWindow->Model()->rowCount(), 1);
	// Compares the end alone, because a tar member may carry "./" in front.
	QVERIFY(fWindow->Model()->data(fWindow->Model()->index(0, 0), Qt::DisplayRole).toString()
		.endsWith("sub/b.txt"));
}

void ArchiveWindowTest::extractSelectedWritesThoseMembersByTheirOwnBytes()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	Select({RowNamed("caf\\xE9.txt"), RowNamed("sub")});
	int before = Outcomes();
	// The second argument limits the extraction to the selected rows. The sets are compared whole,
	// so a stray a.txt would fail the test as surely as a missing file.
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out"), true));
	QCOMPARE(WaitFor("extract", before), (int)RESULT_DONE);
	std::set<QByteArray> expected = {"caf\xe9.txt", "sub/b.txt"};
	QCOMPARE(FilesBelow(fDir->filePath("out")), expected);
}

void ArchiveWindowTest::extractAllGivesLooseMembersAFolderAndAsksBeforeOverwriting()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	// Three members at the top: they go into a folder named after the archive.
	int before = Outcomes();
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out"), false));
	QCOMPARE(WaitFor("extract", before), (int)RESULT_DONE);
	// "s" is the archive's name without ".zip".
	std::set<QByteArray> expected = {"s/a.txt", "s/caf\xe9.txt", "s/sub/b.txt"};
	QCOMPARE(FilesBelow(fDir->filePath("out")), expected);

	// A member whose place is taken: the window asks, and a No changes nothing.
	QFile taken(fDir->filePath("out/s/a.txt"));
	// Different content from the member's, so that the file itself tells whether the tool wrote
	// over it.
	taken.open(QIODevice::WriteOnly | QIODevice::Truncate);
	taken.write("mine\n");
	taken.close();
	Select({RowNamed("a.txt")});
	before = Outcomes();
	// True means that the extraction was begun, not that it was done: the question comes
	// afterwards, and its answer decides the outcome reported.
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out/s"), true));
	auto* ask = Dialog<QMessageBox>("overwriteDialog");
	QVERIFY(ask != nullptr);
	QVERIFY(ask->text().contains("a.txt"));
	ask->button(QMessageBox::Cancel)->click();
	QCOMPARE(WaitFor("extract", before), (int)RESULT_CANCELLED);
	QVERIFY(taken.open(QIODevice::ReadOnly));
	QCOMPARE(taken.readAll(), QByteArray("mine\n"));
	taken.close();

	// Overwrite, once asked, lets the tool replace it.
	before = Outcomes();
	// The selection made above still holds, so the same single member is in the way again.
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out/s"), true));
	ask = Dialog<QMessageBox>("overwriteDialog");
	QVERIFY(ask != nullptr);
	// Found by its label because it is not looked up as a standard button; the test thus depends
	// on the untranslated text.
	for (QAbstractButton* button : ask->buttons())
		if (button->text() == "Overwrite")
			button->click();
	QCOMPARE(WaitFor("extract", before), (int)RESULT_DONE);
	QVERIFY(taken.open(QIODevice::ReadOnly));
	QCOMPARE(taken.readAll(), QByteArray("alpha\n"));
}

void ArchiveWindowTest::dragOutGivesTheFilesOfTheRows()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	// What a file manager gets when it takes the drop: the rows' files, extracted.
	QList<QUrl> urls = fWindow->ExtractForDrag({RowNamed("a.txt"), RowNamed("sub")});
	QCOMPARE(urls.size(), 2);
	// Compared as a set, so the order of the URLs does not matter.
	std::set<QString> leaves;
	for (const QUrl& url : urls)
		leaves.insert(QFileInfo(url.toLocalFile()).fileName());
	QCOMPARE(leaves, (std::set<QString>{"a.txt", "sub"}));
	for (const QUrl& url : urls)
		if (url.toLocalFile().endsWith("sub")) {
			// The folder's URL must lead to its content, not just to an empty folder of that name.
			QFile b(url.toLocalFile() + "/b.txt");
			QVERIFY(b.open(QIODevice::ReadOnly));
			QCOMPARE(b.readAll(), QByteArray("beta\n"));
		}
	// The folder goes with the window.
	QString folder = QFileInfo(urls.front().toLocalFile()).absolutePath();
	// Destroys the window early; cleanup() then resets a pointer that is already empty.
	fWindow.reset();
	QVERIFY(!QFileInfo::exists(folder));
}

void ArchiveWindowTest::dropAddsFiles()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	// The space in the name checks that it survives both the URL and the tool's command line.
	QCOMPARE(Shell(fDir->path(), "mkdir -p more/deep && echo new > 'more/new file.txt' "
		"&& echo deep > more/deep/d.txt"), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));

	// What a file manager's drag carries: the files' URLs.
	QMimeData data;
	data.setUrls({QUrl::fromLocalFile(fDir->filePath("more/new file.txt")),
		QUrl::fromLocalFile(fDir->filePath("more/deep"))});
	// A scroll area gets its drag and drop events on its viewport, so they are sent there and not
	// to the view.
	QWidget* target = fWindow->View()->viewport();
	QPoint at = target->rect().center();
	QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target, &enter);
	QVERIFY(enter.isAccepted());
	// Counted before the drop, because handling the drop is what starts the adding.
	int before = Outcomes();
	QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target, &drop);
	QVERIFY(drop.isAccepted());
	QCOMPARE(WaitFor("add", before), (int)RESULT_DONE);

	// Each dropped item enters under its own last name: "more/deep/d.txt" becomes "deep/d.txt",
	// without the "more/" it came from.
	QVERIFY(RowNamed("new file.txt").isValid());
	QVERIFY(RowNamed("d.txt", RowNamed("deep")).isValid());
	// Asks the tool as well, since the rows above show only what the window believes the archive
	// holds.
	QString listed = ShellOutput(fDir->path(), "unzip -Z1 s.zip");
	QVERIFY2(listed.contains("new file.txt\n") && listed.contains("deep/d.txt\n"),
		qPrintable(listed));
}

void ArchiveWindowTest::deleteRemovesSelectedMembers()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	// The folder row stands for what lies below it, so sub/b.txt has to go too, although it is not
	// selected itself.
	Select({RowNamed("a.txt"), RowNamed("sub")});
	int before = Outcomes();
	QAction* remove = nullptr;
	// The text includes the "&" that marks the shortcut letter.
	for (QAction* action : fWindow->findChildren<QAction*>())
		if (action->text() == "&Delete Selected")
			remove = action;
	QVERIFY(remove != nullptr && remove->isEnabled());
	remove->trigger();
	auto* ask = Dialog<QMessageBox>("deleteDialog");
	QVERIFY(ask != nullptr);
	ask->button(QMessageBox::Yes)->click();
	QCOMPARE(WaitFor("delete", before), (int)RESULT_DONE);

	QVERIFY(!RowNamed("a.txt").isValid());
	QVERIFY(!RowNamed("sub").isValid());
	QVERIFY(RowNamed("caf\\xE9.txt").isValid());
	QString listed = ShellOutput(fDir->path(), "unzip -Z1 s.zip");
	// unzip -Z1 prints one name a line, so a single newline means one member left: the folder's
	// own entry "sub/" has gone as well as its file.
	QCOMPARE(listed.count('\n'), 1);
	QVERIFY(!listed.contains("a.txt") && !listed.contains("b.txt"));
}

void ArchiveWindowTest::cancelStopsExtractionAndKeepsArchive()
{
	const int kMembers = 5000;
	// Makes empty files m00001.txt to m05000.txt and stores them without compression. arg() fills
	// in %1 and leaves the %05g meant for seq.
	QCOMPARE(Shell(fDir->path(), QString("mkdir many && cd many && seq -f 'm%05g.txt' 1 %1 "
		"| xargs touch && zip -q0 ../many.zip *.txt").arg(kMembers)), 0);
	QByteArray digest = Digest(fDir->filePath("many.zip"));
	NewWindow();
	QVERIFY(Open(fDir->filePath("many.zip")));

	// The first member's progress is held until Cancel is pressed, so that the add-on sees the
	// flag with the next line it reads.
	QSemaphore reached, resume;
	// Lets the observer stop the work once, at its first call; the later calls pass straight
	// through.
	bool first = true;
	fWindow->Progress()->SetObserver([&](const ProgressRelay::State&) {
		if (!first)
			return;
		first = false;
		reached.release();
		// Blocks the thread that reports progress. That must not be the window's thread, which has
		// to handle the click on Cancel before resume is released.
		resume.acquire();
	});
	int before = Outcomes();
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out"), false));
	// Polled with tryAcquire instead of a blocking acquire, so that the event loop keeps running
	// and the Cancel button can appear.
	QVERIFY(QTest::qWaitFor([&]() { return reached.tryAcquire(); }, kTimeout));
	auto* cancel = fWindow->findChild<QPushButton*>("cancelButton");
	QVERIFY(cancel->isVisible() && cancel->isEnabled());
	QTest::mouseClick(cancel, Qt::LeftButton);
	// Released after the click, so the request to cancel is already made when the extraction goes
	// on.
	resume.release();
	QCOMPARE(WaitFor("extract", before), (int)RESULT_CANCELLED);
	// The observer refers to local variables of this test and has to be gone before they are.
	fWindow->Progress()->SetObserver(nullptr);

	QVERIFY(!cancel->isVisible());
	// Some members may have been written before the cancel took hold; the test asks only that it
	// was not all 5000.
	size_t written = FilesBelow(fDir->filePath("out")).size();
	QVERIFY2(written < (size_t)kMembers, qPrintable(QString::number(written)));
	QCOMPARE(Digest(fDir->filePath("many.zip")), digest);
	// No tool of the run is left.
	QCOMPARE(ShellOutput(fDir->path(), QString("pgrep -P %1 -x unzip").arg(getpid())), QString());
}

void ArchiveWindowTest::testReportAndCommentDialogs()
{
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip ."), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	int before = Outcomes();
	QVERIFY(fWindow->TestArchive());
	QCOMPARE(WaitFor("test", before), (int)RESULT_DONE);
	auto* verdict = Dialog<QMessageBox>("testDialog");
	QVERIFY(verdict != nullptr);
	QVERIFY(verdict->text().contains("test passed"));
	QVERIFY(verdict->detailedText().contains("a.txt"));
	// Closes the verdict before the comment dialog is opened.
	verdict->accept();

	// The comment, written through the dialog, is what unzip reads back.
	before = Outcomes();
	QVERIFY(fWindow->EditComment());
	auto* dialog = Dialog<QDialog>("commentDialog");
	QVERIFY(dialog != nullptr);
	auto* text = dialog->findChild<QPlainTextEdit*>("commentText");
	// zip stored no comment in the archive, so the dialog must start empty.
	QVERIFY(text != nullptr && text->toPlainText().isEmpty());
	text->setPlainText("made by the window");
	dialog->accept();
	QCOMPARE(WaitFor("comment", before), (int)RESULT_DONE);
	QVERIFY(ShellOutput(fDir->path(), "unzip -z s.zip").contains("made by the window"));
}

void ArchiveWindowTest::createMakesTheArchiveAndOpensIt()
{
	NewWindow();
	int before = Outcomes();
	QVERIFY(fWindow->CreateArchive(fDir->filePath("new.7z"), "7zip",
		{fDir->filePath("src/a.txt"), fDir->filePath("src/sub")}));
	// Both waits start from the same index, since opening the new archive follows from creating
	// it, without another call from the test.
	QCOMPARE(WaitFor("create", before), (int)RESULT_DONE);
	QCOMPARE(WaitFor("open", before), (int)RESULT_DONE);
	QVERIFY(RowNamed("a.txt").isValid());
	QVERIFY(RowNamed("b.txt", RowNamed("sub")).isValid());
	QString listed = ShellOutput(fDir->path(), "7za l -slt new.7z | grep '^Path = '");
	// Members are named from the last part of each source path, so "src/" does not appear. The
	// output also has a Path line for the archive itself, hence the search for single lines.
	QVERIFY2(listed.contains("Path = a.txt\n") && listed.contains("Path = sub/b.txt\n"),
		qPrintable(listed));
	// Made under a scratch name and renamed: nothing else is left beside it.
	QCOMPARE(QDir(fDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.7z"});

	// An archive that exists is not replaced.
	before = Outcomes();
	QByteArray digest = Digest(fDir->filePath("new.7z"));
	// Refused at once: the call returns false, and the reason is shown in a dialog.
	QVERIFY(!fWindow->CreateArchive(fDir->filePath("new.7z"), "7zip",
		{fDir->filePath("src/a.txt")}));
	QVERIFY(Dialog<QMessageBox>("failureDialog") != nullptr);
	QCOMPARE(Digest(fDir->filePath("new.7z")), digest);
}

void ArchiveWindowTest::passwordDialogAnswersTheArchive_data()
{
	QTest::addColumn<QString>("addon");
	QTest::addColumn<QString>("archive");
	QTest::addColumn<QString>("command");
	QTest::addColumn<bool>("namesHidden");
	// With -hp, as with -mhe=on for 7z, the listing is encrypted too, so the password is needed to
	// open the archive; with -p alone it is needed only for the data. The space in the password
	// checks that it reaches the tool as one argument.
	QTest::newRow("rar, names encrypted") << "fmt_rar" << "p.rar"
		<< "cd src && rar a -idq '-hpsecret pass' ../p.rar a.txt sub" << true;
	QTest::newRow("rar, data encrypted") << "fmt_rar" << "p.rar"
		<< "cd src && rar a -idq '-psecret pass' ../p.rar a.txt sub" << false;
	QTest::newRow("7z, names encrypted") << "fmt_7zip" << "p.7z"
		<< "cd src && 7za a -bd -mhe=on '-psecret pass' ../p.7z a.txt sub >/dev/null" << true;
	QTest::newRow("7z, data encrypted") << "fmt_7zip" << "p.7z"
		<< "cd src && 7za a -bd '-psecret pass' ../p.7z a.txt sub >/dev/null" << false;
}

void ArchiveWindowTest::passwordDialogAnswersTheArchive()
{
	QFETCH(QString, addon);
	QFETCH(QString, archive);
	QFETCH(QString, command);
	QFETCH(bool, namesHidden);
	if (!HasAddon(addon.toUtf8().constData()))
		QSKIP("add-on not built");
	QCOMPARE(Shell(fDir->path(), command), 0);
	NewWindow();
	int before = Outcomes();
	// Called directly instead of through Open, which would treat the expected password error as a
	// failure.
	QVERIFY(fWindow->OpenArchive(fDir->filePath(archive)));
	if (namesHidden) {
		// A wrong password is asked again, saying so.
		QCOMPARE(WaitFor("open", before), (int)RESULT_PASSWORD_ERROR);
		AnswerPassword("wrong");
		// Every attempt to open adds an outcome: the first error is at before, the one after the
		// wrong password at before + 1 and the success at before + 2.
		QCOMPARE(WaitFor("open", before + 1), (int)RESULT_PASSWORD_ERROR);
		QVERIFY(Dialog<QInputDialog>("passwordDialog")->labelText().contains("wrong"));
		AnswerPassword("secret pass");
		QCOMPARE(WaitFor("open", before + 2), (int)RESULT_DONE);
	} else
		QCOMPARE(WaitFor("open", before), (int)RESULT_DONE);
	QVERIFY(RowNamed("a.txt").isValid());
	QVERIFY(fWindow->StatusText().contains("encrypted"));

	// With hidden names the password given on opening serves here too, so no second question is
	// expected; otherwise this is the first time it is needed.
	before = Outcomes();
	QVERIFY(fWindow->ExtractTo(fDir->filePath("out"), false));
	if (!namesHidden)
		AnswerPassword("secret pass");
	QCOMPARE(WaitFor("extract", before), (int)RESULT_DONE);
	// Two things at the top, a.txt and sub, so the extraction goes into a folder "p" named after
	// the archive.
	QFile extracted(fDir->filePath("out/p/a.txt"));
	QVERIFY(extracted.open(QIODevice::ReadOnly));
	QCOMPARE(extracted.readAll(), QByteArray("alpha\n"));
	// The password is kept nowhere but in the add-on.
	QSettings settings;
	for (const QString& key : settings.allKeys())
		QVERIFY(!settings.value(key).toString().contains("secret"));
}

void ArchiveWindowTest::settingsMarkReachesToolAndIsRemembered()
{
	// 20000 bytes of one repeated word would surely be compressed by default, so a "Stored" in the
	// listing below shows that the setting reached the tool.
	QCOMPARE(Shell(fDir->path(), "cd src && zip -qr ../s.zip . && cd .. && "
		"yes compressible | head -c 20000 > big.txt"), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("s.zip")));
	QMenu* settings = fWindow->FormatSettingsMenu();
	QAction* store = nullptr;
	// The search descends into the submenus, where the actions of each group are held.
	for (QAction* action : settings->findChildren<QAction*>())
		if (action->text() == "0 (None)")
			store = action;
	QVERIFY(store != nullptr);
	QVERIFY(!store->isChecked());
	// Triggering toggles the action, which marks the item in the add-on's own menu and writes the
	// marks to the settings.
	store->trigger();
	QVERIFY(store->isChecked());
	int before = Outcomes();
	QVERIFY(fWindow->AddPaths({fDir->filePath("big.txt")}));
	QCOMPARE(WaitFor("add", before), (int)RESULT_DONE);
	QString listed = ShellOutput(fDir->path(), "unzip -v s.zip big.txt");
	QVERIFY2(listed.contains("Stored"), qPrintable(listed));

	// A new window on another zip starts with the mark the user chose.
	QCOMPARE(Shell(fDir->path(), "cd src && zip -q ../t.zip a.txt"), 0);
	NewWindow();
	QVERIFY(Open(fDir->filePath("t.zip")));
	// Reads the mark from the add-on's menu and not from the window's, as that is the one the
	// remembered settings are applied to.
	BMenuItem* item = fWindow->CurrentArchiver()->SettingsMenu()->FindItem("0 (None)");
	QVERIFY(item != nullptr && item->IsMarked());
}

// Provides main() with the application object. The include after it brings in the moc output,
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
