// SPDX-License-Identifier: GPL-3.0-or-later
// The log: appending, the bound on kept lines (the numbers the README states), the undo policy,
// following the newest line, and the session and journal behind it, wired as the window wires
// them.
#include <QAbstractItemModelTester>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <memory>

#include "fieldlook.h"
#include "history.h"
#include "journal.h"
#include "logview.h"
#include "notice.h"
#include "pressrecord.h"
#include "session.h"
#include "sessionjournal.h"
#include "smalldisk.h"
#include "windowdriver.h"

class LogViewTest : public QObject
{
    Q_OBJECT

private slots:
    void printAppendsAsIs_data();
    void printAppendsAsIs();
    void calculationArrivesWhole();
    void atLineStart_data();
    void atLineStart();
    void trim_data();
    void trim();
    void longCalculationKeptWhole();
    void undoKeepsTypingOnly();
    void newestLineInView_data();
    void newestLineInView();
    void scrollingByHandStopsFollowing();
    void journalGetsProgramLinesWhenACalculationEnds();
    void startShowsJournalTail();
    void clearStartsNewJournal();
    void journalBeforeTheView();
    void noticesWhenTheJournalIsOff_data();
    void noticesWhenTheJournalIsOff();
    void noticesWhenTheDiskFillsAndEmpties();
    void save_data();
    void save();
    void ctrlSSavesTheJournal_data();
    void ctrlSSavesTheJournal();
    void pressRecords_data();
    void pressRecords();
    void restartSetsEarlierSessionsApart();
    void undoClear_data();
    void undoClear();
    void trimDropsThePressesItsLinesTake();
    void showPressMarksItsLines();
};

namespace {

QString numberedLines(int count, int first = 0)
{
    QString text;
    for (int i = first; i < first + count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using modcalc::PressRecord;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The log as the window wires it: a session, kept in a journal when it has one, shown by the
// view, the journal's notices passed on as lines of the log's own.
struct Logged
{
    modcalc::Session session;
    std::unique_ptr<SessionJournal> journal;
    LogView log;

    Logged() { log.setSession(&session); }
    ~Logged() { log.setSession(nullptr); }
    Logged(const Logged &) = delete;
    Logged &operator=(const Logged &) = delete;

    // The journal keeps the session from now on; its last lines come back first, for a run
    // started at 09:12:05 on 2026-12-17.
    void keepIn(std::unique_ptr<Journal> opened)
    {
        journal = std::make_unique<SessionJournal>(std::move(opened));
        session.setStore(journal.get());
        session.restore(journal->restore(modcalc::Session::keptLines), {"2026-12-17", "09:12:05"});
        notice();
    }
    void notice()
    {
        if (journal)
            session.note(utf8(journal->takeNotice()));
    }
    void print(const QString &text)
    {
        session.print(utf8(text));
        if (!session.isPressing())
            notice();
    }
    void begin() { session.beginPress(); }
    void end(std::optional<PressRecord> record = std::nullopt)
    {
        session.endPress(std::move(record));
        notice();
    }
    void calculate(const QString &text)
    {
        begin();
        print(text);
        end();
    }
    // A press as the window makes one: its lines, then its record.
    void press(const QString &text, PressRecord made)
    {
        begin();
        print(text);
        end(std::move(made));
    }
    void clear()
    {
        QVERIFY(session.clear());
        notice();
    }
    // The document titled with the day, today's unless given.
    bool save(const QString &path, QString *error, const QString &date = QString())
    {
        QString note;
        return saveSessionDocument(session, journal.get(), path,
            date.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : date, error, &note);
    }
    QString text() const { return log.toPlainText(); }
};

// A log the size of the window's, shown, so that it lays out and scrolls as a user sees it.
struct ShownLog : Logged
{
    ShownLog()
    {
        log.resize(301, 81);
        log.show();
        if (!QTest::qWaitForWindowExposed(&log))
            qFatal("log not exposed");
    }
};

// Waits until the layout has reached the last block and the event loop is idle.
void settle(QTextEdit *log)
{
    QTRY_VERIFY_WITH_TIMEOUT(log->document()->lastBlock().layout()->lineCount() > 0, 60000);
    QTest::qWait(50);
}

PressRecord record(const QString &key, const QStringList &fields,
    const QString &date = QStringLiteral("2026-12-16"),
    modcalc::PressEnd end = modcalc::PressEnd::Result)
{
    PressRecord made;
    made.press.date = utf8(date);
    made.press.time = "10:11:12";
    made.press.key = key.toStdString();
    for (const QString &field : fields)
        made.press.fields.push_back({"f", field.toStdString()});
    made.press.end = end;
    return made;
}

QStringList summaries(const modcalc::Session &session)
{
    QStringList all;
    for (const modcalc::Session::Press &press : session.presses())
        all << QString::fromStdString(press.summary);
    return all;
}

// The log's stretches as "press:<key>:<lines>" and "text:<lines>".
QStringList stretchesOf(const modcalc::Session &session)
{
    QStringList all;
    for (const modcalc::Session::Stretch &stretch : session.stretches()) {
        const modcalc::Session::Press *press = session.findPress(stretch.pressId);
        all << (press ? QStringLiteral("press:%1:%2")
                            .arg(QString::fromStdString(press->record.press.key))
                            .arg(stretch.lines)
                      : QStringLiteral("text:%1").arg(stretch.lines));
    }
    return all;
}

// The history's rows, after checking that they are the session's own rows for its presses.
QStringList rowsOf(const PressHistory &history, const modcalc::Session &session)
{
    const std::vector<modcalc::HistoryRow> expected = modcalc::historyRows(session.presses());
    QStringList rows;
    for (int row = 0; row < history.rowCount(); ++row) {
        const QModelIndex index = history.index(row);
        rows << index.data().toString();
        if (size_t(row) >= expected.size()
            || index.data(PressHistory::PressIdRole).toInt() != expected[size_t(row)].pressId
            || rows.last() != QString::fromStdString(expected[size_t(row)].text))
            rows.last() += QStringLiteral(" <not the session's row>");
    }
    if (expected.size() != size_t(history.rowCount()))
        rows << QStringLiteral("<%1 rows, the session has %2>")
                    .arg(history.rowCount())
                    .arg(expected.size());
    return rows;
}

QColor colourOfLine(const LogView &log, int line)
{
    const QTextBlock block = log.document()->findBlockByNumber(line);
    const QBrush brush = block.begin().fragment().charFormat().foreground();
    return brush.style() == Qt::NoBrush ? log.palette().color(QPalette::Text) : brush.color();
}

std::unique_ptr<Journal> openJournal(const QString &folder)
{
    auto journal = std::make_unique<Journal>(folder);
    if (!journal->open())
        qFatal("no journal in %s", qPrintable(folder));
    return journal;
}

} // namespace

void LogViewTest::printAppendsAsIs_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("log");
    QTest::newRow("a then b: one line") << QStringList {"a", "b"} << "ab";
    QTest::newRow("empty text changes nothing") << QStringList {"x\n", ""} << "x\n";
    QTest::newRow("markup stays text") << QStringList {"<b>1</b> &amp;\n"} << "<b>1</b> &amp;\n";
}

void LogViewTest::printAppendsAsIs()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, log);
    Logged view;
    for (const QString &text : texts)
        view.print(text);
    QCOMPARE(view.text(), log);
}

void LogViewTest::calculationArrivesWhole()
{
    Logged logged;
    LogView &log = logged.log;
    logged.print("before\n");
    logged.begin();
    logged.print("1*2 ^ 1 % 11 = 2\n");
    logged.print("Order: ");
    QCOMPARE(log.toPlainText(), QStringLiteral("before\n"));
    logged.print("10\n");
    logged.end();
    QCOMPARE(log.toPlainText(), QStringLiteral("before\n1*2 ^ 1 % 11 = 2\nOrder: 10\n"));
    logged.print("after");
    QCOMPARE(log.toPlainText(), QStringLiteral("before\n1*2 ^ 1 % 11 = 2\nOrder: 10\nafter"));
}

void LogViewTest::atLineStart_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("calculationSoFar");
    QTest::addColumn<bool>("atLineStart");
    QTest::newRow("empty log") << ""
                               << "" << true;
    QTest::newRow("log ends inside a line") << "7 and 40 are"
                                            << "" << false;
    QTest::newRow("log ends with a line break") << "x\n"
                                                << "" << true;
    QTest::newRow("calculation ends inside a line") << "x\n"
                                                    << "ggt" << false;
    QTest::newRow("calculation ends with a line break") << "x"
                                                        << "1\n"
                                                        << true;
}

void LogViewTest::atLineStart()
{
    QFETCH(QString, log);
    QFETCH(QString, calculationSoFar);
    QFETCH(bool, atLineStart);
    Logged view;
    view.print(log);
    view.begin();
    view.print(calculationSoFar);
    QCOMPARE(view.log.atLineStart(), atLineStart);
    view.end();
}

void LogViewTest::trim_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("unfinished"); // a last line without line break, typed by the user
    QTest::addColumn<int>("firstKept");

    // The README: a calculation whose text would take the log past 20,000 lines first drops the
    // oldest until 10,000 remain.
    QTest::newRow("19,999 lines: all stay") << 19999 << "" << 0;
    QTest::newRow("20,000 lines: 10,000 stay") << 20000 << "" << 10000;
    QTest::newRow("19,999 lines and an unfinished one the calculation finishes: all stay")
        << 19999 << "typed" << 0;
}

void LogViewTest::trim()
{
    QFETCH(int, lines);
    QFETCH(QString, unfinished);
    QFETCH(int, firstKept);

    Logged logged;
    LogView &log = logged.log;
    logged.print(numberedLines(lines) + unfinished);
    logged.calculate("Is Prime: 1\n");
    QCOMPARE(log.toPlainText(),
        numberedLines(lines - firstKept, firstKept) + unfinished + "Is Prime: 1\n");
}

void LogViewTest::longCalculationKeptWhole()
{
    // A capped trace is five times the log's bound: the view shows its newest lines under one
    // line that says how many came before, and never holds more than the bound.
    Logged logged;
    LogView &log = logged.log;
    logged.print(numberedLines(15000));
    const QString trace = numberedLines(100000, 1000000);
    logged.calculate(trace);
    QCOMPARE(log.toPlainText(),
        "[80001 earlier lines of this calculation are not shown here: the saved document keeps "
        "them]\n"
            + numberedLines(19999, 1080001));
    QCOMPARE(log.document()->blockCount(), 20001); // and the empty one after the last break
    logged.calculate("1\n");
    QCOMPARE(log.toPlainText(), numberedLines(10000, 1090000) + "1\n");
}

void LogViewTest::undoKeepsTypingOnly()
{
    Logged logged;
    LogView &log = logged.log;
    QTextDocument *document = log.document();
    logged.calculate("Is Prime: 1\n");
    QVERIFY(!document->isUndoAvailable());
    logged.print("printed\n");
    QVERIFY(!document->isUndoAvailable());

    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    log.setTextCursor(end);
    QTest::keyClicks(&log, "typed");
    QCOMPARE(log.toPlainText(), QStringLiteral("Is Prime: 1\nprinted\ntyped"));
    QVERIFY(document->isUndoAvailable());
    log.undo();
    QCOMPARE(log.toPlainText(), QStringLiteral("Is Prime: 1\nprinted\n"));
    log.undo(); // nothing left to take back
    QCOMPARE(log.toPlainText(), QStringLiteral("Is Prime: 1\nprinted\n"));

    // Typing stays possible after the program wrote, and a calculation ends its undo.
    log.setTextCursor(end);
    QTest::keyClicks(&log, "again");
    logged.calculate("Is Prime: 1\n");
    QCOMPARE(log.toPlainText(), QStringLiteral("Is Prime: 1\nprinted\nagainIs Prime: 1\n"));
    QVERIFY(!document->isUndoAvailable());
}

void LogViewTest::newestLineInView_data()
{
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<bool>("scrolledUp");
    QTest::addColumn<int>("calculationLines");

    // Into an empty log Qt lays out lazily, in the event loop, after the calculation has ended.
    QTest::newRow("capped trace, fresh log") << 0 << false << 100000;
    QTest::newRow("fewer lines than rows") << 0 << false << 2;
    QTest::newRow("1000 rows, fresh log") << 0 << false << 1000;
    QTest::newRow("one line after the log was scrolled up by hand") << 3000 << true << 1;
    QTest::newRow("1000 rows after the log was scrolled up by hand") << 3000 << true << 1000;
    QTest::newRow("1000 rows on a log about to be trimmed") << 30001 << false << 1000;
}

void LogViewTest::newestLineInView()
{
    QFETCH(int, linesBefore);
    QFETCH(bool, scrolledUp);
    QFETCH(int, calculationLines);

    ShownLog shown;
    Logged &logged = shown;
    LogView &log = shown.log;
    if (linesBefore > 0) {
        logged.print(numberedLines(linesBefore));
        settle(&log);
    }
    if (scrolledUp) {
        log.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(log.verticalScrollBar()->value(), 0);
        QVERIFY(!newestLineOnBottomRow(&log));
    }
    logged.calculate(numberedLines(calculationLines));
    settle(&log);
    QVERIFY(newestLineOnBottomRow(&log));
}

void LogViewTest::scrollingByHandStopsFollowing()
{
    // While the layout of a long trace goes on, the user scrolls to the top: it stays there.
    ShownLog shown;
    Logged &logged = shown;
    LogView &log = shown.log;
    logged.calculate(numberedLines(100000));
    log.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    settle(&log);
    QCOMPARE(log.verticalScrollBar()->value(), 0);
    QVERIFY(log.verticalScrollBar()->maximum() > 0);
}

void LogViewTest::journalGetsProgramLinesWhenACalculationEnds()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/log.txt";
    Logged logged;
    LogView &log = logged.log;
    logged.keepIn(openJournal(dir.path()));

    logged.begin();
    logged.print("1*2 ^ 1 % 11 = 2\n");
    QCOMPARE(readAll(file), QByteArray());
    logged.print(QString::fromUtf8("Order: 10 \xe2\x89\xa1\n"));
    logged.end();
    QCOMPARE(readAll(file), QByteArray("1*2 ^ 1 % 11 = 2\nOrder: 10 \xe2\x89\xa1\n"));

    // What the user types into the log stays out of the journal.
    QTextCursor end(log.document());
    end.movePosition(QTextCursor::End);
    log.setTextCursor(end);
    QTest::keyClicks(&log, "note ");
    logged.calculate("Is Prime: 1\n");
    QCOMPARE(log.toPlainText(),
        QString::fromUtf8("1*2 ^ 1 % 11 = 2\nOrder: 10 \xe2\x89\xa1\nnote Is Prime: 1\n"));
    QCOMPARE(readAll(file), QByteArray("1*2 ^ 1 % 11 = 2\nOrder: 10 \xe2\x89\xa1\nIs Prime: 1\n"));

    // Lines that leave the log stay in the journal.
    logged.print(numberedLines(30001));
    logged.calculate("1\n");
    QVERIFY(!log.toPlainText().contains("Order: 10"));
    QVERIFY(readAll(file).startsWith("1*2 ^ 1 % 11 = 2\nOrder: 10"));
}

void LogViewTest::startShowsJournalTail()
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/log.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(numberedLines(25000).toUtf8());
    file.close();

    ShownLog shown;
    Logged &logged = shown;
    LogView &log = shown.log;
    logged.keepIn(openJournal(dir.path()));
    QCOMPARE(log.toPlainText(), numberedLines(20000, 5000));
    QVERIFY(!log.document()->isUndoAvailable());
    settle(&log);
    QVERIFY(newestLineOnBottomRow(&log));
    logged.calculate("1\n");
    // The new run's first line goes with the line that marks the restart, which the log never
    // shows.
    QCOMPARE(readAll(dir.path() + "/log.txt"),
        (numberedLines(25000) + "\x1estarted 2026-12-17 09:12:05\n1\n").toUtf8());

    // The earlier session's lines are drawn dimmed but readable, today's in the text's colour;
    // the plain text above is the same either way.
    const QTextDocument *document = log.document();
    const QColor earlier
        = document->firstBlock().begin().fragment().charFormat().foreground().color();
    const QTextBlock today = document->findBlockByNumber(modcalc::Session::droppedTo);
    QCOMPARE(today.text(), QStringLiteral("1"));
    const QBrush todayBrush = today.begin().fragment().charFormat().foreground();
    const QColor base = log.palette().color(QPalette::Base);
    QCOMPARE(earlier, LogView::earlierSessionColour(log.palette()));
    QVERIFY(earlier != log.palette().color(QPalette::Text));
    QVERIFY(todayBrush.style() == Qt::NoBrush
        || todayBrush.color() == log.palette().color(QPalette::Text));
    QVERIFY2(fieldlook::contrast(earlier, base) >= 4.5, qPrintable(earlier.name()));
    QVERIFY(fieldlook::contrast(earlier, base)
        < fieldlook::contrast(log.palette().color(QPalette::Text), base));
}

void LogViewTest::clearStartsNewJournal()
{
    QTemporaryDir dir;
    Logged logged;
    LogView &log = logged.log;
    logged.keepIn(openJournal(dir.path()));
    logged.calculate("first\n");
    logged.clear();
    QCOMPARE(log.toPlainText(), QString());
    logged.calculate("second\n");
    QCOMPARE(readAll(dir.path() + "/log.1.txt"), QByteArray("first\n"));
    QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray("second\n"));
}

void LogViewTest::journalBeforeTheView()
{
    // A capped press's worth of lines: when the document first changes, the journal already
    // holds all of them, so a kill during the insertion or the layout loses none.
    QTemporaryDir dir;
    Logged logged;
    LogView &log = logged.log;
    logged.keepIn(openJournal(dir.path()));
    logged.calculate("before\n");
    const QString text = numberedLines(100001);
    QByteArray journaled;
    connect(log.document(), &QTextDocument::contentsChange, this, [&] {
        if (journaled.isNull())
            journaled = readAll(dir.path() + "/log.txt");
    });
    logged.begin();
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        logged.print(line + '\n');
    QVERIFY(journaled.isNull()); // nothing reaches the view during the calculation
    logged.end();
    QCOMPARE(journaled, ("before\n" + text).toUtf8());
    QCOMPARE(log.toPlainText(),
        "[80002 earlier lines of this calculation are not shown here: the journal and the saved "
        "document keep them]\n"
            + numberedLines(19999, 80002));
}

void LogViewTest::noticesWhenTheJournalIsOff_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("notice"); // the log's first line, "" for none
    QTest::newRow("another window holds the journal") << "lock"
                                                      << "[journal off: in use by another modcalc]";
    QTest::newRow("log.txt a symbolic link")
        << "symlink"
        << "[journal off: a symbolic link, not a regular file]";
    QTest::newRow("--no-journal: nothing to say") << "none"
                                                  << "";
}

void LogViewTest::noticesWhenTheJournalIsOff()
{
    QFETCH(QString, cause);
    QFETCH(QString, notice);
    QTemporaryDir dir;
    Journal holder(dir.path());
    auto journal = std::make_unique<Journal>(dir.path());
    if (cause == "lock") {
        QVERIFY(holder.open());
    } else if (cause == "symlink") {
        QVERIFY(QFile::link(dir.path() + "/elsewhere.txt", dir.path() + "/log.txt"));
    } else {
        journal.reset();
    }
    if (journal) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("this window keeps no journal$"));
        QVERIFY(!journal->open());
    }
    Logged logged;
    LogView &log = logged.log;
    if (journal)
        logged.keepIn(std::move(journal));
    logged.calculate("Is Prime: 1\n");
    logged.calculate("Is Prime: 0\n");
    // Said once, on a line of its own, before the calculations.
    QCOMPARE(log.toPlainText(),
        (notice.isEmpty() ? QString() : notice + '\n') + "Is Prime: 1\nIs Prime: 0\n");
    if (cause == "lock")
        QCOMPARE(readAll(dir.path() + "/log.txt"), QByteArray());
}

void LogViewTest::noticesWhenTheDiskFillsAndEmpties()
{
    SmallDisk disk("16k");
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root");
    Logged logged;
    LogView &log = logged.log;
    logged.keepIn(openJournal(disk.path()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^modcalc: cannot write "));
    const QString large = QString(32 * 1024, 'x') + '\n';
    logged.calculate(large);
    logged.calculate("b\n");
    QVERIFY(disk.grow("1m"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is written again$"));
    logged.calculate("c\n");
    logged.calculate("d\n");
    QCOMPARE(log.toPlainText(),
        large + "[journal off: No space left on device]\nb\nc\n[journal on again]\nd\n");
    // The notices stay out of the journal, which has every calculation.
    QCOMPARE(readAll(disk.path() + "/log.txt"), (large + "b\nc\nd\n").toUtf8());
}

void LogViewTest::save_data()
{
    QTest::addColumn<bool>("withJournal");
    QTest::newRow("the journal since the last c, also lines the log no longer shows") << true;
    QTest::newRow("without a journal, what the log shows") << false;
}

void LogViewTest::save()
{
    QFETCH(bool, withJournal);
    QTemporaryDir dir;
    Logged logged;
    LogView &log = logged.log;
    if (withJournal)
        logged.keepIn(openJournal(dir.path() + "/state"));
    logged.calculate("before c\n");
    logged.clear();
    logged.calculate(numberedLines(30001));
    logged.calculate("last\n");

    const QString saved = dir.path() + "/saved.txt";
    QString error;
    QVERIFY(logged.save(saved, &error));
    // The session document: its title with the day, then the lines (no press has a record here).
    const QString title
        = "modcalc session of " + QDate::currentDate().toString(Qt::ISODate) + "\n\n";
    QCOMPARE(readAll(saved),
        (title + (withJournal ? numberedLines(30001) + "last\n" : log.toPlainText())).toUtf8());
}

void LogViewTest::ctrlSSavesTheJournal_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("a file chosen: the journal since the last c") << true;
    QTest::newRow("cancelled: nothing written") << false;
}

void LogViewTest::ctrlSSavesTheJournal()
{
    QFETCH(bool, accept);
    QTemporaryDir home; // where the dialog proposes the file
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    struct RestoreHome
    {
        const QByteArray &home;
        ~RestoreHome() { qputenv("HOME", home); }
    } restoreHome {realHome};

    // The desktop's dialog (the hand-held saves without one).
    WindowDriver driver(MainWindow::Face::Desktop);
    driver.window().show();
    driver.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    driver.calculate("isPrime", {"4"});
    driver.widget<QPushButton>("clearButton")->click();
    driver.setFields({"7"});
    driver.widget<QPushButton>("calcButton")->click();
    driver.widget<QPushButton>("calcButton")->click();

    QString proposed;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        proposed = dialog->selectedFiles().value(0);
        if (accept) {
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept() is protected
        } else {
            dialog->reject();
        }
    });
    answer.start(50);
    QTest::keyClick(&driver.window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!answer.isActive());
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(home.path())
                 + "/modcalc-\\d{4}-\\d{2}-\\d{2}-\\d{4}\\.txt$")
                 .match(proposed)
                 .hasMatch(),
        qPrintable(proposed));
    // The proposed file, accepted as it is, in the (temporary) home folder.
    // The session since c as a document: each press under its header.
    const QString document = QString::fromUtf8(readAll(proposed));
    if (!accept) {
        QCOMPARE(document, QStringLiteral("<missing>"));
        return;
    }
    const QString header = QStringLiteral("── \\d\\d:\\d\\d:\\d\\d  isPrime  Number 7 ──\n");
    QVERIFY2(QRegularExpression(QStringLiteral("^modcalc session of \\d{4}-\\d\\d-\\d\\d\n\n")
                 + header + "Is Prime: 1\n\n" + header + "Is Prime: 1\n$")
                 .match(document)
                 .hasMatch(),
        qPrintable(document));
    // Where it went, said over the log.
    QCOMPARE(driver.window().notice()->text(), "Saved to " + proposed);
}

void LogViewTest::pressRecords_data()
{
    QTest::addColumn<bool>("withJournal");
    QTest::newRow("journal") << true;
    QTest::newRow("no journal") << false;
}

// Each press keeps its record beside its lines; text the user types between presses, a press
// that prints nothing and a capped trace are cut out right, and the saved document names each
// press above its lines.
void LogViewTest::pressRecords()
{
    QFETCH(bool, withJournal);
    QTemporaryDir dir;
    Logged logged;
    LogView &log = logged.log;
    if (withJournal)
        logged.keepIn(openJournal(dir.path() + "/state"));
    logged.press("40,7,1,0,0,1,0,0\nInverse: 23\n", record("inverse", {"7", "40"}));
    // Typed into the log by the user, at its end: no press's, and not the session's.
    QTextCursor end(log.document());
    end.movePosition(QTextCursor::End);
    log.setTextCursor(end);
    QTest::keyClicks(&log, "my note");
    QTest::keyClick(&log, Qt::Key_Return);
    logged.press("Error: field 1 is not a 32-bit integer\n",
        record("gcd", {"x", "18"}, "2026-12-16", modcalc::PressEnd::Error));
    logged.press("", record("euler", {}, "2026-12-16", modcalc::PressEnd::NoCalculation));
    logged.press(numberedLines(3000) + "Error: trace longer than 3000 lines\n",
        record("primitiv", {"1000000", "400000"}, "2026-12-16", modcalc::PressEnd::Error));

    QCOMPARE(summaries(logged.session),
        QStringList(
            {"inverse 7, 40 → 23", "gcd x, 18 → Error", "primitiv 1000000, 400000 → Error"}));
    QCOMPARE(stretchesOf(logged.session),
        QStringList({"press:inverse:2", "press:gcd:1", "press:primitiv:3001"}));
    QCOMPARE(log.toPlainText(),
        "40,7,1,0,0,1,0,0\nInverse: 23\nmy note\n"
        "Error: field 1 is not a 32-bit integer\n"
            + numberedLines(3000) + "Error: trace longer than 3000 lines\n");
    // Each press is found where the typing moved it.
    QVERIFY(log.showPress(logged.session.presses()[1].id));
    QCOMPARE(log.extraSelections().front().cursor.selectedText(),
        QStringLiteral("Error: field 1 is not a 32-bit integer")
            + QChar(QChar::ParagraphSeparator));

    const QString saved = dir.path() + "/saved.txt";
    QString error;
    QVERIFY2(logged.save(saved, &error, "2026-12-16"), qPrintable(error));
    const QString document = QString::fromUtf8(readAll(saved));
    QVERIFY(document.startsWith("modcalc session of 2026-12-16\n"));
    QVERIFY(document.contains(
        QStringLiteral("── 10:11:12  inverse  f 7, f 40 ──\n40,7,1,0,0,1,0,0\nInverse: 23\n")));
    QVERIFY(document.contains(QStringLiteral(
        "── 10:11:12  gcd  f x, f 18 ──\nError: field 1 is not a 32-bit integer\n")));
    QVERIFY(document.contains(
        QStringLiteral("── 10:11:12  primitiv  f 1000000, f 400000 ──\n") + numberedLines(3000)));
    QVERIFY(!document.contains("euler"));
    // What the user typed is the user's: neither the journal nor the session keeps it.
    QVERIFY(!document.contains("my note"));
}

// Two earlier sessions, then this one: the presses come back with their records and dates, the
// lines an earlier session left are drawn dimmed, and the history groups them under their date.
void LogViewTest::restartSetsEarlierSessionsApart()
{
    QTemporaryDir dir;
    const QString state = dir.path() + "/state";
    {
        Logged logged;
        logged.keepIn(openJournal(state));
        logged.press("Inverse: 23\n", record("inverse", {"7", "40"}, "2026-12-14"));
    }
    {
        Logged logged;
        logged.keepIn(openJournal(state));
        logged.press("6\n", record("gcd", {"12", "18"}, "2026-12-15"));
        logged.press("Is Prime: 1\n", record("isPrime", {"7"}, "2026-12-15"));
    }
    Logged logged;
    LogView &log = logged.log;
    PressHistory history(logged.session);
    QAbstractItemModelTester tester(
        &history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    logged.keepIn(openJournal(state));
    QCOMPARE(log.toPlainText(), QStringLiteral("Inverse: 23\n6\nIs Prime: 1\n"));
    QCOMPARE(summaries(logged.session),
        QStringList({"inverse 7, 40 → 23", "gcd 12, 18 → 6", "isPrime 7 → 1"}));
    for (const modcalc::Session::Press &press : logged.session.presses())
        QVERIFY(press.earlier);
    logged.press("Is Prime: 0\n", record("isPrime", {"4"}));
    QVERIFY(!logged.session.presses().back().earlier);

    QCOMPARE(rowsOf(history, logged.session),
        QStringList(
            {"2026-12-14", "10:11:12  inverse 7, 40 → 23", "2026-12-15", "10:11:12  gcd 12, 18 → 6",
                "10:11:12  isPrime 7 → 1", "This session", "10:11:12  isPrime 4 → 0"}));
    // Headings are read, not chosen.
    QVERIFY(!(history.flags(history.index(0)) & Qt::ItemIsSelectable));
    QVERIFY(history.flags(history.index(1)) & Qt::ItemIsSelectable);

    const QColor earlier = LogView::earlierSessionColour(log.palette());
    for (int line = 0; line < 3; ++line)
        QCOMPARE(colourOfLine(log, line), earlier);
    QCOMPARE(colourOfLine(log, 3), log.palette().color(QPalette::Text));
}

void LogViewTest::undoClear_data()
{
    QTest::addColumn<bool>("calculateAfterClear");
    QTest::addColumn<bool>("undone");
    QTest::newRow("right after c: all back") << false << true;
    QTest::newRow("c, then a calculation: nothing back") << true << false;
}

void LogViewTest::undoClear()
{
    QFETCH(bool, calculateAfterClear);
    QFETCH(bool, undone);
    QTemporaryDir dir;
    const QString state = dir.path() + "/state";
    {
        Logged logged;
        logged.keepIn(openJournal(state));
        logged.press("Inverse: 23\n", record("inverse", {"7", "40"}, "2026-12-14"));
    }
    Logged logged;
    LogView &log = logged.log;
    logged.keepIn(openJournal(state));
    PressHistory history(logged.session);
    QAbstractItemModelTester tester(
        &history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    logged.press("6\n", record("gcd", {"12", "18"}));
    const QString before = log.toPlainText();
    const QByteArray journalBefore = readAll(state + "/log.txt");
    const QByteArray olderBefore = readAll(state + "/log.1.txt");
    const QStringList rowsBefore = rowsOf(history, logged.session);

    logged.clear();
    QVERIFY(logged.session.canUndoClear());
    QCOMPARE(log.toPlainText(), QString());
    QCOMPARE(history.rowCount(), 0);
    if (calculateAfterClear) {
        logged.press("Is Prime: 1\n", record("isPrime", {"7"}));
        QVERIFY(!logged.session.canUndoClear());
    }
    QCOMPARE(logged.session.undoClear() == modcalc::Session::Undo::Done, undone);
    QVERIFY(!logged.session.canUndoClear());
    if (!undone) {
        QCOMPARE(log.toPlainText(), QStringLiteral("Is Prime: 1\n"));
        QCOMPARE(readAll(state + "/log.1.txt"), journalBefore);
        return;
    }
    QCOMPARE(log.toPlainText(), before);
    QCOMPARE(readAll(state + "/log.txt"), journalBefore);
    QCOMPARE(readAll(state + "/log.1.txt"), olderBefore);
    QCOMPARE(summaries(logged.session), QStringList({"inverse 7, 40 → 23", "gcd 12, 18 → 6"}));
    QCOMPARE(rowsOf(history, logged.session), rowsBefore);
    QCOMPARE(colourOfLine(log, 0), LogView::earlierSessionColour(log.palette()));
    QCOMPARE(colourOfLine(log, 1), log.palette().color(QPalette::Text));
    // The presses are found again, and the next one goes on after them.
    QVERIFY(log.showPress(logged.session.presses().front().id));
    logged.press("Is Prime: 1\n", record("isPrime", {"7"}));
    QCOMPARE(stretchesOf(logged.session),
        QStringList({"press:inverse:1", "press:gcd:1", "press:isPrime:1"}));
}

// The bound drops the oldest lines: presses whose first line goes leave the log but not the
// history (their rows stay, their lines in the journal), the others stay, found where they now
// are.
void LogViewTest::trimDropsThePressesItsLinesTake()
{
    Logged logged;
    LogView &log = logged.log;
    PressHistory history(logged.session);
    QAbstractItemModelTester tester(
        &history, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 3; ++i)
        logged.press(numberedLines(6000, i * 6000), record("power", {QString::number(i)}));
    logged.press("last\n", record("gcd", {"1", "2"}));
    QCOMPARE(history.rowCount(), 5); // "This session" and four presses
    const int firstId = logged.session.presses()[0].id;
    const int secondId = logged.session.presses()[1].id;
    // 18,001 lines: a press of 2,000 more first drops the oldest 8,001, the first press and the
    // first 2,001 lines of the second, whose other lines stay as lines no record covers.
    logged.press(numberedLines(2000, 100000), record("gcd", {"3", "4"}));
    QCOMPARE(summaries(logged.session),
        QStringList({"power 0 → line 5999", "power 1 → line 11999", "power 2 → line 17999",
            "gcd 1, 2 → last", "gcd 3, 4 → line 101999"}));
    QCOMPARE(rowsOf(history, logged.session),
        QStringList({"This session", "10:11:12  power 0 → line 5999",
            "10:11:12  power 1 → line 11999", "10:11:12  power 2 → line 17999",
            "10:11:12  gcd 1, 2 → last", "10:11:12  gcd 3, 4 → line 101999"}));
    QCOMPARE(history.rowOf(firstId), 1);
    QCOMPARE(history.rowOf(secondId), 2);
    QVERIFY(!logged.session.findPress(firstId)->inLog);
    QVERIFY(!logged.session.findPress(secondId)->inLog);
    QVERIFY(logged.session.presses()[2].inLog);
    QCOMPARE(stretchesOf(logged.session),
        QStringList({"text:3999", "press:power:6000", "press:gcd:1", "press:gcd:2000"}));
    QCOMPARE(log.document()->blockCount(), 12001);
    QCOMPARE(log.document()->firstBlock().text(), QStringLiteral("line 8001"));
    // A press the log no longer holds is not shown, nor one of its neighbours in its place.
    QVERIFY(!log.showPress(firstId));
    QVERIFY(!log.showPress(secondId));
    QVERIFY(log.extraSelections().isEmpty());
}

void LogViewTest::showPressMarksItsLines()
{
    ShownLog shown;
    Logged &logged = shown;
    LogView &log = shown.log;
    logged.press(numberedLines(50), record("power", {"1"}));
    logged.press("Inverse: 23\n", record("inverse", {"7", "40"}));
    logged.press(numberedLines(50, 50), record("power", {"2"}));
    settle(&log);
    const int id = logged.session.presses()[1].id;
    QVERIFY(log.showPress(id));
    // Its first line at the top of the view, its lines marked.
    const QTextBlock first = log.document()->findBlockByNumber(50);
    QCOMPARE(first.text(), QStringLiteral("Inverse: 23"));
    QCOMPARE(log.cursorForPosition(QPoint(4, 4)).block().blockNumber(), 50);
    QCOMPARE(log.extraSelections().size(), 1);
    QCOMPARE(log.extraSelections().front().cursor.selectedText(),
        QStringLiteral("Inverse: 23") + QChar(QChar::ParagraphSeparator));
    QVERIFY(!log.showPress(12345));
}

QTEST_MAIN(LogViewTest)
#include "tst_logview.moc"
