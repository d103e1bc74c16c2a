// SPDX-License-Identifier: GPL-3.0-or-later
// The saved session's document (sessiondocument.h): each table row is a session of presses and
// free text, the press lines printed by the engine itself, and the whole document it must give.
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue.h"
#include "press.h"
#include "sessiondocument.h"

using modcalc::PressEnd;
using modcalc::SessionEntry;
using modcalc::SessionPress;
using modcalc::SessionText;

// Checks two texts made from session entries: the whole document a session is saved as, and the
// one-line summary of a single press. Most presses come from pressed(), which runs the engine
// while a table is being filled, so the expected strings pin the engine's wording and numbers as
// well as the layout around them. QtTest runs each _data slot first and then the slot of the same
// name once per row. The metatype declarations let the table columns hold these types for QFETCH.
Q_DECLARE_METATYPE(modcalc::SessionPress)
Q_DECLARE_METATYPE(std::vector<modcalc::SessionEntry>)

namespace {

// A press as the log records it: the engine's own lines, the fields read with their captions.
SessionPress pressed(const std::string &time, const std::string &key, modcalc::FieldTexts fields)
{
    // The key has to be one of the catalogue's: fieldsRead and the captions are read through this
    // pointer.
    const modcalc::Algorithm *algorithm = modcalc::findAlgorithm(key);
    const modcalc::PressOutput output = modcalc::pressText(key, fields);
    SessionPress press {time, key, {}, output.text, output.end};
    // The engine gets all the fields, but the press keeps just the first fieldsRead of them. A gcd
    // press given "", "18", "99", "99" records a and b, and an euler press records none.
    for (int i = 0; i < algorithm->fieldsRead; ++i)
        press.fields.push_back({std::string(algorithm->captions[size_t(i)]), fields[size_t(i)]});
    return press;
}

QString text(const std::string &utf8)
{
    // fromStdString decodes UTF-8, which the header's "──" and the summary's "→" need to compare
    // equal.
    return QString::fromStdString(utf8);
}

} // namespace

class SessionDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void document_data()
    {
        QTest::addColumn<std::vector<SessionEntry>>("entries");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing pressed")
            << std::vector<SessionEntry> {} << "modcalc session of 2026-12-16\n\n";
        // The last trace row holds 3 and -17, as 3·40 - 17·7 = 1; -17 + 40 gives the inverse, 23.
        QTest::newRow("inverse, its trace under the header")
            << std::vector<SessionEntry> {pressed("21:20:03", "inverse", {"7", "40", "", ""})}
            << "modcalc session of 2026-12-16\n\n"
               "── 21:20:03  inverse  Number 7, Euler 40 ──\n"
               "40,7,1,0,0,1,0,0\n7,5,0,1,1,-5,5,5\n5,2,1,-5,-1,6,1,2\n2,1,-1,6,3,-17,2,1\n"
               "Inverse: 23\n";
        // An empty field counts as 0, so gcd gives 18, while the header shows it as (empty). The
        // unread 99s appear nowhere, and euler prints no lines, so its header stands alone.
        QTest::newRow("an error, an empty field, a press that reads no field")
            << std::vector<SessionEntry> {pressed("08:00:00", "power", {"1", "3", "-2", "7"}),
                   pressed("08:00:05", "gcd", {"", "18", "99", "99"}),
                   pressed("08:00:07", "euler", {"5", "", "", ""})}
            << "modcalc session of 2026-12-16\n\n"
               "── 08:00:00  power  Factor 1, Number 3, Power -2, Modulu 7 ──\n"
               "Error: negative exponent\n"
               "── 08:00:05  gcd  a (empty), b 18 ──\n"
               "18\n"
               "── 08:00:07  euler ──\n";
        // A line break is added just where the text lacks one: "note" gets it, "a b\n" gains no
        // second.
        QTest::newRow("text typed into the log between presses, without a line break")
            << std::vector<SessionEntry> {SessionText {"restored earlier\nnote"},
                   pressed("09:15:00", "isPrime", {"97", "", "", ""}), SessionText {"a b\n"},
                   pressed("09:15:30", "isPrime", {"4x", "", "", ""})}
            << "modcalc session of 2026-12-16\n\n"
               "restored earlier\nnote\n"
               "── 09:15:00  isPrime  Number 97 ──\nIs Prime: 1\n"
               "a b\n"
               "── 09:15:30  isPrime  Number 4x ──\nError: field 1 is not a 32-bit integer\n";
        // Each line break character becomes one space, so "\r\n" leaves two between 1 and 8. The
        // press is built by hand, with lines that lack their final break, which the document
        // supplies.
        QTest::newRow("a field pasted with a line break stays on the header's line")
            << std::vector<SessionEntry> {SessionPress {"10:00:00", "gcd",
                   {{"a", "12\n"}, {"b", "1\r\n8"}}, "Error: field 1 is not a 32-bit integer",
                   PressEnd::Error}}
            << "modcalc session of 2026-12-16\n\n"
               "── 10:00:00  gcd  a 12 , b 1  8 ──\n"
               "Error: field 1 is not a 32-bit integer\n";
    }

    void document()
    {
        QFETCH(std::vector<SessionEntry>, entries);
        QFETCH(QString, expected);
        QCOMPARE(text(modcalc::sessionDocument("2026-12-16", entries)), expected);
    }

    // A capped trace goes in whole and unchanged: its 100,001 lines and nothing else.
    void cappedTraceUnchanged()
    {
        const SessionPress press
            = pressed("11:11:11", "primitiv", {"536870912", "1073741824", "", ""});
        QCOMPARE(press.end, PressEnd::Error);
        // The date is put into the title as given, so any word will do here.
        const std::string title = "modcalc session of today\n\n";
        const std::string document = modcalc::sessionDocument("today", {{SessionEntry {press}}});
        // Nothing is added after press.lines, which already end in a line break.
        QCOMPARE(
            text(document), text(title + modcalc::sessionPressHeader(press) + '\n' + press.lines));
        QCOMPARE(
            std::count(press.lines.begin(), press.lines.end(), '\n'), modcalc::maxTraceLines + 1);
    }

    void summary_data()
    {
        QTest::addColumn<SessionPress>("press");
        QTest::addColumn<QString>("expected");
        // The time is left empty because the summary doesn't show it. Of the trace and "Inverse:
        // 23", just the 23 remains.
        QTest::newRow("result label taken off")
            << pressed("", "inverse", {"7", "40", "", ""}) << "inverse 7, 40 → 23";
        QTest::newRow("result without a label")
            << pressed("", "gcd", {"12", "18", "", ""}) << "gcd 12, 18 → 6";
        QTest::newRow("an error") << pressed("", "power", {"1", "3", "-2", "7"})
                                  << "power 1, 3, -2, 7 → Error";
        QTest::newRow("a capped trace is an error") << pressed("", "primitiv",
            {"536870912", "1073741824", "", ""}) << "primitiv 536870912, 1073741824 → Error";
        // With no fields recorded and no lines printed, the arrow is dropped too.
        QTest::newRow("no calculation") << pressed("", "euler", {"7", "", "", ""}) << "euler";
        QTest::newRow("an empty field")
            << pressed("", "isPrime", {"", "", "", ""}) << "isPrime (empty) → 0";
    }

    void summary()
    {
        QFETCH(SessionPress, press);
        QFETCH(QString, expected);
        QCOMPARE(text(modcalc::sessionPressSummary(press)), expected);
    }
};

// No application object is created, so the code tested here must work without one.
QTEST_APPLESS_MAIN(SessionDocumentTest)
#include "tst_sessiondocument.moc"
