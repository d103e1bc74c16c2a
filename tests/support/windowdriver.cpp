// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowdriver.h"

#include <QTest>

WindowDriver::WindowDriver()
    : m_window(std::make_unique<MainWindow>(nullptr))
{
}

QLineEdit *WindowDriver::field(int number) const
{
    return m_window->findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(number));
}

void WindowDriver::select(const QString &key)
{
    QPushButton *next = widget<QPushButton>("nextAlgoButton");
    QPushButton *calc = widget<QPushButton>("calcButton");
    for (int presses = 0; presses < 13 && calc->text() != key; ++presses)
        next->click();
    if (calc->text() != key)
        qFatal("no algorithm with key %s", qPrintable(key));
}

void WindowDriver::setFields(const QStringList &texts)
{
    for (int i = 0; i < texts.size() && i < 4; ++i)
        field(i + 1)->setText(texts.at(i));
}

QString WindowDriver::calculate()
{
    log()->clear();
    widget<QPushButton>("calcButton")->click();
    return logText();
}
