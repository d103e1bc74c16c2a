// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of random clicks, typed texts and mode changes on one shown window, from fixed seeds;
// after every action WindowMonkey checks what must hold whatever the inputs (see
// windowmonkey.h). A failure names the seed and the step, so it can be replayed.
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include "mainwindow.h"
#include "temporaryhome.h"
#include "windowmonkey.h"

class MonkeyTest : public QObject
{
    Q_OBJECT

private slots:
    void randomSession_data();
    void randomSession();
    void violationNamesTheAction_data();
    void violationNamesTheAction();
};

namespace {

constexpr int steps = 2500;

QString randomText(QRandomGenerator &random)
{
    QString text;
    for (int pieces = random.bounded(1, 4); pieces > 0; --pieces) {
        switch (random.bounded(3)) {
        case 0: {
            const QStringList &known = WindowMonkey::textPieces();
            text += known.at(random.bounded(int(known.size())));
            break;
        }
        case 1:
            for (int digits = random.bounded(1, 12); digits > 0; --digits)
                text += QChar(u'0' + random.bounded(10));
            break;
        default: // any character of the basic plane but the surrogate halves
            text += QChar(char16_t(random.bounded(0xD800)));
            break;
        }
    }
    return text;
}

QString typeable(const QString &text)
{
    QString keys;
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c.isPrint())
            keys += c;
    return keys;
}

} // namespace

void MonkeyTest::randomSession_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 1234u, 20261215u})
        QTest::addRow("seed %u", seed) << seed;
}

void MonkeyTest::randomSession()
{
    QFETCH(quint32, seed);
    TemporaryHome home; // the journal is kept, in a temporary folder
    MainWindow window(nullptr);
    // Runaway calculations stop early so that thousands of steps stay quick; the full bound has
    // its own tests.
    window.setTraceLineLimit(200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowMonkey monkey(window);
    monkey.reset();
    QRandomGenerator random(seed);

    for (int step = 0; step < steps && monkey.violation().isEmpty(); ++step) {
        const int choice = random.bounded(100);
        if (choice < 30)
            monkey.pressDigit(random.bounded(10));
        else if (choice < 42)
            monkey.pressForward();
        else if (choice < 52)
            monkey.pickMode(random.bounded(1, 14));
        else if (choice < 67)
            monkey.pressCalculate();
        else if (choice < 70)
            monkey.pressClear();
        else if (choice < 88)
            monkey.putIntoField(randomText(random));
        else
            monkey.typeIntoLog(random.bounded(1 << 16), typeable(randomText(random)));
        if (step % 100 == 0)
            QCoreApplication::processEvents(); // layout steps and painting, as between clicks
        QVERIFY2(monkey.violation().isEmpty(),
            qPrintable(QStringLiteral("step %1: %2").arg(step).arg(monkey.violation())));
    }
}

// What a broken invariant reports names the action as it was, whatever its text holds: a "%2"
// typed by the monkey is no placeholder of the report.
void MonkeyTest::violationNamesTheAction_data()
{
    QTest::addColumn<bool>("intoLog");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");

    QTest::newRow("field, %2") << false << "%2"
                               << "text %2 into field 1";
    QTest::newRow("field, %1 and %2") << false << "%1%2"
                                      << "text %1%2 into field 1";
    QTest::newRow("field, Arabic-Indic digits")
        << false << QString::fromUtf8("%\xd9\xa3\xd9\xa7")
        << QString::fromUtf8("text %\xd9\xa3\xd9\xa7 into field 1");
    QTest::newRow("log, %2") << true << "%2"
                             << "typing %2 into the log at 0";
}

void MonkeyTest::violationNamesTheAction()
{
    QFETCH(bool, intoLog);
    QFETCH(QString, text);
    QFETCH(QString, action);

    TemporaryHome home;
    MainWindow window(nullptr, MainWindow::Journaling::Off);
    WindowMonkey monkey(window);
    monkey.reset();
    // Behind the monkey's back: no field is enabled any more, which the next check reports.
    window.findChild<QLineEdit *>(QStringLiteral("lineEdit_1"))->setEnabled(false);
    if (intoLog)
        monkey.typeIntoLog(0, text);
    else
        monkey.putIntoField(text);
    QCOMPARE(monkey.violation(),
        QStringLiteral("after %1 in mode inverse: not exactly the active field is enabled")
            .arg(action));
}

QTEST_MAIN(MonkeyTest)
#include "tst_monkey.moc"
