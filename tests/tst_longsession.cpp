// SPDX-License-Identifier: GPL-3.0-or-later
// The log over a long session: the newest line stays in view, the oldest lines leave before a
// calculation but never a line of the calculation itself, the program's own appends stay out of
// the undo history while the user's typing can still be undone.
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "windowdriver.h"

class LongSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void newestLineInView_data();
    void newestLineInView();
    void oldestLinesLeave();
    void longCalculationKeptWhole();
    void undoKeepsTypingOnly();
    void lowerTraceBound();
};

namespace {

QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// Waits until the layout has reached the log's last block and the event loop is idle, as a
// user would see the window.
void settle(QTextEdit *log)
{
    QTRY_VERIFY_WITH_TIMEOUT(log->document()->lastBlock().layout()->lineCount() > 0, 60000);
    QTest::qWait(50);
}

// The last line of text and the place after it are both inside the visible part of the log.
bool newestLineVisible(QTextEdit *log)
{
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    QTextCursor lastLine = end;
    lastLine.movePosition(QTextCursor::PreviousBlock);
    const QRect visible = log->viewport()->rect();
    return visible.contains(log->cursorRect(end)) && visible.contains(log->cursorRect(lastLine));
}

} // namespace

void LongSessionTest::newestLineInView_data()
{
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<bool>("scrolledUp");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");

    // Into an empty log Qt lays out lazily, in the event loop, after compute() has returned.
    QTest::newRow("capped trace, fresh window")
        << 0 << false << "primitiv" << QStringList {"2147483647", "2"};
    QTest::newRow("table of 1000 rows, fresh window")
        << 0 << false << "inverse" << QStringList {"-10", "7"};
    QTest::newRow("one line after the log was scrolled up by hand")
        << 3000 << true << "isPrime" << QStringList {"7"};
    QTest::newRow("table after the log was scrolled up by hand")
        << 3000 << true << "inverse" << QStringList {"-10", "7"};
}

void LongSessionTest::newestLineInView()
{
    QFETCH(int, linesBefore);
    QFETCH(bool, scrolledUp);
    QFETCH(QString, key);
    QFETCH(QStringList, fields);

    WindowDriver driver;
    driver.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&driver.window()));
    if (linesBefore > 0) {
        driver.window().print(numberedLines(linesBefore));
        settle(driver.log());
    }
    if (scrolledUp) {
        driver.log()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(driver.log()->verticalScrollBar()->value(), 0);
        QVERIFY(!newestLineVisible(driver.log()));
    }
    driver.select(key);
    driver.setFields(fields);
    driver.widget<QPushButton>("calcButton")->click();
    settle(driver.log());
    QVERIFY(newestLineVisible(driver.log()));
    QScrollBar *bar = driver.log()->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void LongSessionTest::oldestLinesLeave()
{
    WindowDriver driver;
    const int before = MainWindow::keptLogLines + 500;
    const QString old = numberedLines(before);
    driver.window().print(old);
    QCOMPARE(driver.log()->document()->blockCount(), before + 1); // the empty block after "\n"

    driver.select("isPrime");
    driver.setFields({"7"});
    driver.widget<QPushButton>("calcButton")->click();
    // The log keeps keptLogLines blocks of what it held: the newest lines and the empty last
    // block that the calculation starts on.
    const int left = before + 1 - MainWindow::keptLogLines;
    QCOMPARE(driver.logText(), old.section(QLatin1Char('\n'), left) + "Is Prime: 1\n");

    // At the bound, each calculation pushes out as many lines as it adds.
    driver.widget<QPushButton>("calcButton")->click();
    QVERIFY(driver.logText().endsWith(
        "line " + QString::number(before - 1) + "\nIs Prime: 1\nIs Prime: 1\n"));
    QCOMPARE(driver.log()->document()->blockCount(), MainWindow::keptLogLines + 1);
}

void LongSessionTest::longCalculationKeptWhole()
{
    // A capped trace is five times longer than what the log keeps of earlier calculations; all
    // of it stays.
    WindowDriver driver;
    const QString old = numberedLines(MainWindow::keptLogLines + 10);
    driver.window().print(old);
    driver.select("primitiv");
    driver.setFields({"2147483647", "2"});
    driver.widget<QPushButton>("calcButton")->click();
    const QString log = driver.logText();
    const QString kept = old.section(QLatin1Char('\n'), 11);
    QVERIFY(log.startsWith(kept));
    const QStringList lines = log.mid(kept.size()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), MainWindow::maxTraceLines + 2);
    QVERIFY(lines.first().startsWith("Number of Primitive Elements"));
    QCOMPARE(lines.at(MainWindow::maxTraceLines - 1), QStringLiteral("1*199997 ^ 1 % 2 = 1"));
    QCOMPARE(lines.at(MainWindow::maxTraceLines),
        QStringLiteral("Error: trace longer than 100000 lines"));
}

void LongSessionTest::undoKeepsTypingOnly()
{
    WindowDriver driver;
    QTextDocument *document = driver.log()->document();
    driver.select("isPrime");
    driver.setFields({"7"});
    driver.widget<QPushButton>("calcButton")->click();
    QVERIFY(!document->isUndoAvailable());
    driver.window().print("printed\n");
    QVERIFY(!document->isUndoAvailable());

    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    driver.log()->setTextCursor(end);
    QTest::keyClicks(driver.log(), "typed");
    QCOMPARE(driver.logText(), QStringLiteral("Is Prime: 1\nprinted\ntyped"));
    QVERIFY(document->isUndoAvailable());
    driver.log()->undo();
    QCOMPARE(driver.logText(), QStringLiteral("Is Prime: 1\nprinted\n"));
    driver.log()->undo(); // nothing left to take back
    QCOMPARE(driver.logText(), QStringLiteral("Is Prime: 1\nprinted\n"));

    // The log stays editable after the program wrote to it.
    driver.log()->setTextCursor(end);
    QTest::keyClicks(driver.log(), "again");
    driver.widget<QPushButton>("calcButton")->click();
    QCOMPARE(driver.logText(), QStringLiteral("Is Prime: 1\nprinted\nagainIs Prime: 1\n"));
}

void LongSessionTest::lowerTraceBound()
{
    WindowDriver driver;
    driver.select("order");
    driver.setFields({"2", "11", "10"}); // three trace lines
    driver.window().setTraceLineLimit(3);
    const QStringList trace = {"1*2 ^ 1 % 11 = 2", "1*2 ^ 2 % 11 = 4", "1*2 ^ 5 % 11 = 10"};
    QCOMPARE(driver.calculate(), lines(trace + QStringList {"Order: 10"}));
    driver.window().setTraceLineLimit(2);
    QCOMPARE(driver.calculate(),
        lines(trace.mid(0, 2) + QStringList {"Error: trace longer than 2 lines"}));
}

QTEST_MAIN(LongSessionTest)
#include "tst_longsession.moc"
