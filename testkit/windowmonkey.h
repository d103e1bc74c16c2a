// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hostile use of one window: the actions a user (or a fuzzer) can take on it, each followed by a
// check of what must hold whatever the inputs were. The fuzz target and the monkey test share it.
// It checks invariants, not results:
//  - exactly one input field is enabled, and it is the one the ">" presses made active;
//  - the calculate button shows the key, and the captions are those, of the catalogue's
//    algorithm that the "n" presses reached;
//  - a field changes only by the action on it (a digit, typed text, "c", entering an algorithm
//    that presets field 1);
//  - the log changes only by appending at its end (its oldest lines may leave, see
//    logview.h), by "c" emptying it, or by the text typed into it;
//  - a calculation ends with its labelled result line or with one "Error: ..." line; the
//    unterminated "gcd(a,b) != 1 (g)" text of the inverse may stand directly before the label.

#include <QString>
#include <QStringList>

class MainWindow;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;

class WindowMonkey
{
public:
    explicit WindowMonkey(MainWindow &window);

    // Back to a fresh window's state: the catalogue's first algorithm, field 1 active, every field
    // and the log empty.
    void reset();

    void pickMode(int presses); // "n", pressed this many times
    void pressDigit(int digit);
    void pressForward(); // ">"
    void pressClear(); // "c"
    void pressCalculate();
    void putIntoField(const QString &text); // appended to the active field, as a paste does
    // Typed with the keyboard into the log at this position (clamped to the log's length);
    // a line break in the text is typed as the Return key.
    void typeIntoLog(int position, const QString &text);

    QString logText() const;
    QStringList fieldTexts() const { return snapshot().fields; }

    // Empty while every invariant holds; else what broke, after which action.
    const QString &violation() const { return m_violation; }

    // The keys of the monkey's own table of what each algorithm shows, in the table's order.
    static QStringList tableKeys();

private:
    struct Snapshot
    {
        QStringList fields;
        QString log;
        int logBlocks = 0;
    };
    Snapshot snapshot() const;
    void check(const QString &action, const Snapshot &before, const Snapshot &expected);
    QString checkCalculation(const Snapshot &before, const QString &after) const;
    void fail(const QString &action, const QString &what);

    MainWindow &m_window;
    QLineEdit *m_fields[4];
    QTextEdit *m_log;
    const QLabel *m_labels[4];
    // The log's text as of its revision; reading the whole log back after every action would
    // cost more than the action.
    mutable QString m_logText;
    mutable int m_logRevision = -1;
    mutable int m_logCharacters = -1;
    QPushButton *m_next;
    QPushButton *m_forward;
    QPushButton *m_clear;
    QPushButton *m_calculate;
    QPushButton *m_digits[10];
    int m_mode = 0; // the place in the catalogue that the "n" presses since reset() reach
    int m_active = 0; // what the ">" presses since reset() make the active field (0 to 3)
    QString m_violation;
};
