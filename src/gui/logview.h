// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's log: a QTextEdit that the program appends to and the user may type into.
// What it shows comes from its SessionLog (sessionlog.h), which journals it first; the view:
//  - appending: a calculation's text goes into the document when the calculation ends and the
//    journal has it, in one edit block, in pieces of some 32,000 characters, so the document
//    and its layout change once per calculation, not once per line;
//  - the bound: a calculation that finds more than trimThreshold lines in the log first drops
//    the oldest until keptLines remain, so the log holds at most trimThreshold lines plus the
//    calculation being shown;
//  - undo: the program's own edits stay out of the undo history (it would copy every line, and
//    its positions go stale once the oldest lines leave); what the user types can be undone
//    until the next calculation;
//  - following: after each calculation the newest line is in view, on the bottom row (not the
//    empty line after its line break), also while the layout of a long trace goes on in the
//    event loop, until the user scrolls or types;
//  - the journal, through the session: its last lines fill the log when the window starts, "c"
//    starts a new one, save() writes it to a file of the user's choice, and the session's
//    notices (the journal off, or on again) are shown as lines of their own, not journaled.

#include <QByteArray>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>

#include "sessionlog.h"

class Journal;

class LogView : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int keptLines = SessionLog::keptLines;
    static constexpr int trimThreshold = SessionLog::trimThreshold;

    explicit LogView(QWidget *parent = nullptr);
    ~LogView() override;

    // From now on the program's lines also go to this journal, if it is open; the log shows
    // its last lines first (or says that it keeps no journal).
    void setJournal(std::unique_ptr<Journal> journal);
    Journal *journal() const { return m_session.journal(); }
    const SessionLog &session() const { return m_session; }

    // A calculation's time: begun on construction, ended on destruction, also when the
    // calculation throws.
    class Calculation
    {
    public:
        explicit Calculation(LogView &log)
            : m_log(log)
        {
            m_log.beginCalculation();
        }
        ~Calculation() { m_log.endCalculation(); }
        Calculation(const Calculation &) = delete;
        Calculation &operator=(const Calculation &) = delete;

    private:
        LogView &m_log;
    };

    // Drops the oldest lines and starts gathering a calculation's text.
    void beginCalculation();
    // Appends text as it is, adding nothing of its own; during a calculation it reaches the
    // journal, then the log, when the calculation ends.
    void print(const QString &text);
    // Whether the next text printed starts a new line.
    bool atLineStart() const;
    // Journals the calculation's text, then puts it at the end of the log and shows the newest
    // line.
    void endCalculation();

    // "c": empties the log and starts a new journal, keeping the previous one.
    void clearLog();
    // Writes the journal since the last clearLog() to path (the log's text when there is no
    // journal), whole or not at all; *note says what it could not include.
    bool save(const QString &path, QString *error, QString *note = nullptr) const;
    // Makes everything journaled so far durable (before the process ends).
    void makeDurable();

private:
    void openEdit();
    void insert(const QString &text);
    void insertUtf8(const QByteArray &utf8);
    void closeEdit();
    void showNotice();
    void trim();
    void followEnd();
    // The scroll position that shows the last printed line on the bottom row.
    int newestLineAtBottom() const;

    SessionLog m_session;
    QTextCursor m_end; // at the end of the document, inside the edit block, while one is open
    bool m_programEdit = false; // the program, not the user, is changing the document
    bool m_follow = false;
    bool m_scrollQueued = false; // keep the newest line in view while the layout catches up
};
