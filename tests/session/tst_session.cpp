// SPDX-License-Identifier: GPL-3.0-or-later
// The session every face shows: presses added with their records, the bound dropping the oldest
// lines, "c" and its undo (also when the store refuses), the history's rows and the saved
// document for every algorithm, the kept text read back, and a restart marked where a new run
// goes on with a restored session.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "catalogue.h"
#include "logreader.h"
#include "session.h"

using modcalc::Session;

namespace {

const modcalc::LocalTime noon {"2026-12-16", "12:00:00"};

// A store that writes down what it is given, and refuses when told to.
class RecordingStore final : public modcalc::SessionStore
{
public:
    void storeText(std::string_view text) override { calls.push_back("text:" + std::string(text)); }
    void storePress(const modcalc::PressRecord &record, std::string_view lines) override
    {
        calls.push_back(modcalc::recordLine(record) + std::string(lines));
    }
    void storeRestart(const modcalc::LocalTime &started) override
    {
        calls.push_back("restart " + started.date + " " + started.time);
    }
    bool startOver() override
    {
        calls.emplace_back("startOver");
        return !refuseStartOver;
    }
    bool undoStartOver() override
    {
        calls.emplace_back("undoStartOver");
        return !refuseUndo;
    }

    bool keepsAll() const override { return !holding; }

    std::vector<std::string> calls;
    bool refuseStartOver = false;
    bool refuseUndo = false;
    bool holding = false; // what it is given waits in memory only
};

// An observer that writes down what it hears, and what the store held by then.
class RecordingObserver final : public Session::Observer
{
public:
    explicit RecordingObserver(const RecordingStore *store = nullptr)
        : m_store(store)
    {
    }
    void added(std::string_view text, const Session::Press *press) override
    {
        events.push_back(
            "added " + std::to_string(press ? press->id : -1) + ":" + std::string(text));
        storedWhenAdded.push_back(m_store ? m_store->calls.size() : 0);
    }
    void dropped(int lines, int lastPressId) override
    {
        events.push_back("dropped " + std::to_string(lines) + " " + std::to_string(lastPressId));
    }
    void reset() override { events.emplace_back("reset"); }

    std::vector<std::string> events;
    std::vector<size_t> storedWhenAdded;

private:
    const RecordingStore *m_store;
};

modcalc::PressEnd press(Session &session, std::string_view key, modcalc::FieldTexts texts,
    int traceLineLimit = 0, const modcalc::LocalTime &when = noon)
{
    modcalc::PressOptions options;
    if (traceLineLimit > 0)
        options.traceLineLimit = traceLineLimit;
    return modcalc::pressInto(session, *modcalc::findAlgorithm(key), texts, when, options);
}

modcalc::PressEnd pressAt(Session &session, const modcalc::LocalTime &when, std::string_view key,
    modcalc::FieldTexts texts)
{
    return press(session, key, texts, 0, when);
}

std::string logText(const Session &session)
{
    std::string text;
    for (const Session::Stretch &stretch : session.stretches())
        text += stretch.text;
    return text;
}

// The press's lines, looked up through its stretch.
std::string linesOf(const Session &session, int id)
{
    for (const Session::Stretch &stretch : session.stretches()) {
        if (stretch.pressId == id)
            return stretch.text;
    }
    return "(not found)";
}

// Lines printed outside a press, n of them.
void printLines(Session &session, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "line " + std::to_string(i) + "\n";
    session.print(text);
}

} // namespace

TEST(SessionPresses, StoredBeforeShownWithTheirRecords)
{
    RecordingStore store;
    RecordingObserver observer(&store);
    Session session;
    session.setStore(&store);
    session.addObserver(&observer);

    press(session, "inverse", {"7", "40", "", ""});
    ASSERT_EQ(session.presses().size(), 1u);
    const Session::Press &inverse = session.presses().front();
    EXPECT_EQ(inverse.record.lineCount, 5);
    EXPECT_EQ(inverse.record.press.date, "2026-12-16");
    EXPECT_EQ(inverse.summary, "inverse 7, 40 → 23");
    EXPECT_FALSE(inverse.earlier);
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0],
        "\x1epress 2026-12-16 12:00:00 inverse result 5 lines|Number=7|Euler=40\n"
            + linesOf(session, inverse.id));
    // The store had the press before the observer heard of it.
    ASSERT_EQ(observer.storedWhenAdded.size(), 1u);
    EXPECT_EQ(observer.storedWhenAdded[0], 1u);
    EXPECT_EQ(observer.events[0], "added 0:" + linesOf(session, 0));

    // Text outside a press is stored and shown as it is; a note only shown.
    session.print("typed\n");
    session.note("[journal off: full]\n");
    EXPECT_EQ(store.calls.back(), "text:typed\n");
    EXPECT_EQ(store.calls.size(), 2u);
    EXPECT_EQ(observer.events.back(), "added -1:[journal off: full]\n");

    // euler prints nothing: no record, and nothing added (the store may still write held text).
    press(session, "euler", {"12", "", "", ""});
    EXPECT_EQ(session.presses().size(), 1u);
    EXPECT_EQ(store.calls.back(), "text:");
    EXPECT_EQ(observer.events.size(), 3u);
    EXPECT_TRUE(session.atLineStart());
}

TEST(SessionPresses, APressWithoutAWholeLineHasNoRecord)
{
    Session session;
    session.beginPress();
    session.print("half a line");
    EXPECT_FALSE(session.atLineStart());
    session.endPress(modcalc::pressRecord(
        *modcalc::findAlgorithm("gcd"), {"1", "2", "", ""}, modcalc::PressEnd::Result, noon));
    EXPECT_TRUE(session.presses().empty());
    EXPECT_EQ(logText(session), "half a line");
    EXPECT_EQ(session.lineCount(), 1);
    EXPECT_EQ(session.findPress(0), nullptr);
}

// The bound: the log never holds more than keptLines lines. Text that would take it past them
// first drops the oldest lines down to droppedTo, or further when it needs the room; a press whose
// first line goes leaves the presses, its remaining lines stay as text.
TEST(SessionBound, DropsTheOldestLinesWhenTextFindsNoRoom)
{
    struct Case
    {
        const char *name;
        int traceLimit; // of the primitiv press
        int linesOver; // printed before it, past the room it needs (-1: 12,000 lines)
        bool drops;
        long long keptBeforeIt; // of the earlier lines, when some are dropped
    };
    const Case cases[] = {
        {"fits exactly: nothing dropped", 40, 0, false, 0},
        {"one line over: down to droppedTo", 40, 1, true, Session::droppedTo},
        {"a long press drops further", 14998, -1, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modcalc::PressOptions options;
        options.traceLineLimit = c.traceLimit;
        const std::string trace
            = modcalc::pressText("primitiv", {"400000", "1000000", "", ""}, options).text;
        const int traceLines = int(std::count(trace.begin(), trace.end(), '\n'));
        RecordingObserver observer;
        Session session;
        session.addObserver(&observer);
        press(session, "gcd", {"12", "18", "", ""}); // id 0, its line first
        const int gcdLines = session.presses()[0].record.lineCount;
        printLines(session,
            c.linesOver < 0 ? 12000 : Session::keptLines - gcdLines - traceLines + c.linesOver);
        const long long before = session.lineCount();
        observer.events.clear();
        press(session, "primitiv", {"400000", "1000000", "", ""}, c.traceLimit); // id 1

        const long long kept = c.linesOver < 0 ? Session::keptLines - traceLines : c.keptBeforeIt;
        EXPECT_EQ(session.lineCount(), c.drops ? kept + traceLines : before + traceLines);
        EXPECT_LE(session.lineCount(), Session::keptLines);
        if (!c.drops) {
            ASSERT_EQ(observer.events.size(), 1u);
            EXPECT_EQ(session.presses().size(), 2u);
            continue;
        }
        // The drop comes before the press's text, and the gcd press, whose first line went,
        // leaves the log but not the history; the printed lines left lead the log.
        const long long dropped = before - kept;
        ASSERT_EQ(observer.events.size(), 2u);
        EXPECT_EQ(observer.events[0], "dropped " + std::to_string(dropped) + " 0");
        EXPECT_EQ(observer.events[1], "added 1:" + trace);
        ASSERT_EQ(session.presses().size(), 2u);
        EXPECT_FALSE(session.presses()[0].inLog);
        EXPECT_EQ(session.presses()[1].id, 1);
        EXPECT_TRUE(session.presses()[1].inLog);
        ASSERT_NE(session.findPress(0), nullptr);
        EXPECT_EQ(session.findPress(0)->record.press.fields[1].text, "18");
        EXPECT_TRUE(
            logText(session).starts_with("line " + std::to_string(dropped - gcdLines) + "\n"));
    }
}

TEST(SessionBound, APressCutByTheBoundLeavesItsRestAsText)
{
    RecordingObserver observer;
    Session session;
    session.addObserver(&observer);
    printLines(session, 10);
    press(session, "primitiv", {"400000", "1000000", "", ""}, 15000); // id 0, 15,001 lines
    const std::string lines = linesOf(session, 0);
    const long long before = session.lineCount();

    printLines(session, 6000);
    EXPECT_EQ(session.lineCount(), Session::droppedTo + 6000);
    const long long cut = before - Session::droppedTo - 10; // of its lines
    ASSERT_EQ(session.presses().size(), 1u);
    EXPECT_FALSE(session.presses()[0].inLog);
    EXPECT_EQ(
        observer.events[observer.events.size() - 2], "dropped " + std::to_string(cut + 10) + " 0");
    // What is left of it is text no press covers, starting at the line after the cut.
    const Session::Stretch &rest = session.stretches().front();
    EXPECT_EQ(rest.pressId, -1);
    size_t at = 0;
    for (long long i = 0; i < cut; ++i)
        at = lines.find('\n', at) + 1;
    EXPECT_EQ(rest.text, lines.substr(at));
}

// A press longer than the bound: the log shows its newest lines under one line of its own, which
// says where the others are; the store and the saved document have every line.
TEST(SessionBound, APressLongerThanTheBoundShowsItsNewestLines)
{
    // A store that holds its lines in memory only does not keep them: the line says so.
    enum class Store { Keeping, Holding, None };
    for (const Store kind : {Store::Keeping, Store::Holding, Store::None}) {
        const bool stored = kind != Store::None;
        SCOPED_TRACE(kind == Store::Keeping ? "with a store"
                : kind == Store::Holding    ? "with a store that holds its lines in memory"
                                            : "without a store");
        RecordingStore store;
        store.holding = kind == Store::Holding;
        RecordingObserver observer;
        Session session;
        if (stored)
            session.setStore(&store);
        session.addObserver(&observer);
        printLines(session, 10);
        observer.events.clear();
        modcalc::PressOptions options;
        options.traceLineLimit = 30000;
        const std::string whole
            = modcalc::pressText("primitiv", {"400000", "1000000", "", ""}, options).text;
        const int wholeLines = int(std::count(whole.begin(), whole.end(), '\n'));
        press(session, "primitiv", {"400000", "1000000", "", ""}, 30000);
        const int hidden = wholeLines - (Session::keptLines - 1);

        EXPECT_EQ(session.lineCount(), Session::keptLines);
        const std::string said = "[" + std::to_string(hidden)
            + " earlier lines of this calculation are not shown here: "
            + (kind == Store::Keeping ? "the journal and the saved document keep them]\n"
                                      : "the saved document keeps them]\n");
        ASSERT_EQ(observer.events.size(), 3u);
        EXPECT_EQ(observer.events[0], "dropped 10 -1");
        EXPECT_EQ(observer.events[1], "added -1:" + said);
        ASSERT_EQ(session.presses().size(), 1u);
        const Session::Press &capped = session.presses()[0];
        EXPECT_EQ(capped.record.lineCount, Session::keptLines - 1);
        EXPECT_EQ(capped.summary.find("primitiv"), 0u);
        const std::string shown = linesOf(session, 0);
        EXPECT_EQ(observer.events[2], "added 0:" + shown);
        EXPECT_EQ(logText(session), said + shown);

        // Every line in the store and in the document, the note in neither.
        const std::string document = session.document("2026-12-16");
        EXPECT_EQ(document.find(said), std::string::npos);
        EXPECT_TRUE(document.ends_with(whole));
        EXPECT_TRUE(whole.ends_with(shown));
        if (stored) {
            ASSERT_EQ(store.calls.size(), 2u);
            EXPECT_TRUE(store.calls[1].ends_with("\n" + whole));
        }
        // The kept text reads back as the press's lines the log shows, without the log's own
        // line, which would pass for lines of the session (and claim lines a store no longer
        // has).
        const modcalc::SegmentedLog kept = modcalc::readLog(session.keptText(), Session::keptLines);
        ASSERT_EQ(kept.segments.size(), 1u);
        ASSERT_TRUE(kept.segments[0].record.has_value());
        EXPECT_EQ(kept.segments[0].lines, Session::keptLines - 1);
        EXPECT_EQ(kept.text, shown);
        EXPECT_EQ(session.keptText(100).find(said), std::string::npos);
        EXPECT_EQ(session.keptText(Session::keptLines).find(said), std::string::npos);
    }
}

// A press longer than the bound after an unfinished line: the line goes with the rest, and the
// log holds exactly the bound, the line of its own included.
TEST(SessionBound, APressLongerThanTheBoundAfterAnUnfinishedLine)
{
    Session session;
    session.print("unfinished");
    press(session, "primitiv", {"400000", "1000000", "", ""}, 30000);
    EXPECT_EQ(session.lineCount(), Session::keptLines);
    ASSERT_EQ(session.presses().size(), 1u);
    EXPECT_EQ(session.presses()[0].record.lineCount, Session::keptLines - 1);
    EXPECT_EQ(logText(session).find("unfinished"), std::string::npos);
}

TEST(SessionBound, AnUnfinishedLastLineCountsAsOne)
{
    Session session;
    printLines(session, Session::keptLines - 1);
    session.print("unfinished");
    EXPECT_EQ(session.lineCount(), Session::keptLines); // at the bound, not past it
    session.print(" and finished\n");
    EXPECT_EQ(session.lineCount(), Session::keptLines); // the same line
    session.print("one more");
    EXPECT_EQ(session.lineCount(), Session::droppedTo + 1);
    EXPECT_TRUE(logText(session).ends_with("unfinished and finished\none more"));
}

// Memory running out while a press ends (the store cannot take its lines): the press throws to
// its caller, the process goes on, and the session takes the next press.
TEST(SessionPresses, AStoreThatThrowsFailsThePressNotTheProcess)
{
    class FailingStore final : public modcalc::SessionStore
    {
    public:
        void storeText(std::string_view) override { }
        void storePress(const modcalc::PressRecord &, std::string_view) override
        {
            if (fail)
                throw std::bad_alloc();
        }
        void storeRestart(const modcalc::LocalTime &) override { }
        bool startOver() override { return true; }
        bool undoStartOver() override { return true; }
        bool fail = true;
    };
    FailingStore store;
    Session session;
    session.setStore(&store);
    EXPECT_THROW(press(session, "gcd", {"12", "18", "", ""}), std::bad_alloc);
    EXPECT_FALSE(session.isPressing());
    store.fail = false;
    press(session, "gcd", {"20", "30", "", ""});
    ASSERT_EQ(session.presses().size(), 1u);
    EXPECT_EQ(linesOf(session, session.presses()[0].id), "10\n");
}

// "c" and its undo, with the store answering each.
TEST(SessionClear, UndoBringsBackLogPressesAndField)
{
    RecordingStore store;
    RecordingObserver observer;
    Session session;
    session.setStore(&store);
    session.addObserver(&observer);
    press(session, "gcd", {"12", "18", "", ""});
    press(session, "inverse", {"7", "40", "", ""});
    const std::string text = logText(session);

    ASSERT_TRUE(session.clear({1, "40"}));
    EXPECT_TRUE(session.presses().empty());
    EXPECT_TRUE(logText(session).empty());
    EXPECT_EQ(session.lineCount(), 0);
    EXPECT_TRUE(session.canUndoClear());
    EXPECT_EQ(observer.events.back(), "reset");

    Session::ClearedField field;
    EXPECT_EQ(session.undoClear(&field), Session::Undo::Done);
    EXPECT_EQ(field.index, 1);
    EXPECT_EQ(field.text, "40");
    EXPECT_EQ(logText(session), text);
    ASSERT_EQ(session.presses().size(), 2u);
    EXPECT_EQ(session.findPress(1)->summary, "inverse 7, 40 → 23");
    EXPECT_EQ(store.calls[store.calls.size() - 2], "startOver");
    EXPECT_EQ(store.calls.back(), "undoStartOver");
    EXPECT_EQ(observer.events.back(), "reset");
    // Once only.
    EXPECT_EQ(session.undoClear(), Session::Undo::Nothing);
}

TEST(SessionClear, APressEndsTheUndo)
{
    Session session;
    press(session, "gcd", {"12", "18", "", ""});
    ASSERT_TRUE(session.clear());
    press(session, "gcd", {"20", "30", "", ""});
    EXPECT_FALSE(session.canUndoClear());
    EXPECT_EQ(session.undoClear(), Session::Undo::Nothing);
    ASSERT_EQ(session.presses().size(), 1u);
    EXPECT_EQ(session.presses()[0].summary, "gcd 20, 30 → 10");
}

TEST(SessionClear, ARefusedStoreLeavesTheSessionAsTheStoreHasIt)
{
    RecordingStore store;
    Session session;
    session.setStore(&store);
    press(session, "gcd", {"12", "18", "", ""});
    const std::string text = logText(session);

    // "c" that the store could not carry out: the log stays.
    store.refuseStartOver = true;
    EXPECT_FALSE(session.clear());
    EXPECT_EQ(logText(session), text);
    EXPECT_FALSE(session.canUndoClear());

    // An undo the store refused: the log stays cleared, as a restart would show it.
    store.refuseStartOver = false;
    store.refuseUndo = true;
    ASSERT_TRUE(session.clear());
    EXPECT_EQ(session.undoClear(), Session::Undo::Refused);
    EXPECT_TRUE(logText(session).empty());
    EXPECT_TRUE(session.presses().empty());
    EXPECT_FALSE(session.canUndoClear());
}

// One press of every algorithm: its history row and its part of the saved document.
TEST(SessionRows, EveryAlgorithmHasItsRowAndItsDocumentPart)
{
    const std::vector<std::pair<std::string, modcalc::FieldTexts>> presses = {
        {"gcd", {"12", "18", "", ""}},
        {"isPrime", {"97", "", "", ""}},
        {"power", {"1", "3", "4", "7"}},
        {"order", {"2", "7", "6", ""}},
        {"primitiv", {"6", "7", "", ""}},
        {"inverse", {"7", "40", "", ""}},
        {"rsa_crypt", {"5", "7", "33", ""}},
        {"rsa_sign", {"5", "3", "11", "7"}},
        {"rsa_decrypt", {"5", "3", "11", "7"}},
        {"pocklington", {"7", "3", "", ""}},
        {"RabinCrypt", {"2", "77", "", ""}},
        {"RabinDecrypt", {"23", "7", "11", ""}},
        {"euler", {"12", "", "", ""}},
    };
    ASSERT_EQ(presses.size(), modcalc::catalogue().size());
    Session session;
    std::vector<modcalc::SessionEntry> entries;
    for (const auto &[key, texts] : presses) {
        SCOPED_TRACE(key);
        const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
        ASSERT_NE(algorithm, nullptr);
        const modcalc::PressOutput alone = modcalc::pressText(key, texts);
        press(session, key, texts);
        if (!algorithm->hasCalculation()) {
            EXPECT_TRUE(
                session.presses().empty() || session.presses().back().record.press.key != key);
            continue;
        }
        const Session::Press &pressed = session.presses().back();
        EXPECT_EQ(pressed.record.press.key, key);
        EXPECT_EQ(pressed.record.press.end, alone.end);
        EXPECT_EQ(pressed.record.press.fields.size(), size_t(algorithm->fieldsRead));
        EXPECT_EQ(linesOf(session, pressed.id), alone.text);
        modcalc::SessionPress entry = pressed.record.press;
        entry.lines = alone.text;
        EXPECT_EQ(
            modcalc::historyRowText(pressed), "12:00:00  " + modcalc::sessionPressSummary(entry));
        entries.push_back(entry);
    }
    EXPECT_EQ(session.document("2026-12-16"), modcalc::sessionDocument("2026-12-16", entries));

    const std::vector<modcalc::HistoryRow> rows = modcalc::historyRows(session.presses());
    ASSERT_EQ(rows.size(), session.presses().size() + 1);
    EXPECT_EQ(rows[0].pressId, -1);
    EXPECT_EQ(rows[0].text, "This session");
    EXPECT_EQ(rows[1].text, "12:00:00  gcd 12, 18 → 6");
    EXPECT_EQ(rows[6].text, "12:00:00  inverse 7, 40 → 23");
}

// The kept text read back: the same presses, records and lines, now an earlier session's,
// grouped under their date.
TEST(SessionRestore, KeptTextRoundTrips)
{
    Session session;
    press(session, "gcd", {"12", "18", "", ""});
    session.print("typed in the log\n");
    press(session, "power", {"1", "3", "-2", "7"}); // an error
    press(session, "inverse", {"7", "40", "", ""});
    const std::string kept = session.keptText();

    RecordingObserver observer;
    Session restored;
    restored.addObserver(&observer);
    restored.restore(modcalc::readLog(kept, Session::keptLines), {"2026-12-17", "08:00:00"});
    EXPECT_EQ(observer.events, std::vector<std::string> {"reset"});
    EXPECT_EQ(logText(restored), logText(session));
    ASSERT_EQ(restored.presses().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Session::Press &was = session.presses()[i];
        const Session::Press &is = restored.presses()[i];
        EXPECT_EQ(modcalc::recordLine(is.record), modcalc::recordLine(was.record));
        EXPECT_EQ(is.summary, was.summary);
        EXPECT_TRUE(is.earlier);
        EXPECT_EQ(linesOf(restored, is.id), linesOf(session, was.id));
    }
    EXPECT_EQ(restored.presses()[1].summary, "power 1, 3, -2, 7 → Error");
    const std::vector<modcalc::HistoryRow> rows = modcalc::historyRows(restored.presses());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "2026-12-16");
    // Pressed after the restore: a group of its own.
    press(restored, "gcd", {"20", "30", "", ""});
    const std::vector<modcalc::HistoryRow> after = modcalc::historyRows(restored.presses());
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[4].text, "This session");
    // The earlier presses as they were, then the restart and the press after it.
    std::vector<modcalc::SessionEntry> entries
        = modcalc::sessionEntries(modcalc::readLog(kept, Session::keptLines));
    entries.push_back(modcalc::SessionRestart {{"2026-12-17", "08:00:00"}});
    entries.push_back(modcalc::SessionPress {"2026-12-16", "12:00:00", "gcd",
        {{"a", "20"}, {"b", "30"}}, linesOf(restored, 3), modcalc::PressEnd::Result});
    EXPECT_EQ(restored.document("2026-12-17"), modcalc::sessionDocument("2026-12-17", entries));
}

// The newest lines as a store keeps them: the same as the whole kept text read back to that
// many lines, a press cut at its start keeping its record with the lines that remain.
TEST(SessionRestore, KeptNewestLinesReadBackAsTheWholeDoes)
{
    Session session;
    press(session, "gcd", {"12", "18", "", ""});
    session.print("typed\n");
    press(session, "primitiv", {"400000", "1000000", "", ""}, 40);
    press(session, "inverse", {"7", "40", "", ""});
    const std::string whole = session.keptText();
    for (long long lines = 0; lines <= session.lineCount() + 1; ++lines) {
        SCOPED_TRACE(lines);
        const modcalc::SegmentedLog cut = modcalc::readLog(session.keptText(lines), int(lines));
        const modcalc::SegmentedLog expected = modcalc::readLog(whole, int(lines));
        EXPECT_EQ(cut.text, expected.text);
        ASSERT_EQ(cut.segments.size(), expected.segments.size());
        for (size_t i = 0; i < cut.segments.size(); ++i) {
            EXPECT_EQ(cut.segments[i].lines, expected.segments[i].lines);
            EXPECT_EQ(cut.segments[i].record.has_value(), expected.segments[i].record.has_value());
            if (cut.segments[i].record) {
                EXPECT_EQ(modcalc::recordLine(*cut.segments[i].record),
                    modcalc::recordLine(*expected.segments[i].record));
            }
        }
    }
}

TEST(SessionRestore, KeepsTheNewestLinesAndDropsTornRecords)
{
    Session session;
    for (int i = 0; i < 3; ++i)
        press(session, "gcd", {std::to_string(12 + i), "18", "", ""});
    std::string kept = session.keptText();
    // A record whose lines a cut tore: dropped, its line kept as text.
    kept += "\x1epress 2026-12-16 12:00:00 gcd result 2 lines|a=1|b=1\nonly one line\n";
    const int lines = session.presses()[2].record.lineCount + 1;

    Session restored;
    restored.restore(modcalc::readLog(kept, lines), noon);
    ASSERT_EQ(restored.presses().size(), 1u);
    EXPECT_EQ(restored.presses()[0].summary, "gcd 14, 18 → 2");
    EXPECT_EQ(restored.lineCount(), lines);
    EXPECT_EQ(restored.stretches().back().pressId, -1);
    EXPECT_EQ(restored.stretches().back().text, "only one line\n");
}

// A lecturer's session over three days and two restarts: saved, each press of another day than
// the title's has its date, an empty line parts the presses, and a line marks where each run
// began; the log's own text has none of it. The kept text carries the marks to the next run.
TEST(SessionRestart, SavedAcrossDaysAndRestarts)
{
    Session first;
    pressAt(first, {"2026-12-10", "09:15:00"}, "gcd", {"12", "18", "", ""});
    pressAt(first, {"2026-12-10", "09:16:00"}, "isPrime", {"97", "", "", ""});

    RecordingStore store;
    RecordingObserver observer(&store);
    Session second;
    second.setStore(&store);
    second.restore(
        modcalc::readLog(first.keptText(), Session::keptLines), {"2026-12-17", "09:12:05"});
    second.addObserver(&observer);
    pressAt(second, {"2026-12-17", "09:12:30"}, "gcd", {"20", "30", "", ""});
    pressAt(second, {"2026-12-17", "09:13:00"}, "gcd", {"7", "5", "", ""});
    // Marked once, in the store right before the first press of the run, never in the log.
    ASSERT_EQ(store.calls.size(), 3u);
    EXPECT_EQ(store.calls[0], "restart 2026-12-17 09:12:05");
    EXPECT_EQ(store.calls[1].substr(0, 30), "\x1epress 2026-12-17 09:12:30 gcd");
    EXPECT_EQ(observer.events, (std::vector<std::string> {"added 2:10\n", "added 3:1\n"}));
    EXPECT_EQ(logText(second), "6\nIs Prime: 1\n10\n1\n");

    const std::string secondDocument = "modcalc session of 2026-12-17\n"
                                       "\n"
                                       "── 2026-12-10 09:15:00  gcd  a 12, b 18 ──\n"
                                       "6\n"
                                       "\n"
                                       "── 2026-12-10 09:16:00  isPrime  Number 97 ──\n"
                                       "Is Prime: 1\n"
                                       "\n"
                                       "--- modcalc started again at 2026-12-17 09:12:05 ---\n"
                                       "\n"
                                       "── 09:12:30  gcd  a 20, b 30 ──\n"
                                       "10\n"
                                       "\n"
                                       "── 09:13:00  gcd  a 7, b 5 ──\n"
                                       "1\n";
    EXPECT_EQ(second.document("2026-12-17"), secondDocument);

    // The next run: the first restart comes back from the kept text, the second is added.
    Session third;
    third.restore(
        modcalc::readLog(second.keptText(), Session::keptLines), {"2026-12-18", "08:00:00"});
    EXPECT_EQ(third.document("2026-12-17"), secondDocument);
    pressAt(third, {"2026-12-18", "08:00:10"}, "isPrime", {"4", "", "", ""});
    EXPECT_EQ(third.document("2026-12-18"),
        "modcalc session of 2026-12-18\n"
        "\n"
        "── 2026-12-10 09:15:00  gcd  a 12, b 18 ──\n"
        "6\n"
        "\n"
        "── 2026-12-10 09:16:00  isPrime  Number 97 ──\n"
        "Is Prime: 1\n"
        "\n"
        "--- modcalc started again at 2026-12-17 09:12:05 ---\n"
        "\n"
        "── 2026-12-17 09:12:30  gcd  a 20, b 30 ──\n"
        "10\n"
        "\n"
        "── 2026-12-17 09:13:00  gcd  a 7, b 5 ──\n"
        "1\n"
        "\n"
        "--- modcalc started again at 2026-12-18 08:00:00 ---\n"
        "\n"
        "── 08:00:10  isPrime  Number 4 ──\n"
        "Is Prime: 0\n");
    EXPECT_EQ(logText(third), "6\nIs Prime: 1\n10\n1\nIs Prime: 0\n");
}

// Which run's first kept text or press the restart marks, if any: the store's calls after the
// earlier session was restored.
TEST(SessionRestart, MarkedWithTheFirstThingTheRunKeeps)
{
    const modcalc::LocalTime started {"2026-12-17", "09:00:00"};
    const std::string pressed = "\x1epress 2026-12-16 12:00:00 gcd result 1 line|a=12|b=18\n6\n";
    struct Case
    {
        const char *description;
        bool earlierLines; // the restored log holds any
        std::function<void(Session &)> actions;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a press", true,
            [](Session &s) {
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"restart 2026-12-17 09:00:00", pressed}},
        {"text printed outside a press, then a press", true,
            [](Session &s) {
                s.print("text\n");
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"restart 2026-12-17 09:00:00", "text:text\n", pressed}},
        {"a press that prints nothing waits for one that does", true,
            [](Session &s) {
                press(s, "euler", {"7", "", "", ""});
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"text:", "restart 2026-12-17 09:00:00", pressed}},
        {"nothing restored: nothing to go on with", false,
            [](Session &s) {
                press(s, "gcd", {"12", "18", "", ""});
            },
            {pressed}},
        {"c before the first press starts a session of this run", true,
            [](Session &s) {
                s.clear();
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"startOver", pressed}},
        {"c taken back: the restored session goes on", true,
            [](Session &s) {
                s.clear();
                s.undoClear();
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"startOver", "undoStartOver", "restart 2026-12-17 09:00:00", pressed}},
        {"the notes of the view are not kept and mark nothing", true,
            [](Session &s) {
                s.note("[journal off]");
                press(s, "gcd", {"12", "18", "", ""});
            },
            {"restart 2026-12-17 09:00:00", pressed}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        RecordingStore store;
        Session session;
        session.setStore(&store);
        modcalc::SegmentedLog earlier;
        if (c.earlierLines)
            earlier = modcalc::readLog("earlier\n", Session::keptLines);
        session.restore(std::move(earlier), started);
        c.actions(session);
        // Each case's last press again: the run is marked once at most.
        press(session, "gcd", {"12", "18", "", ""});
        std::vector<std::string> calls = c.calls;
        calls.push_back(pressed);
        EXPECT_EQ(store.calls, calls);
    }
}

// The bound keeps the mark while any of its stretch's lines stay; the newest lines kept read back
// with it as the whole kept text does.
TEST(SessionRestart, TheMarkGoesWithTheLinesOfItsStretch)
{
    Session session;
    session.restore(modcalc::readLog("earlier\n", Session::keptLines), noon);
    press(session, "primitiv", {"1000", "1001", "", ""}, 40);
    press(session, "gcd", {"12", "18", "", ""});
    const std::string whole = session.keptText();
    ASSERT_NE(whole.find(modcalc::restartLine(noon)), std::string::npos);
    for (long long lines = 1; lines <= session.lineCount(); ++lines) {
        SCOPED_TRACE(lines);
        const modcalc::SegmentedLog cut = modcalc::readLog(session.keptText(lines), int(lines));
        const modcalc::SegmentedLog expected = modcalc::readLog(whole, int(lines));
        ASSERT_EQ(cut.segments.size(), expected.segments.size());
        // The restart stays with the primitiv press's lines as long as one of them is kept.
        for (size_t i = 0; i < cut.segments.size(); ++i) {
            const modcalc::LogSegment &segment = cut.segments[i];
            const bool primitiv = segment.record && segment.record->press.key == "primitiv";
            EXPECT_EQ(segment.restarted.has_value(), primitiv);
            EXPECT_EQ(expected.segments[i].restarted.has_value(), primitiv);
        }
    }
}

namespace {

// A store that keeps what the journal would write: each press's record line before its lines,
// a restart's line before the first text of a new run.
class JournalFormatStore final : public modcalc::SessionStore
{
public:
    void storeText(std::string_view text) override { kept += text; }
    void storePress(const modcalc::PressRecord &record, std::string_view lines) override
    {
        kept += modcalc::recordLine(record);
        kept += lines;
    }
    void storeRestart(const modcalc::LocalTime &started) override
    {
        kept += modcalc::restartLine(started);
    }
    bool startOver() override { return true; }
    bool undoStartOver() override { return true; }

    std::string kept;
};

// 14 short presses, then one longer than the log: every earlier line leaves the log.
void fourteenAndACappedPress(Session &session)
{
    for (int i = 1; i <= 14; ++i)
        press(session, "gcd", {std::to_string(i), "18", "", ""});
    press(session, "primitiv", {"400000", "1000000", "", ""}, 30000);
}

} // namespace

// The history keeps every press of the session, whether or not the log still holds its lines:
// each still has its record, which puts its fields back.
TEST(SessionHistory, PressesWhoseLinesLeftTheLogStay)
{
    Session session;
    fourteenAndACappedPress(session);
    ASSERT_EQ(session.presses().size(), 15u);
    for (int i = 0; i < 14; ++i) {
        const Session::Press *kept = session.findPress(session.presses()[size_t(i)].id);
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(kept->inLog);
        ASSERT_EQ(kept->record.press.fields.size(), 2u);
        EXPECT_EQ(kept->record.press.fields[0].text, std::to_string(i + 1));
        EXPECT_EQ(kept->summary,
            "gcd " + std::to_string(i + 1) + ", 18 → " + std::to_string(std::gcd(i + 1, 18)));
    }
    EXPECT_TRUE(session.presses().back().inLog);
    const std::vector<modcalc::HistoryRow> rows = modcalc::historyRows(session.presses());
    EXPECT_EQ(rows.size(), 16u); // under one heading
    // The saved document of the log holds what the log holds; the store's has every press.
    EXPECT_EQ(session.document("2026-12-16").find("gcd  a 1,"), std::string::npos);
}

// Past historyLimit presses out of the log, the oldest of them go; those the log holds stay.
TEST(SessionHistory, BoundedOutOfTheLog)
{
    Session session;
    const int extra = 50;
    for (int i = 0; i < Session::historyLimit + extra; ++i)
        press(session, "gcd", {"12", "18", "", ""});
    EXPECT_EQ(session.presses().size(), size_t(Session::historyLimit + extra)); // all in the log
    printLines(session, Session::keptLines);
    ASSERT_EQ(session.presses().size(), size_t(Session::historyLimit));
    EXPECT_EQ(session.presses().front().id, extra);
    EXPECT_EQ(session.findPress(extra - 1), nullptr);
    EXPECT_FALSE(session.presses().back().inLog);
}

// What a store kept, read back whole: the log its newest lines, the history every press; and the
// saved document of the kept text has every press, as the window's save from its journal.
TEST(SessionRestore, EveryKeptPressComesBackToTheHistory)
{
    JournalFormatStore store;
    Session session;
    session.setStore(&store);
    fourteenAndACappedPress(session);

    std::vector<modcalc::PressRecord> before;
    modcalc::SegmentedLog log = modcalc::readLog(store.kept, Session::keptLines, &before);
    ASSERT_EQ(before.size(), 14u);
    EXPECT_EQ(before[0].press.fields[0].text, "1");
    Session restored;
    restored.restore(std::move(log), {"2026-12-17", "09:00:00"}, std::move(before));
    ASSERT_EQ(restored.presses().size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(restored.presses()[i].inLog, i == 14);
        EXPECT_TRUE(restored.presses()[i].earlier);
        EXPECT_EQ(restored.presses()[i].summary, session.presses()[i].summary);
    }
    EXPECT_EQ(restored.lineCount(), Session::keptLines); // the newest lines of the capped press

    const std::string document = modcalc::keptDocument(store.kept, "2026-12-16");
    for (int i = 1; i <= 14; ++i)
        EXPECT_NE(document.find("gcd  a " + std::to_string(i) + ", b 18 ──\n"), std::string::npos)
            << i;
    EXPECT_TRUE(document.ends_with(linesOf(session, session.presses().back().id)));
    EXPECT_EQ(document.find("not shown here"), std::string::npos);
}

// For a session the log holds whole, with a restart, text and an error: the document of the kept
// text is the session's own, byte for byte.
TEST(SessionRestore, TheKeptTextsDocumentIsTheSessions)
{
    JournalFormatStore store;
    Session first;
    first.setStore(&store);
    press(first, "inverse", {"7", "40", "", ""});
    first.print("a note\n");
    Session session;
    session.setStore(&store);
    session.restore(modcalc::readLog(store.kept, Session::keptLines), {"2026-12-17", "09:12:05"});
    pressAt(session, {"2026-12-17", "09:13:00"}, "power", {"1", "3", "-2", "7"});
    press(session, "euler", {"5", "", "", ""});
    pressAt(session, {"2026-12-17", "09:14:00"}, "gcd", {"", "18", "", ""});
    const std::string document = modcalc::keptDocument(store.kept, "2026-12-17");
    EXPECT_EQ(document, session.document("2026-12-17"));
    EXPECT_NE(
        document.find("--- modcalc started again at 2026-12-17 09:12:05 ---"), std::string::npos);
}
