// SPDX-License-Identifier: GPL-3.0-or-later
// docs/guide.md teaches each algorithm with a worked example whose log and picture come from the
// program, and quotes further logs and error lines. This suite keys every one of them in again on
// the window's own buttons and fails when the guide no longer shows exactly what the window
// prints (regenerate the examples and logs with scripts/guide.sh; the error table is hand-written),
// or when the command line prints other lines for an example. It also presses every input of the
// README's speed table and of bench/worst-cases.txt: a worst case that is refused times nothing.
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <sstream>
#include <utility>

#include "commandline.h"
#include "guideexamples.h"
#include "press.h"
#include "windowdriver.h"

namespace {

const QString guidePath = QStringLiteral(MODCALC_SOURCE_DIR "/docs/guide.md");
const QString readmePath = QStringLiteral(MODCALC_SOURCE_DIR "/README.md");
const QString worstCasesPath = QStringLiteral(MODCALC_SOURCE_DIR "/bench/worst-cases.txt");

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString readGuide()
{
    return readText(guidePath);
}

// One press the README's speed table or bench/worst-cases.txt times.
struct TimedPress
{
    QString key;
    QStringList fields;
    int lines = -1; // the lines it prints, as the table states them; -1: not stated
    bool timed = true; // the table (or the benchmark file) gives it a time

    QString text() const { return key + QLatin1Char(' ') + fields.join(QLatin1Char(' ')); }
};

// The rows of the table between "<!-- speed table -->" and "<!-- end of speed table -->":
// | algorithm | worst input (fields) | lines | time |, where "rsa_sign / rsa_decrypt" shares one
// input and one line count between two algorithms.
QList<TimedPress> speedTablePresses(const QString &readme, QStringList *errors)
{
    const QString begin = QStringLiteral("<!-- speed table -->");
    const qsizetype from = readme.indexOf(begin);
    const qsizetype to = readme.indexOf(QStringLiteral("<!-- end of speed table -->"));
    if (from < 0 || to < from) {
        errors->append(QStringLiteral("the README has no speed table"));
        return {};
    }
    QList<TimedPress> presses;
    bool pastHeader = false;
    for (const QString &line : readme.mid(from, to - from).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|')))
            continue;
        if (!pastHeader) {
            pastHeader = line.startsWith(QLatin1String("|---"));
            continue;
        }
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() != 6) { // the bars before the first and after the last cell
            errors->append(QStringLiteral("speed table row without four cells: %1").arg(line));
            continue;
        }
        QStringList fields;
        for (const QString &field : cells.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            fields << field.trimmed();
        QString lines = cells.at(3).trimmed();
        lines.remove(QLatin1Char(','));
        bool lineCount = false;
        const int count = lines.toInt(&lineCount);
        const QString time = cells.at(4).trimmed();
        for (const QString &key : cells.at(1).split(QLatin1Char('/'))) {
            TimedPress press {key.trimmed(), fields, lineCount ? count : -1,
                !time.isEmpty() && time != QStringLiteral("—")};
            if (press.key.isEmpty() || fields.isEmpty() || (!lines.isEmpty() && !lineCount))
                errors->append(QStringLiteral("unreadable speed table row: %1").arg(line));
            else
                presses << press;
        }
    }
    if (presses.isEmpty())
        errors->append(QStringLiteral("the README's speed table has no rows"));
    return presses;
}

// bench/worst-cases.txt: "key f1 f2 ..." a line, every one timed by the benchmarks.
QList<TimedPress> worstCasePresses(const QString &file)
{
    QList<TimedPress> presses;
    for (const QString &line : file.split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString key = words.takeFirst();
        presses << TimedPress {key, words};
    }
    return presses;
}

} // namespace

Q_DECLARE_METATYPE(GuideExample)

class GuideTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneExamplePerAlgorithmInOrder();
    void readsAsPlainMarkdown();
    void examplesMatchTheWindow_data();
    void examplesMatchTheWindow();
    void tableLinesComeFromTheWindow_data();
    void tableLinesComeFromTheWindow();
    void speedTableAndBenchmarkListTheSamePresses();
    void timedPressesRun_data();
    void timedPressesRun();

private:
    QString m_guide;
    QList<GuideExample> m_examples;
    QList<QList<GuideErrorRow>> m_tableRows; // in the order of guideTables()
    QList<TimedPress> m_speedTable;
    QList<TimedPress> m_worstCases;
};

void GuideTest::initTestCase()
{
    m_guide = readGuide();
    QVERIFY2(!m_guide.isEmpty(), qPrintable(guidePath));
    QStringList errors;
    m_examples = findGuideExamples(m_guide, &errors);
    for (const GuideTable &table : guideTables())
        m_tableRows << findGuideTableRows(m_guide, QLatin1String(table.name), &errors);
    m_speedTable = speedTablePresses(readText(readmePath), &errors);
    m_worstCases = worstCasePresses(readText(worstCasesPath));
    if (m_worstCases.isEmpty())
        errors << worstCasesPath + QStringLiteral(": no presses");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

// The first worked example (with a picture) of each algorithm, in the order "n" steps through
// them from the start; later examples and the logs without a picture may stand anywhere.
void GuideTest::oneExamplePerAlgorithmInOrder()
{
    WindowDriver driver;
    QStringList cycle;
    for (qsizetype i = 0, algorithms = catalogueKeys().size(); i < algorithms; ++i) {
        cycle << driver.widget<QPushButton>("calcButton")->text();
        driver.widget<QPushButton>("nextAlgoButton")->click();
    }
    QStringList keys;
    for (const GuideExample &example : m_examples) {
        if (example.withPicture && !keys.contains(example.key))
            keys << example.key;
    }
    QCOMPARE(keys, cycle);
}

// The program shows the guide through Qt's Markdown reader, which finds an algorithm's section by
// its heading: nothing of the guide may reach the reader as HTML (a table around a picture, the
// markers of the examples), and each algorithm keeps a heading of its own.
void GuideTest::readsAsPlainMarkdown()
{
    // No tag in the text (code blocks and code spans quote the program, not HTML); the markers
    // are comments, which the reader drops.
    static const QRegularExpression codeSpan(QStringLiteral("`[^`]*`"));
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/]"));
    bool inCode = false;
    for (QString line : m_guide.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("```")))
            inCode = !inCode;
        if (!inCode)
            QVERIFY2(!line.remove(codeSpan).contains(tag), qPrintable(line));
    }
    QTextDocument document;
    document.setMarkdown(m_guide);
    const QString text = document.toPlainText();
    for (const char *marker : {"<!--", "-->"})
        QVERIFY2(!text.contains(QLatin1String(marker)), marker);
    QStringList headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2)
            headings << block.text();
    }
    for (const QString &key : catalogueKeys())
        QVERIFY2(headings.count(key) == 1, qPrintable(key));
}

void GuideTest::examplesMatchTheWindow_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_examples.size(); ++i)
        QTest::newRow(qPrintable(m_examples.at(i).key + QLatin1String(": ")
            + m_examples.at(i).fields.join(QLatin1Char(' '))))
            << i;
}

void GuideTest::examplesMatchTheWindow()
{
    QFETCH(int, index);
    const GuideExample &example = m_examples.at(index);

    const ExampleRun run = runGuideExample(example);
    // Line by line, so that a failure names the first line that differs.
    const QStringList inGuide
        = m_guide.mid(example.begin, example.end - example.begin).split(QLatin1Char('\n'));
    const QStringList fromWindow = guideRegion(example, run).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(inGuide.size(), fromWindow.size()); ++i) {
        const QString guideLine = inGuide.value(i, QStringLiteral("(end of example)"));
        const QString windowLine = fromWindow.value(i, QStringLiteral("(end of example)"));
        if (guideLine != windowLine)
            QFAIL(qPrintable(QStringLiteral("line %1 of the example\n  guide:  %2\n  window: %3\n"
                                            "(scripts/guide.sh brings the guide up to date)")
                                 .arg(i + 1)
                                 .arg(guideLine, windowLine)));
    }

    // The command line prints the same lines for the same fields.
    std::istringstream noInput;
    std::ostringstream out, err;
    commandline::run(
        QStringList {"modcalc", "--calc", example.key} + example.fields, noInput, out, err);
    QCOMPARE(QString::fromStdString(out.str()), run.log);

    if (!example.withPicture)
        return;
    const QImage picture(QStringLiteral(MODCALC_SOURCE_DIR "/docs/") + guidePictureName(example));
    QVERIFY2(!picture.isNull(), qPrintable(guidePictureName(example)));
    QCOMPARE(picture.size(), QSize(320, 240));
}

void GuideTest::tableLinesComeFromTheWindow_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<GuideExample>("input");
    QTest::addColumn<bool>("lineEndsTheLog");
    const QList<GuideTable> tables = guideTables();
    for (qsizetype t = 0; t < tables.size(); ++t) {
        for (const GuideErrorRow &row : m_tableRows.at(t)) {
            for (const GuideExample &input : row.inputs)
                QTest::newRow(qPrintable(QLatin1String(tables.at(t).name) + QLatin1String(", ")
                    + input.key + QLatin1String(": ") + input.fields.join(QLatin1Char(' '))))
                    << row.line << input << tables.at(t).lineEndsTheLog;
        }
    }
}

// A table's line is the last one that its input leaves in the log (or, for a line with two
// meanings, the end of that last line).
void GuideTest::tableLinesComeFromTheWindow()
{
    QFETCH(QString, line);
    QFETCH(GuideExample, input);
    QFETCH(bool, lineEndsTheLog);
    const QStringList log = runGuideExample(input).log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!log.isEmpty(), "the log stays empty");
    if (lineEndsTheLog)
        QVERIFY2(log.last().endsWith(line), qPrintable(log.last()));
    else
        QCOMPARE(log.last(), line);
}

// The README's table shows the figures of the benchmark file's presses: one list, not two.
void GuideTest::speedTableAndBenchmarkListTheSamePresses()
{
    QStringList table, file;
    for (const TimedPress &press : std::as_const(m_speedTable))
        table << press.text();
    for (const TimedPress &press : std::as_const(m_worstCases))
        file << press.text();
    table.sort();
    file.sort();
    QCOMPARE(table, file);
}

void GuideTest::timedPressesRun_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("timed");
    for (const auto &[source, presses] :
        {std::pair {"README", &m_speedTable}, std::pair {"worst-cases.txt", &m_worstCases}}) {
        for (const TimedPress &press : *presses)
            QTest::newRow(qPrintable(QLatin1String(source) + QLatin1String(": ") + press.text()))
                << press.key << press.fields << press.lines << press.timed;
    }
}

// A timed press runs to its result line, and prints as many lines as the table says.
void GuideTest::timedPressesRun()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(int, lines);
    QFETCH(bool, timed);
    QVERIFY2(fields.size() <= 4, "more than four fields");
    QVERIFY2(modcalc::findAlgorithm(key.toStdString()), "no such algorithm");
    modcalc::FieldTexts texts;
    for (qsizetype i = 0; i < fields.size(); ++i)
        texts.at(size_t(i)) = fields.at(i).toStdString();
    const modcalc::PressOutput output = modcalc::pressText(key.toStdString(), texts);
    const QString text = QString::fromStdString(output.text);
    if (timed)
        QVERIFY2(output.end == modcalc::PressEnd::Result,
            qPrintable(QStringLiteral("a timed press ends in\n") + text.right(200)));
    if (lines >= 0)
        QCOMPARE(text.count(QLatin1Char('\n')), lines);
}

QTEST_MAIN(GuideTest)
#include "tst_guide.moc"
