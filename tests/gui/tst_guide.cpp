// SPDX-License-Identifier: GPL-3.0-or-later
// docs/guide.md teaches each algorithm with a worked example whose log and picture come from the
// program, and quotes further logs and error lines. This suite keys every one of them in again on
// the window's own buttons and fails when the guide no longer shows exactly what the window
// prints (regenerate the examples and logs with scripts/guide.sh; the error table is hand-written),
// or when the command line prints other lines for an example.
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <sstream>
#include <utility>

#include "commandline.h"
#include "guideexamples.h"
#include "windowdriver.h"

namespace {

const QString guidePath = QStringLiteral(MODCALC_SOURCE_DIR "/docs/guide.md");

QString readGuide()
{
    QFile file(guidePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

Q_DECLARE_METATYPE(GuideExample)

class GuideTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneExamplePerAlgorithmInOrder();
    void examplesMatchTheWindow_data();
    void examplesMatchTheWindow();
    void tableLinesComeFromTheWindow_data();
    void tableLinesComeFromTheWindow();

private:
    QString m_guide;
    QList<GuideExample> m_examples;
    QList<QList<GuideErrorRow>> m_tableRows; // in the order of guideTables()
};

void GuideTest::initTestCase()
{
    m_guide = readGuide();
    QVERIFY2(!m_guide.isEmpty(), qPrintable(guidePath));
    QStringList errors;
    m_examples = findGuideExamples(m_guide, &errors);
    for (const GuideTable &table : guideTables())
        m_tableRows << findGuideTableRows(m_guide, QLatin1String(table.name), &errors);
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

QTEST_MAIN(GuideTest)
#include "tst_guide.moc"
