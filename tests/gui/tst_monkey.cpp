// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of random clicks, typed texts and mode changes on one shown window, from fixed seeds;
// after every action WindowMonkey checks what must hold whatever the inputs (see
// windowmonkey.h). A failure names the seed and the step, so it can be replayed.
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include "mainwindow.h"
#include "randomactions.h"
#include "temporaryhome.h"
#include "windowdriver.h"
#include "windowmonkey.h"

class MonkeyTest : public QObject
{
    Q_OBJECT

private slots:
    void randomSession_data();
    void randomSession();
    void violationNamesTheAction_data();
    void violationNamesTheAction();
    void typeable_data();
    void typeable();
    void tableFollowsTheCatalogue();
};

namespace {

constexpr int steps = 2500;

class SeededChoices : public Choices
{
public:
    explicit SeededChoices(quint32 seed)
        : m_random(seed)
    {
    }
    bool exhausted() override { return false; }
    int inRange(int lowest, int highest) override { return m_random.bounded(lowest, highest + 1); }
    bool coin() override { return m_random.bounded(2) == 1; }
    // Any character of the basic plane below the surrogate halves.
    QString anyText() override { return QChar(char16_t(m_random.bounded(0xD800))); }

private:
    QRandomGenerator m_random;
};

// Digits most often, so that fields hold numbers worth calculating with; "c" seldom, so that the
// log grows long.
constexpr ActionMix mix {10, 30, 12, 3, 15, 18, 12, (1 << 16) - 1};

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
    SeededChoices choices(seed);

    for (int step = 0; step < steps && monkey.violation().isEmpty(); ++step) {
        randomAction(monkey, choices, mix);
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

// Typing into the log sends each character as one key press: what no key press gives (a control
// character, half of a surrogate pair) must be left out, or the monkey would report the log's
// refusal as a broken invariant.
void MonkeyTest::typeable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");

    QTest::newRow("digits, signs, letters") << "-12 + ab"
                                            << "-12 + ab";
    QTest::newRow("line breaks kept") << "1\n\n2"
                                      << "1\n\n2";
    QTest::newRow("tab, carriage return, escape, delete dropped")
        << "1\t2\r3" + QString(QChar(0x1b)) + QString(QChar(0x7f)) << "123";
    QTest::newRow("other scripts and the no-break space kept") << QString::fromUtf8(
        "\xd9\xa3\xc2\xa0\xe6\x97\xa5") << QString::fromUtf8("\xd9\xa3\xc2\xa0\xe6\x97\xa5");
    QTest::newRow("lone high surrogate dropped") << "7" + QString(QChar(0xD83D)) + "8"
                                                 << "78";
    QTest::newRow("lone low surrogate dropped") << QString(QChar(0xDD11)) + "9"
                                                << "9";
    QTest::newRow("a pair beyond the basic plane dropped") << QString::fromUtf8("a\xf0\x9f\x94\x91"
                                                                                "b")
                                                           << "ab";
    QTest::newRow("nothing typeable") << QString(QChar(0)) + "\t"
                                      << "";
}

void MonkeyTest::typeable()
{
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QCOMPARE(::typeable(text), keys);
}

// The monkey's own table of keys, captions and result labels names the catalogue's algorithms in
// its order: one gained, lost, renamed or moved fails here until the table says so too.
void MonkeyTest::tableFollowsTheCatalogue()
{
    QCOMPARE(WindowMonkey::tableKeys(), catalogueKeys());
}

QTEST_MAIN(MonkeyTest)
#include "tst_monkey.moc"
