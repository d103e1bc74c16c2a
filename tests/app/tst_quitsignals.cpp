// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the program reach the event loop as a Qt signal, and leave the process's
// handlers as they found them.
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "quitsignals.h"

class QuitSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void reachesTheEventLoop_data();
    void reachesTheEventLoop();
};

void QuitSignalsTest::reachesTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, the device's unit stopping") << int(SIGTERM);
    QTest::newRow("SIGHUP, the session going away") << int(SIGHUP);
    QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
}

void QuitSignalsTest::reachesTheEventLoop()
{
    QFETCH(int, signal);
    {
        QuitSignals signals_;
        QSignalSpy spy(&signals_, &QuitSignals::received);
        QCOMPARE(::raise(signal), 0); // the process goes on
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), signal);
    }
    struct sigaction now
    {
    };
    QCOMPARE(::sigaction(signal, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "tst_quitsignals.moc"
