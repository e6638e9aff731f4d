// archive-manager: the desktop host of the archive add-ons.
#include "ArchiveWindow.h"
#include "AddonFolder.h"
#include "StatusText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include <signal.h>
#include <stdio.h>

int main(int argc, char** argv)
{
	// A tool's closed pipe must not end the window.
	signal(SIGPIPE, SIG_IGN);
	QElapsedTimer clock;
	clock.start();
	QApplication application(argc, argv);
	QApplication::setOrganizationName("archive-manager");
	QApplication::setApplicationName("archive-manager");
	QApplication::setApplicationDisplayName(QApplication::tr("Archive Manager"));
	QApplication::setWindowIcon(QIcon::fromTheme("archive-manager"));

	QCommandLineParser parser;
	parser.setApplicationDescription(QApplication::tr("Lists, extracts, tests, creates and "
		"changes archives through the archive add-ons."));
	parser.addHelpOption();
	QCommandLineOption addons("addons", QApplication::tr("The folder of the add-on modules."),
		"folder");
	parser.addOption(addons);
	// For scripts: a line on standard output once the first listing is shown, with the time it
	// took; the scale benchmark also has the window leave then.
	QCommandLineOption reportShown("report-shown");
	reportShown.setFlags(QCommandLineOption::HiddenFromHelp);
	parser.addOption(reportShown);
	QCommandLineOption quitWhenShown("quit-when-shown");
	quitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
	parser.addOption(quitWhenShown);
	parser.addPositionalArgument("archive", QApplication::tr("The archive to open."), "[archive]");
	parser.process(application);

	std::string folder = parser.isSet(addons) ? parser.value(addons).toStdString()
		: DefaultAddonFolder(ARCHIVE_MANAGER_INSTALLED_ADDONS);
	ArchiveWindow window(folder);
	QString problem;
	if (!window.LoadAddons(problem)) {
		QMessageBox::critical(nullptr, QApplication::tr("Archive Manager"), problem);
		return 1;
	}
	window.show();
	QStringList archives = parser.positionalArguments();
	if (parser.isSet(quitWhenShown) || parser.isSet(reportShown)) {
		bool quit = parser.isSet(quitWhenShown);
		auto reported = std::make_shared<bool>(false);
		QObject::connect(&window, &ArchiveWindow::operationDone, &window,
			[&, quit, reported](const QString& what, int result) {
				if (what != "open" || *reported)
					return;
				*reported = true;
				// Painted once with the members before the time is taken.
				window.View()->viewport()->repaint();
				QApplication::processEvents();
				printf("shown %d rows in %.3f s (status %s)\n", window.Model()->rowCount(),
					clock.elapsed() / 1000.0, StatusInWords(result).c_str());
				fflush(stdout);
				if (quit)
					QApplication::exit(result == RESULT_DONE ? 0 : 1);
			});
	}
	if (!archives.isEmpty())
		QTimer::singleShot(0, &window, [&window, archives]() { window.OpenArchive(archives.front()); });
	return application.exec();
}
