// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives a MainWindow the way the tests need it: pick an algorithm by key, put texts into the
// four input fields, press calculate, read the log back. Each window keeps its journal in a
// temporary state folder of its own.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <memory>

#include "mainwindow.h"
#include "temporaryhome.h"

class WindowDriver
{
public:
    explicit WindowDriver(MainWindow::Face face = MainWindow::Face::Device);
    // A window that starts on a journal an earlier run left: log.txt holds journal.
    WindowDriver(MainWindow::Face face, const QByteArray &journal);

    // The window closed and the program started again on its journal.
    void restart();

    MainWindow &window() { return *m_window; }
    template<typename W> W *widget(const char *objectName) const
    {
        return m_window->findChild<W *>(QString::fromLatin1(objectName));
    }
    QLineEdit *field(int number) const; // 1 to 4
    QTextEdit *log() const { return widget<QTextEdit>("output"); }

    // Switches to the catalogue's algorithm with this key by pressing the next-algorithm button
    // until the calculate button shows it.
    void select(const QString &key);
    // Sets the texts of fields 1, 2, ... (the others keep theirs).
    void setFields(const QStringList &texts);
    // Empties the log, presses calculate and returns what the calculation wrote to the log.
    QString calculate();
    // select(key), setFields(fields), then calculate().
    QString calculate(const QString &key, const QStringList &fields);
    QString logText() const { return log()->toPlainText(); }

private:
    TemporaryHome m_home; // before the window: its journal starts empty, in a temporary folder
    MainWindow::Face m_face;
    std::unique_ptr<MainWindow> m_window;
};

// The catalogue's keys, in the order the next-algorithm button steps through them.
QStringList catalogueKeys();

// The last printed line of the log is in view on its bottom row: no further row fits below it,
// and the empty line that its line break opens is out of view (a log with fewer lines than rows
// shows them all).
bool newestLineOnBottomRow(const QTextEdit *log);

// What one press of the algorithm with this key prints on an empty log, from the engine alone
// (modcalc::pressText, no window): a table that checks it first tells an engine fault from a
// wiring fault.
QString pressedByEngine(const QString &key, const QStringList &fields);

// The log text of whole lines: each one followed by a line break.
QString lines(const QStringList &texts);

// A table of calculations, each one pressed by the engine alone and then in a window of its own.
// Columns: key, fields, log (the whole log text of the press).
void addCalculationColumns();
// Adds a row to that table: the log is the given lines, each followed by a line break.
void calculation(
    const char *name, const char *key, const QStringList &fields, const QStringList &logLines);
// Checks the current row: the engine's press and the window's both leave exactly its log.
void checkCalculation();

// A table of calculations that stop early, each followed by a good one in the same window.
// Columns: key, fields, log (what the stopped calculation leaves), nextFields, nextLog.
void addStopAndRecoveryColumns();
// Checks the current row: the stopped calculation leaves exactly its log, from the engine and in
// the window, and the next one adds exactly nextLog behind it.
void checkStopAndRecovery();
