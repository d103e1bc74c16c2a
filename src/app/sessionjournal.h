// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session (session.h) kept in the journal (journal.h): the store the window's session
// writes to, in plain Qt Core.
//  - Journal first: the session hands each press's text with its record to the journal when the
//    press ends, before any view inserts or lays out any of it, so that a process killed at any
//    moment after the press loses none of it.
//  - "c" moves the journal to a generation of its own and its undo moves it back, with the
//    lines a full disk holds in memory for either session; either refused (a rename that
//    fails) comes back to the session, which then stays as the journal has it.
//  - Notices: when the journal is off or stops (the lock held, no permission, a full disk), and
//    again when it goes on, takeNotice() hands the window one line to show, not journaled.
//    --no-journal (no journal at all) has none.

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

#include "session.h"

class Journal;

class SessionJournal final : public modcalc::SessionStore
{
public:
    // The journal in its default folder, opened: one that cannot open stays off and says why.
    SessionJournal();
    explicit SessionJournal(std::unique_ptr<Journal> journal);
    ~SessionJournal() override;
    SessionJournal(const SessionJournal &) = delete;
    SessionJournal &operator=(const SessionJournal &) = delete;

    const Journal &journal() const { return *m_journal; }
    bool isOpen() const;

    // The newest maxLines lines of the session the journal holds (since its last "c", across
    // its size rotations), with their presses.
    modcalc::SegmentedLog restore(int maxLines);

    void storeText(std::string_view text) override;
    void storePress(const modcalc::PressRecord &record, std::string_view lines) override;
    void storeRestart(const modcalc::LocalTime &started) override;
    bool startOver() override;
    bool undoStartOver() override;
    // False while the journal holds lines it could not write.
    bool keepsAll() const override;

    // Writes the session since the last "c" to path as the session document titled with date,
    // across every generation it spans, whole or not at all; *note says what it could not
    // include.
    bool save(const QString &path, const QString &date, QString *error, QString *note) const;
    // Makes everything journaled so far durable (before the process ends), one more write
    // trying the lines still held in memory.
    void makeDurable();

    // What is still held in memory, no file having it (a full disk): how many presses, and their
    // lines as the saved document writes them (without its title), each press under its header.
    struct Held
    {
        int presses = 0;
        std::string text;
        // Presses that could not even be held (the bound of what memory holds): in no file.
        int lost = 0;
    };
    Held held() const;
    // The part of held() that belongs to sessions a "c" set apart: what a document saved now
    // lacks of it.
    Held heldSetApart() const;
    // Why nothing more is written: the file and the cause ("…/log.txt: No space left on device").
    QString heldCause() const;

    // The line to show when the journal has gone off or on again since the last call (with its
    // line break), and after restore() the line that says how many presses failed their check;
    // else empty.
    QString takeNotice();

private:
    std::unique_ptr<Journal> m_journal;
    bool m_shownKept = true; // what the last notice said
    int m_failedChecks = 0; // presses restored as text for a failed check, not yet told
    std::optional<modcalc::LocalTime> m_restarted; // written with the next text or press
};

// Writes the session's document titled with date to path: from the journal when it is open,
// else from the session itself; whole or not at all. *note says what it could not include. A
// path in the journal's folder (or below it, however it is spelled) is refused: the journal's
// own files are never overwritten by a save.
bool saveSessionDocument(const modcalc::Session &session, const SessionJournal *journal,
    const QString &path, const QString &date, QString *error, QString *note);
