// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's log behind the view, in plain Qt Core: the journal (journal.h), the bound of
// the lines the view keeps, clearing, saving, and what the view is to say about the journal.
//  - Journal first: every text printed goes to the session before the view receives it. A
//    calculation's text is gathered (as UTF-8, the journal's encoding) and written to the
//    journal when the calculation ends, before the view inserts or lays out any of it, so that
//    a process killed at any moment after the calculation loses none of it.
//  - Notices: when the journal is off or stops (the lock held, no permission, a full disk), and
//    again when it goes on, takeNotice() hands the view one line to show, not journaled.
//    --no-journal (no journal set at all) has none.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "journal.h"

class SessionLog
{
public:
    // The view's bound: a calculation that finds more than trimThreshold lines first drops the
    // oldest until keptLines remain; on start it shows the journal's last keptLines lines.
    static constexpr int keptLines = 20000;
    static constexpr int trimThreshold = 30000;

    SessionLog();
    ~SessionLog();
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    // From now on the printed text also goes to this journal, if it is open. Returns the lines
    // the view starts with: the journal's last keptLines.
    SegmentedLog setJournal(std::unique_ptr<Journal> journal);
    Journal *journal() const { return m_journal.get(); }

    void beginCalculation();
    bool isCalculating() const { return m_calculating; }
    // Hands text to the journal: during a calculation it is gathered, outside one it is written
    // at once.
    void print(const QString &text);
    // Whether the calculation has gathered text, and whether that ends with a line break.
    bool hasGathered() const { return !m_gathered.isEmpty(); }
    bool gatheredEndsLine() const { return m_gathered.endsWith('\n'); }
    const QByteArray &gatheredText() const { return m_gathered; }
    // Writes the calculation's text to the journal, after the press's record when there is one
    // (its lines count is set here), and hands the text over (UTF-8) for the view.
    QByteArray endCalculation(std::optional<PressRecord> record = std::nullopt);

    // "c": a new journal, the previous one kept as a generation.
    void clear();
    // Takes back the last clear() while no calculation came since: the journal is as before it.
    bool undoClear();
    // Writes the session since the last clear() to path as the session document titled with
    // date: from the journal, or from the log withoutJournal gives when there is none; whole or
    // not at all; *note says what it could not include.
    bool save(const QString &path, const QString &date,
        const std::function<SegmentedLog()> &withoutJournal, QString *error, QString *note) const;
    // Makes everything journaled so far durable (before the process ends).
    void makeDurable();

    // The line to show when the journal has gone off or on again since the last call (with its
    // line break), else empty.
    QString takeNotice();

private:
    std::unique_ptr<Journal> m_journal;
    QByteArray m_gathered;
    bool m_calculating = false;
    Journal::State m_shownState = Journal::State::Kept; // what the last notice said
};
