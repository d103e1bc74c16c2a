// SPDX-License-Identifier: GPL-3.0-or-later
// The saved session's document (sessiondocument.h): each case is a session of presses, free
// text and restarts, the press lines printed by the engine itself, and the whole document it
// must give; and the one-line summary of a press.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "press.h"
#include "pressrecord.h"
#include "sessiondocument.h"

using modcalc::PressEnd;
using modcalc::SessionEntry;
using modcalc::SessionPress;
using modcalc::SessionRestart;
using modcalc::SessionText;

namespace {

// A press as the log records it: the engine's own lines, the fields read with their captions.
SessionPress pressed(const std::string &time, std::string_view key,
    const modcalc::FieldTexts &texts, const std::string &date = "2026-12-16")
{
    // The key has to be in the catalogue, because the result of findAlgorithm is dereferenced at
    // once. One call of pressText supplies both the printed lines and the way the press ended, so
    // the two belong to the same run.
    const modcalc::PressOutput output = modcalc::pressText(key, texts);
    // All four texts are handed over, also those the algorithm does not read: gcd below gets "99"
    // in fields 3 and 4, and its header must still name a and b alone.
    SessionPress press
        = modcalc::pressRecord(*modcalc::findAlgorithm(key), texts, output.end, {date, time}).press;
    // pressRecord is told how the press ended but not what it printed, so the lines are filled in
    // here. Without them the documents below would have headers with nothing under them.
    press.lines = output.text;
    return press;
}

// Takes the date without a default, unlike pressed(): the marker line spells the date out even on
// the title's own day, while a press header shows it for other days only.
SessionRestart restartedAt(const std::string &date, const std::string &time)
{
    return SessionRestart {{date, time}};
}

} // namespace

// Compares whole documents, so every line break counts. One empty line parts a press or a restart
// from its neighbours, while text directly after text runs on. An entry that lacks its final line
// break gets one, and no empty line follows the last entry.
TEST(SessionDocument, TitleThenEachEntryOnLinesOfItsOwn)
{
    struct Case
    {
        std::string_view description;
        // In the order of the log; the document must keep this order and does not sort by time.
        std::vector<SessionEntry> entries;
        std::string expected;
    };
    // The expected lines are written out, so a change in what the engine prints fails here too.
    // For the inverse of 7 modulo 40 the last row gives -17, raised by 40 to 23, and 7 * 23 = 161
    // = 4 * 40 + 1. A restart is dropped when another restart or the end of the session follows it
    // directly. The last case fills SessionPress by position, so the order of its members matters;
    // its "\r\n" turns into two spaces, one for each sign.
    const Case cases[] = {
        {"nothing pressed", {}, "modcalc session of 2026-12-16\n\n"},
        {"inverse, its trace under the header",
            {pressed("21:20:03", "inverse", {"7", "40", "", ""})},
            "modcalc session of 2026-12-16\n\n"
            "── 21:20:03  inverse  Number 7, Euler 40 ──\n"
            "40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\n"
            "Inverse: 23\n"},
        {"an error, an empty field, a press that reads no field",
            {pressed("08:00:00", "power", {"1", "3", "-2", "7"}),
                pressed("08:00:05", "gcd", {"", "18", "99", "99"}),
                pressed("08:00:07", "euler", {"5", "", "", ""})},
            "modcalc session of 2026-12-16\n\n"
            "── 08:00:00  power  Factor 1, Number 3, Power -2, Modulu 7 ──\n"
            "Error: negative exponent\n"
            "\n"
            "── 08:00:05  gcd  a (empty), b 18 ──\n"
            "18\n"
            "\n"
            "── 08:00:07  euler ──\n"},
        {"text typed into the log between presses, without a line break",
            {SessionText {"restored earlier\nnote"},
                pressed("09:15:00", "isPrime", {"97", "", "", ""}), SessionText {"a b\n"},
                pressed("09:15:30", "isPrime", {"4x", "", "", ""})},
            "modcalc session of 2026-12-16\n\n"
            "restored earlier\nnote\n"
            "\n"
            "── 09:15:00  isPrime  Number 97 ──\nIs Prime: 1\n"
            "\n"
            "a b\n"
            "\n"
            "── 09:15:30  isPrime  Number 4x ──\nError: field 1 is not a 32-bit integer\n"},
        {"text after text runs on, without an empty line",
            {SessionText {"one\n"}, SessionText {"two\n"},
                pressed("09:15:00", "isPrime", {"97", "", "", ""}), SessionText {"three\n"},
                SessionText {"four\n"}},
            "modcalc session of 2026-12-16\n\n"
            "one\ntwo\n"
            "\n"
            "── 09:15:00  isPrime  Number 97 ──\nIs Prime: 1\n"
            "\n"
            "three\nfour\n"},
        {"presses of other days than the title's have their date",
            {pressed("09:15:00", "gcd", {"12", "18", "", ""}, "2026-12-10"),
                pressed("23:59:59", "gcd", {"20", "30", "", ""}, "2026-12-15"),
                pressed("00:00:01", "gcd", {"6", "4", "", ""}),
                pressed("00:00:02", "gcd", {"7", "5", "", ""}, "2027-01-01")},
            "modcalc session of 2026-12-16\n\n"
            "── 2026-12-10 09:15:00  gcd  a 12, b 18 ──\n6\n"
            "\n"
            "── 2026-12-15 23:59:59  gcd  a 20, b 30 ──\n10\n"
            "\n"
            "── 00:00:01  gcd  a 6, b 4 ──\n2\n"
            "\n"
            "── 2027-01-01 00:00:02  gcd  a 7, b 5 ──\n1\n"},
        {"a restart marked between the runs, the new run's text after it",
            {pressed("09:15:00", "gcd", {"12", "18", "", ""}, "2026-12-10"),
                restartedAt("2026-12-16", "09:12:05"), SessionText {"printed\n"},
                pressed("09:12:30", "isPrime", {"97", "", "", ""}),
                restartedAt("2026-12-16", "10:00:00"),
                pressed("10:00:10", "gcd", {"20", "30", "", ""})},
            "modcalc session of 2026-12-16\n\n"
            "── 2026-12-10 09:15:00  gcd  a 12, b 18 ──\n6\n"
            "\n"
            "--- modcalc started again at 2026-12-16 09:12:05 ---\n"
            "\n"
            "printed\n"
            "\n"
            "── 09:12:30  isPrime  Number 97 ──\nIs Prime: 1\n"
            "\n"
            "--- modcalc started again at 2026-12-16 10:00:00 ---\n"
            "\n"
            "── 10:00:10  gcd  a 20, b 30 ──\n10\n"},
        {"a restart first has no empty line before it; one whose run kept nothing is left out",
            {restartedAt("2026-12-15", "08:00:00"),
                pressed("09:15:00", "gcd", {"12", "18", "", ""}),
                restartedAt("2026-12-16", "09:00:00"), restartedAt("2026-12-16", "09:12:05"),
                pressed("09:12:30", "isPrime", {"97", "", "", ""}),
                restartedAt("2026-12-16", "10:00:00")},
            "modcalc session of 2026-12-16\n\n"
            "--- modcalc started again at 2026-12-15 08:00:00 ---\n"
            "\n"
            "── 09:15:00  gcd  a 12, b 18 ──\n6\n"
            "\n"
            "--- modcalc started again at 2026-12-16 09:12:05 ---\n"
            "\n"
            "── 09:12:30  isPrime  Number 97 ──\nIs Prime: 1\n"},
        {"a field pasted with a line break stays on the header's line",
            {SessionPress {"2026-12-16", "10:00:00", "gcd", {{"a", "12\n"}, {"b", "1\r\n8"}},
                "Error: field 1 is not a 32-bit integer", PressEnd::Error}},
            "modcalc session of 2026-12-16\n\n"
            "── 10:00:00  gcd  a 12 , b 1  8 ──\n"
            "Error: field 1 is not a 32-bit integer\n"},
    };
    for (const Case &c : cases) {
        // All cases share the one expectation below, so a failure is told apart by this
        // description alone.
        SCOPED_TRACE(c.description);
        // The title's date equals the default date of pressed(), which is why most headers above
        // show a time alone.
        EXPECT_EQ(modcalc::sessionDocument("2026-12-16", c.entries), c.expected);
    }
}

// A capped trace goes in whole and unchanged: its 100,001 lines and nothing else.
TEST(SessionDocument, ACappedTraceGoesInUnchanged)
{
    // Modulo 2^30 = 1073741824 no number has an order above 2^28, so none reaches the 2^29 =
    // 536870912 asked for here. The search therefore cannot end with a result and prints until the
    // bound stops it.
    const SessionPress press = pressed("11:11:11", "primitiv", {"536870912", "1073741824", "", ""});
    // Stops the test at once if the press did not end in an error: the line count and the
    // comparison below are about a capped trace only.
    ASSERT_EQ(press.end, PressEnd::Error);
    // The one line more is the error that closes the log after the last trace line.
    EXPECT_EQ(std::count(press.lines.begin(), press.lines.end(), '\n'), modcalc::maxTraceLines + 1);
    const std::vector<SessionEntry> entries = {press};
    // With a single press of the title's own day, the document is just the title, an empty line,
    // the header and the lines, so it can be put together again from the press itself.
    const std::string document = modcalc::sessionDocument("2026-12-16", entries);
    // Compared as a whole, not line by line: a report of the difference would take as long as
    // the trace is long, squared.
    EXPECT_TRUE(document
        == "modcalc session of 2026-12-16\n\n" + modcalc::sessionPressHeader(press) + '\n'
            + press.lines);
}

// The summary holds the key, the texts of the fields that are read, joined by commas, and what
// came out after an arrow. It leaves out the time, so the presses here are made with an empty one.
TEST(SessionDocument, APressSummedUpOnOneLine)
{
    struct Case
    {
        std::string_view description;
        SessionPress press;
        std::string expected;
    };
    // An error is cut down to the word "Error", whatever its reason. Without a calculation there
    // is neither an arrow nor a field, so the 7 given to euler does not show. An empty field is
    // written as (empty) but still calculates: isPrime then answers 0.
    const Case cases[] = {
        {"result label taken off", pressed("", "inverse", {"7", "40", "", ""}),
            "inverse 7, 40 → 23"},
        {"result without a label", pressed("", "gcd", {"12", "18", "", ""}), "gcd 12, 18 → 6"},
        {"an error", pressed("", "power", {"1", "3", "-2", "7"}), "power 1, 3, -2, 7 → Error"},
        {"a capped trace is an error", pressed("", "primitiv", {"536870912", "1073741824", "", ""}),
            "primitiv 536870912, 1073741824 → Error"},
        {"no calculation", pressed("", "euler", {"7", "", "", ""}), "euler"},
        {"an empty field", pressed("", "isPrime", {"", "", "", ""}), "isPrime (empty) → 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(modcalc::sessionPressSummary(c.press), c.expected);
    }
}
