// SPDX-License-Identifier: GPL-3.0-or-later
// A long session on a shown window: the press of calculate whose trace reaches the 100,000-line
// bound (primitiv, Euler 400000, Modulu 1000000) on an empty log and on a log that has kept 20
// such presses, each timed until the layout has settled; and the resident memory after 1 and
// after 20 such presses, its peak during them (VmHWM), after "c", and per log line; and the start
// of the window on a journal of 2 GB against one of only the lines it shows.
//
//   build/ci/bench/bench_longsession            (run with QT_QPA_PLATFORM=offscreen or a display)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "mainwindow.h"
#include "procstatus.h"
#include "temporaryhome.h"
#include "windowdriver.h"

namespace {

double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

// From here on VmHWM is the peak of what follows.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Until the last block is laid out and the event loop has nothing left: what a user waits for.
void settle(QTextEdit *log)
{
    while (log->document()->lastBlock().layout()->lineCount() == 0)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Session
{
    WindowDriver driver;
    QPushButton *calc;

    Session()
    {
        driver.window().show();
        if (!QTest::qWaitForWindowExposed(&driver.window()))
            qFatal("window not exposed");
        driver.select(QStringLiteral("primitiv"));
        driver.setFields({QStringLiteral("400000"), QStringLiteral("1000000")});
        calc = driver.widget<QPushButton>("calcButton");
    }
    void press()
    {
        calc->click();
        settle(driver.log());
    }
};

void cappedPressOnEmptyLog(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session session;
            state.ResumeTiming();
            session.press();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void cappedPressAfter20(benchmark::State &state)
{
    Session session;
    for (int i = 0; i < 20; ++i)
        session.press();
    for (auto _ : state)
        session.press();
    state.counters["log lines"] = session.driver.log()->document()->blockCount();
}

void residentMemory(benchmark::State &state)
{
    for (auto _ : state) {
        resetPeak();
        Session session;
        session.press();
        const double afterOne = residentMegabytes();
        for (int i = 1; i < 20; ++i)
            session.press();
        const double afterTwenty = residentMegabytes();
        state.counters["peak during (MB)"] = statusMegabytes("VmHWM");
        session.driver.widget<QPushButton>("clearButton")->click();
        settle(session.driver.log());
        state.counters["RSS after 1 (MB)"] = afterOne;
        state.counters["RSS after 20 (MB)"] = afterTwenty;
        state.counters["ratio 20/1"] = afterTwenty / afterOne;
        state.counters["RSS after c (MB)"] = residentMegabytes();
    }
}

// What one more line of a shown log costs: 100,000 trace-like lines laid out, against the
// resident memory before.
void bytesPerLine(benchmark::State &state)
{
    for (auto _ : state) {
        Session session;
        const double before = residentMegabytes();
        QString text;
        for (int i = 0; i < 100000; ++i)
            text += QStringLiteral("1*%1 ^ 4 % 1000000 = 1\n").arg(i);
        session.driver.window().print(text);
        text.clear();
        settle(session.driver.log());
        state.counters["bytes per line"] = (residentMegabytes() - before) * 1024 * 1024 / 100000;
    }
}

// A journal that ends with 20,000 lines (as many as the log shows at start), after `hole` bytes
// of a hole: the history of a long use.
void writeJournal(const QString &stateHome, qint64 hole)
{
    QDir().mkpath(stateHome + QStringLiteral("/modcalc"));
    QFile file(stateHome + QStringLiteral("/modcalc/log.txt"));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(hole) || !file.seek(hole))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += QByteArrayLiteral("1*") + QByteArray::number(i) + " ^ 4 % 1000000 = 1\n";
    file.write(lines);
}

// From the window's construction until its log, filled from the journal, is laid out. Argument:
// 0 for a journal of the 20,000 lines alone, 1 for the same lines at the end of 2 GB.
void startOnJournal(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            TemporaryHome home;
            writeJournal(home.stateHome(), state.range(0) != 0 ? 2048LL * 1024 * 1024 : 0);
            state.ResumeTiming();
            MainWindow window;
            window.show();
            settle(window.findChild<QTextEdit *>(QStringLiteral("output")));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Memory first, while the heap holds nothing of the timing runs.
    benchmark::RegisterBenchmark("session/resident memory", residentMemory)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("session/bytes per log line", bytesPerLine)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("session/capped press, empty log", cappedPressOnEmptyLog)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("session/capped press after 20 kept", cappedPressAfter20)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("session/start, journal", startOnJournal)
        ->ArgName("2GB")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
