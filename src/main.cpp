// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <iostream>
#include <istream>

#include <fcntl.h>

#include "commandline.h"
#include "mainwindow.h"
#include "quitsignals.h"

int main(int argc, char **argv)
{
    // Checked before Qt opens descriptors of its own, one of which would take a closed 0.
    const bool inputClosed = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
    QCoreApplication::setApplicationName(QStringLiteral("modcalc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCALC_VERSION));
    // The desktop window's settings: ~/.config/modcalc/modcalc.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("modcalc"));
    QGuiApplication::setDesktopFileName(QStringLiteral("modcalc"));
    // The command line runs without a display, so it must not create the GUI application.
    if (commandline::requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        commandline::InputBuffer standardInput(inputClosed ? -1 : 0);
        std::istream in(&standardInput);
        return commandline::run(QCoreApplication::arguments(), in, std::cout, std::cerr);
    }
    QApplication app(argc, argv); // takes Qt's own options (-platform ...) out of the arguments
    QCommandLineParser parser;
    const QCommandLineOption noJournal = commandline::noJournalOption();
    parser.addOption(noJournal);
    const QCommandLineOption device = commandline::deviceOption();
    parser.addOption(device);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::cerr << "modcalc: " << parser.errorText().toStdString() << " (modcalc --help)\n";
        return commandline::exitUsage;
    }
    MainWindow window(nullptr,
        parser.isSet(noJournal) ? MainWindow::Journaling::Off : MainWindow::Journaling::Kept,
        parser.isSet(device) ? MainWindow::Face::Device : MainWindow::platformFace());
    // SIGTERM (the device's unit stopping), SIGHUP and SIGINT end the event loop as closing the
    // window would: the journal is made durable on the way out and the status is 0.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
