// SPDX-License-Identifier: GPL-3.0-or-later
// A long session on a shown window: the press of calculate whose trace reaches the 100,000-line
// bound (primitiv, Euler 400000, Modulu 1000000) on an empty log and on a log that has kept 20
// such presses, each timed until the layout has settled; and the resident memory after 1 and
// after 20 such presses, its peak during them (VmHWM), after "c", and per log line; and the start
// of the window on journals of every shape (2 GB of lines, one line of 100 MB or 8 MB, junk)
// against one of only the lines it shows.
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

#include <unistd.h>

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

// The journals a window may start on.
enum class JournalShape {
    Lines, // 20,000 lines, as many as the log shows at start
    AfterHole, // the same lines after a 2 GB hole: the history of a long use
    ShortLines2GB, // 2 GB of short lines, written out
    Line100MB, // one line of 100 MB, without a line break
    Line8MB, // one line of 8 MB, with one
    Junk100MB, // 100 MB of random bytes
};

QByteArray shortLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += QByteArrayLiteral("1*") + QByteArray::number(i % 100000) + " ^ 4 % 1000000 = 1\n";
    return lines;
}

void writeJournal(const QString &stateHome, JournalShape shape)
{
    QDir().mkpath(stateHome + QStringLiteral("/modcalc"));
    QFile file(stateHome + QStringLiteral("/modcalc/log.txt"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    switch (shape) {
    case JournalShape::Lines:
        file.write(shortLines(20000));
        break;
    case JournalShape::AfterHole:
        if (!file.resize(2048LL * 1024 * 1024) || !file.seek(file.size()))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(shortLines(20000));
        break;
    case JournalShape::ShortLines2GB: {
        const QByteArray block = shortLines(40000);
        for (qint64 written = 0; written < 2048LL * 1024 * 1024; written += block.size())
            file.write(block);
        break;
    }
    case JournalShape::Line100MB:
        file.write(QByteArray(100 * 1000 * 1000, '7'));
        break;
    case JournalShape::Line8MB:
        file.write(QByteArray(8 * 1000 * 1000, '7') + '\n');
        break;
    case JournalShape::Junk100MB: {
        QByteArray junk(100 * 1000 * 1000, Qt::Uninitialized);
        quint64 x = 88172645463325252ULL;
        for (char &byte : junk) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            byte = char(x >> 56);
        }
        file.write(junk);
        break;
    }
    }
    // On the disk before the timing: the start reads a journal at rest, not one the kernel is
    // still writing out.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// From the window's construction until its log, filled from the journal, is laid out. Argument:
// the journal's shape (JournalShape).
void startOnJournal(benchmark::State &state)
{
    TemporaryHome home;
    writeJournal(home.stateHome(), JournalShape(state.range(0)));
    for (auto _ : state) {
        MainWindow window;
        window.show();
        settle(window.findChild<QTextEdit *>(QStringLiteral("output")));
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

    // 0: 20,000 lines; 1: the same after a 2 GB hole; 2: 2 GB of short lines; 3: one 100 MB
    // line; 4: one 8 MB line; 5: 100 MB of random bytes.
    benchmark::RegisterBenchmark("session/start, journal", startOnJournal)
        ->ArgName("shape")
        ->DenseRange(0, 5)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
