// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculator's session: what the log holds and every face shows. Standard C++, no files,
// no widgets: the window's log view and history, the command line and the page all show this
// one model, and a store (the journal, the browser's storage) keeps it.
//  - Presses: each press's record (pressrecord.h) and its lines, in order, with the lines
//    printed outside a press (and the lines the view says of its own, notes) between them. The
//    presses an earlier session left (restore()) are marked so, for the faces to set apart.
//  - The bound: the log never holds more than keptLines lines. Text that would take it past them
//    first drops the oldest lines, down to droppedTo (fewer when the text needs the room); a
//    press whose first line goes leaves the presses, the lines it has left stay as text. A press
//    longer than the bound shows its newest lines under a line of the log's own that says how
//    many came before; the store and the saved document have all of them.
//  - Restarts: a session restored is going on in a new run; the first text or press that run
//    keeps is marked with the run's start, in the store and in the saved document.
//  - Journal first: a press's text is gathered while it runs and handed to the store when it
//    ends, before any observer sees it.
//  - "c" (clear) starts a new session, the store first; undoClear() takes it back until the
//    next press. A store that refuses either leaves the session as the store has it, and the
//    caller says so.
//  - Observers hear what was added, what the bound dropped, and when everything is new.
//  - The history's rows and the saved document are made here, once for every face.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "press.h"
#include "pressrecord.h"
#include "sessiondocument.h"

namespace modcalc {

// What keeps the session beyond the process. Each call comes before any observer hears of it.
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    // Lines printed outside a press (maybe none: a store that holds back text may write it now).
    virtual void storeText(std::string_view text) = 0;
    // A press's lines with its record, kept together.
    virtual void storePress(const PressRecord &record, std::string_view lines) = 0;
    // The program was started again at started and goes on with the session kept: called right
    // before the first text or press of the new run is stored, to be kept with it.
    virtual void storeRestart(const LocalTime &started) = 0;
    // "c": what is kept so far set apart and a new session begun. False when that could not be
    // done, and the store keeps the session as it was.
    virtual bool startOver() = 0;
    // Takes back the last startOver(). False when that could not be done: the store keeps the
    // new session.
    virtual bool undoStartOver() = 0;
    // Whether everything stored so far is in the store's keeping: false while some of it waits in
    // memory only (or had to be let go), so that no line of the log says the store keeps it.
    virtual bool keepsAll() const { return true; }
};

class Session
{
public:
    // The log's bound: the most lines it holds; a restore keeps the newest keptLines.
    static constexpr int keptLines = 20000;
    // Text that finds no room drops the oldest lines down to droppedTo, or as many more as it
    // needs: a drop comes once every 10,000 lines, not before every press, as each costs a view
    // a pass over the lines that stay.
    static constexpr int droppedTo = 10000;

    // The history keeps at most this many presses whose lines left the log (besides those the
    // log holds): a record is a few dozen bytes, and a row still puts its fields back.
    static constexpr int historyLimit = 10000;

    // A press of the session, whether or not the log still holds its lines.
    struct Press
    {
        int id = 0; // counts up through the session's life
        PressRecord record; // record.lineCount: the line breaks of its text
        bool earlier = false; // restored from an earlier session
        std::string summary; // "inverse 7, 40 → 23" (sessionPressSummary)
        // The log holds its first line; else only the store and the saved document have them.
        bool inLog = true;
    };

    // A stretch of the log's text: one press's lines, or lines no press printed.
    struct Stretch
    {
        int pressId = -1; // -1: no press
        std::string text; // UTF-8
        int lines = 0; // its line breaks
        bool earlier = false;
        // A press longer than the bound: its first lines, which the log does not show (text
        // holds the rest); the saved document has them.
        std::string hidden;
        bool cutNote = false; // the line that says so, not part of the saved document
        bool note = false; // a line of the view's own (note()), not part of the saved document
        std::optional<LocalTime> restarted; // the first of a new run, started then
    };

    class Observer
    {
    public:
        virtual ~Observer() = default;
        // Text added at the end of the log; press: the press these lines are, else null.
        virtual void added(std::string_view text, const Press *press) = 0;
        // The oldest lines left the log, and with them the presses up to lastPressId (-1:
        // none).
        virtual void dropped(int lines, int lastPressId) = 0;
        // The log is new throughout: restored, cleared, or the clear taken back.
        virtual void reset() = 0;
    };

    // What undoClear() did.
    enum class Undo {
        Done,
        Nothing, // no "c" to take back
        Refused, // the store could not take it back: the session stays cleared
    };

    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The store that keeps the session from now on (not owned), or null.
    void setStore(SessionStore *store) { m_store = store; }
    bool hasStore() const { return m_store != nullptr; }
    void addObserver(Observer *observer);
    void removeObserver(Observer *observer);

    // The lines an earlier session left: they replace the log (the newest keptLines of them).
    // When there are any, this run (started then) goes on with them: the first text or press
    // it keeps is marked so. before: the records of that session's presses whose lines did not
    // fit, oldest first, for the history, each with its last line in press.lines (readLog()).
    void restore(
        SegmentedLog earlier, const LocalTime &started, std::vector<PressRecord> before = {});

    // A press: beginPress() gathers what is printed until endPress(), which stores the text with
    // its record, then applies the bound and adds it. A press that printed no whole line
    // leaves no record.
    void beginPress();
    void endPress(std::optional<PressRecord> record);
    bool isPressing() const { return m_pressing; }
    // Text as it is: during a press it is gathered, outside one it is stored and added at once.
    void print(std::string_view text);
    // A line of the view's own (the journal going off, say): added on a line of its own,
    // never stored, and not in the saved document (which the store's holds the same lines).
    void note(std::string_view text);
    // What the running press printed so far.
    const std::string &gathered() const { return m_gathered; }
    // Whether the next text printed starts a new line.
    bool atLineStart() const;

    // The field a "c" emptied, for its undo to fill again.
    struct ClearedField
    {
        int index = -1; // -1: none
        std::string text;
    };

    // "c": the log and its presses empty, the store's session set apart, and field remembered.
    // False when the store refused, and the log stays as it is.
    bool clear(ClearedField field);
    bool clear() { return clear(ClearedField()); }
    // Whether there is a "c" to take back: right after it, until the next press.
    bool canUndoClear() const { return m_cleared != nullptr; }
    // Takes the last "c" back: the log and its presses as they were; *field (if given) is the
    // field it emptied.
    Undo undoClear(ClearedField *field = nullptr);

    // The session's presses, oldest first: those whose first line the log holds, and before
    // them up to historyLimit whose lines have left it (inLog false).
    const std::vector<Press> &presses() const { return m_presses; }
    // The press with this id, or nullptr when the history no longer has it.
    const Press *findPress(int id) const;
    const std::deque<Stretch> &stretches() const { return m_stretches; }
    // The log's lines, a last one without its line break counted.
    long long lineCount() const;

    // The saved document of the log titled with date: each press under its header, a restart
    // before the first stretch of its run.
    std::string document(std::string_view date) const;
    // The log as a store keeps it: each press's record line before its lines, then readLog()
    // (logreader.h) gives it back. With maxLines, only the newest maxLines lines: a press cut at
    // its start keeps its record with the lines that remain, as readLog() cuts a longer text.
    std::string keptText() const { return keptText(lineCount()); }
    std::string keptText(long long maxLines) const;

private:
    struct Cleared;

    void add(Stretch stretch, std::optional<PressRecord> record);
    void append(Stretch stretch);
    // The restart not marked yet, for the stretch about to be stored.
    std::optional<LocalTime> takeRestart();
    int makePress(PressRecord record, std::string_view lines, bool earlier);
    long long linesAdded(std::string_view text) const;
    void makeRoom(long long lines);
    void dropOldest(long long lines);
    void boundHistory();

    SessionStore *m_store = nullptr;
    std::vector<Observer *> m_observers;
    std::deque<Stretch> m_stretches;
    std::vector<Press> m_presses;
    long long m_lineBreaks = 0;
    int m_nextPressId = 0;
    std::string m_gathered;
    bool m_pressing = false;
    std::optional<LocalTime> m_restart; // this run's start, until something of it is kept
    std::unique_ptr<Cleared> m_cleared;
};

// A press from its start to its end, also when the press throws: what it printed then goes on
// as text no record covers. Ending a press may fail too (memory runs out): end() then throws, and
// while another exception leaves the press that one says it, never a second (which would end the
// process).
class PressScope
{
public:
    explicit PressScope(Session &session)
        : m_session(session)
    {
        m_session.beginPress();
    }
    ~PressScope()
    {
        if (!m_open)
            return;
        try {
            m_session.endPress(std::nullopt);
        } catch (...) {
        }
    }
    PressScope(const PressScope &) = delete;
    PressScope &operator=(const PressScope &) = delete;
    // The press's lines with its record, to the store and the log.
    void end(PressRecord record)
    {
        m_open = false;
        m_session.endPress(std::move(record));
    }

private:
    Session &m_session;
    bool m_open = true;
};

// A press of algorithm on texts at when, printed into the session with its record, as the window
// presses: for the faces that print nowhere else (the page, tests).
PressEnd pressInto(Session &session, const Algorithm &algorithm, const FieldTexts &texts,
    const LocalTime &when, PressOptions options = {});

// A row of the history of presses: a press, or the heading of a group of them.
struct HistoryRow
{
    int pressId = -1; // -1: a heading
    std::string text;
};

// The heading a press's row goes under: its date for an earlier session's, else "This session".
std::string historyHeading(const Session::Press &press);
// The row of a press: "21:20:03  inverse 7, 40 → 23".
std::string historyRowText(const Session::Press &press);
// The rows for these presses, each group under its heading.
std::vector<HistoryRow> historyRows(std::span<const Session::Press> presses);
// Where the lines of a press the log no longer holds are, for a face to say when its row is
// selected: kept (a store keeps the session) or only in the saved document.
std::string pressElsewhereText(bool kept);

} // namespace modcalc
