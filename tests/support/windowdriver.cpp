// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowdriver.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "catalogue.h"
#include "press.h"

// Presses the window's real widgets, found by object name, and compares the log with the text a
// table row expects. The table checks run the same fields through the engine first, so a mismatch
// there ends the test before any window is built. A driver keeps one temporary home for its whole
// life, so a restarted window finds the journal of the one before it.
WindowDriver::WindowDriver(MainWindow::Face face)
    : m_face(face)
    , m_window(std::make_unique<MainWindow>(nullptr, MainWindow::Journaling::Kept, face))
{
}

WindowDriver::WindowDriver(MainWindow::Face face, const QByteArray &journal)
    : m_face(face)
{
    const QString folder = m_home.stateHome() + QLatin1String("/modcalc");
    QFile file(folder + QLatin1String("/log.txt"));
    // The journal has to be on disk before the window is constructed, so m_window is set in the
    // body and not in the initializer list. A short write is fatal too.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
        || file.write(journal) != journal.size())
        qFatal("cannot write the journal in %s", qPrintable(folder));
    file.close();
    m_window = std::make_unique<MainWindow>(nullptr, MainWindow::Journaling::Kept, face);
}

void WindowDriver::restart()
{
    // The old window must be destroyed first: the assignment alone would construct the new one
    // while the old one still existed.
    m_window.reset();
    m_window = std::make_unique<MainWindow>(nullptr, MainWindow::Journaling::Kept, m_face);
}

QLineEdit *WindowDriver::field(int number) const
{
    return m_window->findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(number));
}

void WindowDriver::select(const QString &key)
{
    QPushButton *next = widget<QPushButton>("nextAlgoButton");
    QPushButton *calc = widget<QPushButton>("calcButton");
    if (!modcalc::findAlgorithm(key.toStdString()))
        qFatal("no algorithm with key %s", qPrintable(key));
    const qsizetype algorithms = qsizetype(modcalc::catalogue().size());
    // One round of the catalogue is the limit, so a key the button never shows ends in the fatal
    // error below and not in an endless loop. If the key is already shown, nothing is pressed.
    for (qsizetype presses = 0; presses < algorithms && calc->text() != key; ++presses)
        next->click();
    if (calc->text() != key)
        qFatal("the next-algorithm button never reaches %s", qPrintable(key));
}

void WindowDriver::setFields(const QStringList &texts)
{
    for (int i = 0; i < texts.size() && i < 4; ++i)
        field(i + 1)->setText(texts.at(i));
}

QString WindowDriver::calculate()
{
    // Without this, the returned text would also hold the output of earlier presses.
    log()->clear();
    widget<QPushButton>("calcButton")->click();
    return logText();
}

QString WindowDriver::calculate(const QString &key, const QStringList &fields)
{
    select(key);
    setFields(fields);
    return calculate();
}

QStringList catalogueKeys()
{
    QStringList keys;
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue())
        keys << QString::fromUtf8(algorithm.key.data(), qsizetype(algorithm.key.size()));
    return keys;
}

QString pressedByEngine(const QString &key, const QStringList &fields)
{
    modcalc::FieldTexts texts;
    for (qsizetype i = 0; i < fields.size() && i < qsizetype(texts.size()); ++i)
        texts[size_t(i)] = fields.at(i).toStdString();
    return QString::fromStdString(modcalc::pressText(key.toStdString(), texts).text);
}

QString lines(const QStringList &texts)
{
    QString log;
    for (const QString &text : texts)
        log += text + QLatin1Char('\n');
    return log;
}

void addCalculationColumns()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("log");
}

void calculation(
    const char *name, const char *key, const QStringList &fields, const QStringList &logLines)
{
    QTest::newRow(name) << QString::fromLatin1(key) << fields << lines(logLines);
}

void checkCalculation()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(QString, log);

    QCOMPARE(pressedByEngine(key, fields), log);
    WindowDriver driver;
    QCOMPARE(driver.calculate(key, fields), log);
}

void addStopAndRecoveryColumns()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("nextFields");
    QTest::addColumn<QString>("nextLog");
}

void checkStopAndRecovery()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    QFETCH(QString, log);
    QFETCH(QStringList, nextFields);
    QFETCH(QString, nextLog);

    QCOMPARE(pressedByEngine(key, fields), log);
    QStringList next = fields; // the fields that nextFields leaves alone keep their texts
    // Builds for the engine what setFields leaves in the window: fields {"7", "40"} with
    // nextFields {"3"} give {"3", "40"}.
    while (next.size() < nextFields.size())
        next.append(QString());
    for (qsizetype i = 0; i < nextFields.size(); ++i)
        next[i] = nextFields.at(i);
    QCOMPARE(pressedByEngine(key, next), nextLog);
    WindowDriver driver;
    QCOMPARE(driver.calculate(key, fields), log);

    driver.setFields(nextFields);
    // Clicked directly because calculate() would clear the log, and the stopped calculation's
    // lines must still stand before the new ones.
    driver.widget<QPushButton>("calcButton")->click();
    QCOMPARE(driver.logText(), log + nextLog);
}

bool newestLineOnBottomRow(const QTextEdit *log)
{
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    QTextCursor last = end;
    // A block of length 1 holds only its separator, so it is the empty line after a final line
    // break. In an empty log that block is also the first, and last stays at end.
    if (end.block().length() == 1 && end.block() != log->document()->firstBlock())
        last.movePosition(QTextCursor::PreviousCharacter); // the end of the last printed line
    const QRect visible = log->viewport()->rect();
    const QRect lastRow = log->cursorRect(last);
    if (!visible.contains(lastRow))
        return false;
    // Nothing to scroll means that all rows fit, so the last one need not touch the bottom.
    if (log->verticalScrollBar()->maximum() == 0)
        return true;
    // The gap below must be smaller than a row: with rows 15 high and a visible bottom of 80, a
    // row ending at 66 passes (14) and one ending at 65 fails (15).
    return visible.bottom() - lastRow.bottom() < lastRow.height()
        && (last == end || !visible.contains(log->cursorRect(end)));
}
