// SPDX-License-Identifier: GPL-3.0-or-later
// A press's record line (pressrecord.h): what it writes, that it reads back exactly what it wrote,
// that anything else is no record, and the saved document's entries of a segmented log.
#include <QRandomGenerator>
#include <QTest>

#include <string>
#include <vector>

#include "pressrecord.h"
#include "testenvironment.h"

using modcalc::PressEnd;

// QTest::addColumn() and QFETCH carry a row's values by their metatype; both of these types are
// columns in the data functions below.
Q_DECLARE_METATYPE(modcalc::PressEnd)
Q_DECLARE_METATYPE(std::vector<LogSegment>)

namespace {

// Builds a record with a fixed date and time, so each expected line in this suite can begin with
// the same "2026-12-16 21:20:03". The press's own text lines stay empty: a record line carries
// their count, not their text.
PressRecord record(const char *key, PressEnd end, int lines,
    const std::vector<std::pair<std::string, std::string>> &fields = {})
{
    PressRecord made;
    made.date = QDate(2026, 12, 16);
    made.press.time = "21:20:03";
    made.press.key = key;
    made.press.end = end;
    for (const auto &[caption, text] : fields)
        made.press.fields.push_back({caption, text});
    made.lines = lines;
    return made;
}

// A valid line to start the rejected ones from.
const QByteArray valid("\x1epress 2026-12-16 21:20:03 inverse result 12 lines|Number=7|Euler=40");

// Flattens the entries into one string, so that a single QCOMPARE checks their kinds, order and
// text and a mismatch prints readably. Line breaks inside an entry are kept and '/' stands between
// entries: a text "a\n" followed by a press of euler with no lines gives "text: a\n/press euler
// 21:20:03: ".
QString describe(const std::vector<modcalc::SessionEntry> &entries)
{
    QStringList parts;
    for (const modcalc::SessionEntry &entry : entries) {
        if (const auto *press = std::get_if<modcalc::SessionPress>(&entry))
            parts << QString::fromStdString(
                "press " + press->key + " " + press->time + ": " + press->lines);
        else
            parts << QString::fromStdString("text: " + std::get<modcalc::SessionText>(entry).lines);
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

// Each table of rows feeds the test of the same name. roundTrip() fixes the exact bytes of the
// format in both directions, rejected() changes one thing at a time in a line known to be valid,
// and randomBytes() looks for lines that the reader takes but the writer would write differently.
// sessionEntries() is separate: it cuts a log's text into entries by the line counts of its
// segments.
class PressRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // The fields are one flat list of captions and texts in turn, which roundTrip() pairs up
    // again.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<PressEnd>("end");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArrayList>("fields"); // caption, text, caption, text...
        QTest::addColumn<QByteArray>("line"); // the record line, without its break

        // The expected line is the constant that rejected_data() alters, so this row proves that
        // the unaltered line is accepted; without it the rejections could have another cause.
        QTest::newRow("result, two fields")
            << QByteArray("inverse") << PressEnd::Result << 12
            << QByteArrayList {"Number", "7", "Euler", "40"} << valid;
        // Four fields are accepted here, while the "five fields" row of rejected_data() is
        // refused: together they pin the limit.
        QTest::newRow("error, four fields")
            << QByteArray("power") << PressEnd::Error << 3
            << QByteArrayList {"Factor", "1", "Number", "3", "Power", "-2", "Modulu", "7"}
            << QByteArray("\x1epress 2026-12-16 21:20:03 power error 3 lines"
                          "|Factor=1|Number=3|Power=-2|Modulu=7");
        QTest::newRow("no calculation, no line, one field")
            << QByteArray("euler") << PressEnd::NoCalculation << 0
            << QByteArrayList {"Number", "12"}
            << QByteArray("\x1epress 2026-12-16 21:20:03 euler none 0 lines|Number=12");
        // A count of 1 takes the singular "line"; 0 and larger counts take "lines". With no fields
        // the line ends there, without a '|'.
        QTest::newRow("one line, no field")
            << QByteArray("isPrime") << PressEnd::Result << 1 << QByteArrayList {}
            << QByteArray("\x1epress 2026-12-16 21:20:03 isPrime result 1 line");
        // A field keeps its '=' even when caption and text are both empty, which is what tells
        // "|=" from the bare "|" that is rejected.
        QTest::newRow("empty caption and text")
            << QByteArray("gcd") << PressEnd::Result << 2 << QByteArrayList {"", "", "b", ""}
            << QByteArray("\x1epress 2026-12-16 21:20:03 gcd result 2 lines|=|b=");
        // The '%' has to be encoded too: the text "x=%7C" is written as "x%3D%257C", and without
        // the %25 it would read back as "x=|".
        QTest::newRow("'%', '|' and '=' encoded, spaces kept")
            << QByteArray("rsa_crypt") << PressEnd::Result << 5
            << QByteArrayList {"M", "50% | a=b", "P|K", "x=%7C"}
            << QByteArray("\x1epress 2026-12-16 21:20:03 rsa_crypt result 5 lines"
                          "|M=50%25 %7C a%3Db|P%7CK=x%3D%257C");
        // An encoded line break keeps the record on one line. Of the control characters here only
        // the tab stays as it is.
        QTest::newRow("line breaks, tab kept, other controls encoded")
            << QByteArray("gcd") << PressEnd::Error << 7
            << QByteArrayList {"a", "12\n18\r\n", "b", "\t\x1e\x7f\x01"}
            << QByteArray("\x1epress 2026-12-16 21:20:03 gcd error 7 lines"
                          "|a=12%0A18%0D%0A|b=\t%1E%7F%01");
        // The bytes C2 85 are well-formed UTF-8 but stand for the C1 control U+0085, so they are
        // encoded. FF never occurs in UTF-8, and the final C3 begins a sequence that nothing
        // completes.
        QTest::newRow("UTF-8 kept, C1 controls and invalid bytes encoded")
            << QByteArray("RabinCrypt") << PressEnd::Result << 40000
            << QByteArrayList {"Mess\xc3\xa4ge", "\xcf\x80\xe2\x89\xa1\xf0\x9f\x98\x80", "Modulu",
                   "\xc2\x85\xff\xc3"}
            << QByteArray("\x1epress 2026-12-16 21:20:03 RabinCrypt result 40000 lines"
                          "|Mess\xc3\xa4ge=\xcf\x80\xe2\x89\xa1\xf0\x9f\x98\x80"
                          "|Modulu=%C2%85%FF%C3");
    }

    // Writes the record and compares bytes, then reads the expected line, not the written one, so
    // that a writer and a reader sharing the same mistake cannot agree with each other.
    void roundTrip()
    {
        QFETCH(QByteArray, key);
        QFETCH(PressEnd, end);
        QFETCH(int, lines);
        QFETCH(QByteArrayList, fields);
        QFETCH(QByteArray, line);

        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i + 1 < fields.size(); i += 2)
            pairs.emplace_back(fields[i].toStdString(), fields[i + 1].toStdString());
        const PressRecord written = record(key.constData(), end, lines, pairs);
        // The writer ends the line with a break and the reader takes it without one; a line that
        // still has its break is among the rejected.
        QCOMPARE(recordLine(written), line + '\n');

        const std::optional<PressRecord> read = readRecordLine(line);
        // QVERIFY leaves the function when it fails, so the optional is not dereferenced while
        // empty.
        QVERIFY(read);
        QCOMPARE(read->date, written.date);
        QCOMPARE(read->press.time, written.press.time);
        QCOMPARE(read->press.key, written.press.key);
        QCOMPARE(read->press.end, end);
        QCOMPARE(read->lines, lines);
        // The count is compared before the loop, which indexes the fields read by the positions of
        // the expected ones.
        QCOMPARE(read->press.fields.size(), pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            QCOMPARE(read->press.fields[i].caption, pairs[i].first);
            QCOMPARE(read->press.fields[i].text, pairs[i].second);
        }
        QVERIFY(read->press.lines.empty());
    }

    void rejected_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Replaces every occurrence of a piece in a copy of the valid line. If the piece were not
        // in it, the row would be the valid line itself and rejected() would fail, so a stale row
        // shows up.
        const auto with
            = [](const char *from, const char *to) { return QByteArray(valid).replace(from, to); };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the separator alone") << QByteArray("\x1e");
        QTest::newRow("no separator") << valid.mid(1);
        QTest::newRow("a line of the log") << QByteArray("Inverse: 23");
        QTest::newRow("another word") << with("press", "prass");
        QTest::newRow("with its line break") << valid + '\n';
        QTest::newRow("a space before the fields") << with(" lines|", " lines |");
        QTest::newRow("two spaces") << with(" 21:20:03", "  21:20:03");
        // The first 40 bytes end inside the word for the end of the press, at "resul".
        QTest::newRow("cut short") << valid.left(40);
        QTest::newRow("no such day") << with("2026-12-16", "2026-02-30");
        QTest::newRow("date without zeros") << with("2026-12-16", "2026-12-6");
        QTest::newRow("date of letters") << with("2026-12-16", "20xx-12-16");
        QTest::newRow("hour 25") << with("21:20:03", "25:20:03");
        QTest::newRow("time without seconds") << with("21:20:03", "21:20");
        QTest::newRow("key with a dash") << with("inverse", "in-verse");
        QTest::newRow("key with a slash") << with("inverse", "../inverse");
        QTest::newRow("no key") << with("inverse ", "");
        QTest::newRow("unknown end") << with("result", "done");
        QTest::newRow("negative lines") << with("12 lines", "-1 lines");
        QTest::newRow("lines with a sign") << with("12 lines", "+12 lines");
        QTest::newRow("lines not a number") << with("12 lines", "twelve lines");
        QTest::newRow("lines past an int") << with("12 lines", "99999999999 lines");
        // "012" is the number 12, but the writer would put "12": a line is accepted only in the
        // one form in which it is written, and so a sign is refused as well.
        QTest::newRow("lines with a leading zero") << with("12 lines", "012 lines");
        QTest::newRow("one with 'lines'") << with("12 lines", "1 lines");
        QTest::newRow("twelve with 'line'") << with("12 lines", "12 line");
        QTest::newRow("no lines word") << with(" lines", "");
        // The valid line has two fields already, so three more make five.
        QTest::newRow("five fields") << valid + "|a=1|b=2|c=3";
        QTest::newRow("a field without '='") << with("|Euler=40", "|Euler40");
        QTest::newRow("a field with two '='") << with("Euler=40", "Euler=4=0");
        QTest::newRow("an empty field") << valid + "|";
        QTest::newRow("percent cut short") << with("=40", "=%4");
        QTest::newRow("percent not hex") << with("=40", "=%zz");
        QTest::newRow("percent in lower case") << with("=40", "=%7c");
        // %34 is the digit 4, so this would decode to the same "40" as the valid line; it is
        // refused because the writer leaves a digit as it is.
        QTest::newRow("a letter encoded needlessly") << with("=40", "=%340");
        QTest::newRow("a control character left in") << with("=40", "=4\x01");
        QTest::newRow("invalid UTF-8 left in") << with("=40", "=4\xff");
    }

    void rejected()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!readRecordLine(line));
    }

    // Bytes of any kind, and valid lines with bytes changed: never a crash, and whatever is
    // accepted is a line this program writes for what it read.
    void randomBytes()
    {
        // The same seed gives the same sequence of lines, so a failing round can be repeated.
        quint64 seed = 20261216;
        QVERIFY(seedFromEnvironment(seed));
        QRandomGenerator random(seed);
        // Mostly characters that have a meaning in a record line, with a two-byte UTF-8 letter and
        // an invalid byte at the end, so that random lines get further into the reader than evenly
        // drawn bytes would.
        const QByteArray alphabet("\x1epress 0123456789-:|=%ACFaelnrstuv\n\t\xc3\xa4\xff");
        int accepted = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray line;
            // Even rounds change one to three bytes of the valid line; odd rounds append 0 to 79
            // characters of the alphabet to a correct beginning.
            if (round % 2 == 0) {
                line = valid;
                for (int changes = 1 + int(random.bounded(3)); changes > 0; --changes)
                    line[int(random.bounded(line.size()))] = char(random.bounded(256));
            } else {
                line = "\x1epress ";
                for (int length = int(random.bounded(80)); length > 0; --length)
                    line += alphabet[int(random.bounded(alphabet.size()))];
            }
            if (const std::optional<PressRecord> read = readRecordLine(line)) {
                QCOMPARE(recordLine(*read), line + '\n');
                ++accepted;
            }
        }
        // Changes that keep a valid line (a digit of the time or of a field) do occur.
        QVERIFY(accepted > 0);
    }

    // A segment gives a number of lines and, for a press, its record; an empty record marks plain
    // text. The segments take their lines from the text in order.
    void sessionEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<LogSegment>>("segments");
        QTest::addColumn<QString>("entries");

        const PressRecord inverse = record("inverse", PressEnd::Result, 2);
        const PressRecord euler = record("euler", PressEnd::NoCalculation, 0);
        QTest::newRow("text, a press, text")
            << "typed\n40,7\nInverse: 23\nnotice\n"
            << std::vector<LogSegment> {{{}, 1}, {inverse, 2}, {{}, 1}}
            << "text: typed\n/press inverse 21:20:03: 40,7\nInverse: 23\n/text: notice\n";
        // A press with no lines still becomes an entry, with empty text, and takes nothing from
        // the press after it.
        QTest::newRow("a press with no line between two presses")
            << "a\nb\nc\nd\n"
            << std::vector<LogSegment> {{inverse, 2}, {euler, 0}, {inverse, 2}}
            << "press inverse 21:20:03: a\nb\n/press euler 21:20:03: /press inverse 21:20:03: "
               "c\nd\n";
        // The segment covers the two complete lines; what is left becomes a text entry although no
        // segment names it.
        QTest::newRow("the text after the last line break")
            << "a\nb\nhalf" << std::vector<LogSegment> {{inverse, 2}}
            << "press inverse 21:20:03: a\nb\n/text: half";
        QTest::newRow("a press's text starting with an empty line")
            << "\nInverse: 23\n"
            << std::vector<LogSegment> {{inverse, 2}} << "press inverse 21:20:03: \nInverse: 23\n";
        QTest::newRow("no segments: all text") << "a\nb\n"
                                               << std::vector<LogSegment> {} << "text: a\nb\n";
        // The two symbols are one QChar each but two and three bytes in UTF-8, so a cut counted in
        // one unit and made in the other would fall in the wrong place.
        QTest::newRow("UTF-8 text") << QString::fromUtf8("\xcf\x80 \xe2\x89\xa1 3\nx\n")
                                    << std::vector<LogSegment> {{{}, 1}, {inverse, 1}}
                                    << QString::fromUtf8("text: \xcf\x80 \xe2\x89\xa1 3\n/press "
                                                         "inverse 21:20:03: x\n");
    }

    void sessionEntries()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<LogSegment>, segments);
        QFETCH(QString, entries);
        // The leading :: is needed because the slot has the same name as the function under test
        // and hides it here.
        QCOMPARE(describe(::sessionEntries(SegmentedLog {text, segments})), entries);
    }
};

QTEST_GUILESS_MAIN(PressRecordTest)
#include "tst_pressrecord.moc"
