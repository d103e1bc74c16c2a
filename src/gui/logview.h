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
//  - the journal, through the session: its last lines fill the log when the window starts
//    (drawn dimmed, so that today's work stands apart), "c" starts a new one (and undoClear()
//    takes it back until the next calculation), save() writes the session document to a file of
//    the user's choice, and the session's notices (the journal off, or on again) are shown as
//    lines of their own, not journaled;
//  - presses: each calculation's record (time, algorithm, fields read, how it ended) goes to the
//    journal with its lines; the log keeps the records of the presses whose first line it still
//    holds (presses()), marks that line so that showPress() finds it wherever the user's own
//    typing has moved it, and tells of every change (pressAdded, pressesDropped, pressesReset).

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <vector>

#include "pressrecord.h"
#include "sessionlog.h"

class Journal;
class QPalette;
class QTextBlock;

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

    // A press whose lines the log holds: its record, and whether an earlier session made it.
    struct Press
    {
        int id = 0; // counts up through the window's life
        PressRecord record;
        bool earlier = false;
        QString summary; // "inverse 7, 40 → 23" (sessionPressSummary)
    };

    // A calculation's time: begun on construction, ended on destruction, also when the
    // calculation throws; its record, once set, goes to the journal with its lines.
    class Calculation
    {
    public:
        explicit Calculation(LogView &log)
            : m_log(log)
        {
            m_log.beginCalculation();
        }
        ~Calculation() { m_log.endCalculation(std::move(m_record)); }
        Calculation(const Calculation &) = delete;
        Calculation &operator=(const Calculation &) = delete;
        void setRecord(PressRecord record) { m_record = std::move(record); }

    private:
        LogView &m_log;
        std::optional<PressRecord> m_record;
    };

    // Drops the oldest lines and starts gathering a calculation's text.
    void beginCalculation();
    // Appends text as it is, adding nothing of its own; during a calculation it reaches the
    // journal, then the log, when the calculation ends.
    void print(const QString &text);
    // Whether the next text printed starts a new line.
    bool atLineStart() const;
    // Journals the calculation's text (after its record, if any), then puts it at the end of
    // the log and shows the newest line. A press that printed nothing leaves no record.
    void endCalculation(std::optional<PressRecord> record = std::nullopt);

    // "c": empties the log and starts a new journal, keeping the previous one.
    void clearLog();
    // Whether undoClear() has a "c" to take back: right after it, until the next calculation.
    bool canUndoClear() const { return m_cleared != nullptr; }
    // Takes back the last "c": the log, its presses and the journal as they were.
    bool undoClear();
    // Writes the session document since the last clearLog() to path, from the journal (from the
    // log when there is no journal), whole or not at all; *note says what it could not include.
    bool save(const QString &path, QString *error, QString *note = nullptr) const;

    // Makes everything journaled so far durable (before the process ends).
    void makeDurable();

    // The presses whose first line the log holds, oldest first.
    const std::vector<Press> &presses() const { return m_presses; }
    // The press with this id, or nullptr when the log no longer holds it.
    const Press *findPress(int id) const;
    // Scrolls the press's first line to the top and marks its lines; false when the log no
    // longer holds it.
    bool showPress(int id);
    // The log's text cut into its presses and the rest, as the saved document has it.
    SegmentedLog segmented() const;

    // The colour of the lines an earlier session left, restored at start: between the text's
    // and the background's, reading at 4.5:1 or more.
    static QColor earlierSessionColour(const QPalette &palette);

signals:
    void pressAdded(const LogView::Press &press);
    // The oldest presses, up to and with this one, left the log with their first lines.
    void pressesDropped(int lastId);
    // The presses are new throughout (the journal read at start, "c", its undo).
    void pressesReset();

private:
    void openEdit();
    void insert(const QString &text, const QTextCharFormat &format = QTextCharFormat());
    void insertUtf8(const QByteArray &utf8);
    void closeEdit();
    void showNotice();
    void trim();
    void followEnd();
    // The scroll position that shows the last printed line on the bottom row.
    int newestLineAtBottom() const;

    int addPress(QTextBlock first, PressRecord record, const QByteArray &lines, bool earlier);
    QTextBlock firstBlockOf(int id) const;

    // What "c" took away, for undoClear().
    struct Cleared;

    SessionLog m_session;
    std::vector<Press> m_presses;
    int m_nextPressId = 0;
    std::unique_ptr<Cleared> m_cleared;
    int m_earlierLines = 0; // the first lines of the log, restored at start, drawn dimmed
    QTextCursor m_end; // at the end of the document, inside the edit block, while one is open
    bool m_programEdit = false; // the program, not the user, is changing the document
    bool m_follow = false;
    bool m_scrollQueued = false; // keep the newest line in view while the layout catches up
};
