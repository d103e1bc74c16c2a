// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <istream>

#include <fcntl.h>
#include <unistd.h>

#include "commandline.h"
#include "mainwindow.h"
#include "quitsignals.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt ends the program when no platform starts (no display to connect to, no framebuffer); the
// user then learns which platforms need none.
void hintAtPlatforms(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("no Qt platform plugin"))) {
        std::fputs("modcalc: there is no display to open the window on. Start it from a desktop "
                   "session, or pick a Qt platform that needs none, for example:\n"
                   "  modcalc -platform vnc        then connect a VNC viewer to port 5900\n"
                   "  modcalc -platform linuxfb    straight to the framebuffer of a device's "
                   "screen\n"
                   "  modcalc --calc ...           the command line, which needs no display\n",
            stderr);
    }
    if (qtHandler) {
        qtHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg)
        std::abort();
}

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed and says which were. Called
// before Qt opens descriptors of its own: one of them would take a closed 1, and the lines meant
// for standard output would go into it. False when /dev/null cannot be put in its place.
bool nullOnClosedStandardStreams(bool (&closed)[3])
{
    for (int fd = 0; fd < 3; ++fd) {
        closed[fd] = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        if (!closed[fd])
            continue;
        // The lowest free descriptor, fd itself: the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd) {
            if (opened >= 0)
                ::close(opened);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    bool closed[3] = {};
    if (!nullOnClosedStandardStreams(closed)) {
        std::fputs("modcalc: cannot open /dev/null for a closed standard stream\n", stderr);
        return commandline::exitInputOutput;
    }
    QCoreApplication::setApplicationName(QStringLiteral("modcalc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCALC_VERSION));
    // The desktop window's settings: ~/.config/modcalc/modcalc.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("modcalc"));
    QGuiApplication::setDesktopFileName(QStringLiteral("modcalc"));
    const commandline::Request request
        = commandline::read(commandline::processArguments(argc, argv));
    // The command line runs without a display, so it must not create the GUI application. It
    // also answers arguments that do not parse, with a message.
    if (!request.window) {
        QCoreApplication app(argc, argv);
        // A reader that has gone (modcalc --calc - | head) is a failed write: a message and
        // status 3, not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        commandline::InputBuffer standardInput(0);
        std::istream in(&standardInput);
        return commandline::run(QCoreApplication::arguments(), in, std::cout, std::cerr,
            {.input = closed[0], .output = closed[1]});
    }
    qtHandler = qInstallMessageHandler(hintAtPlatforms);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    if (!request.strayFields.isEmpty())
        std::cerr << commandline::strayFieldsMessage(request.strayFields).toStdString() << '\n';
    MainWindow window(nullptr,
        request.noJournal ? MainWindow::Journaling::Off : MainWindow::Journaling::Kept,
        request.device ? MainWindow::Face::Device : MainWindow::platformFace());
    // SIGTERM (the device's unit stopping), SIGHUP and SIGINT end the program on every face,
    // whatever dialog is open, without a question: the journal is made durable on the way out
    // and the status is 0 (1 when presses no file has were left, and went to standard error).
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &window, &MainWindow::endBySignal);
    window.show();
    const int status = app.exec();
    // Presses no file has went to standard error on the way out.
    return window.lostWork() ? 1 : status;
}
