// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCoreApplication>

#include <iostream>

#include "commandline.h"
#include "mainwindow.h"

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("modcalc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MODCALC_VERSION));
    // The command line runs without a display, so it must not create the GUI application.
    if (commandline::requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        return commandline::run(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    MainWindow window(nullptr);
    window.show();
    return app.exec();
}
