// SPDX-License-Identifier: GPL-3.0-or-later
// How long one press of calculate takes in the window, printing included, for the worst inputs
// of each algorithm (bench/worst-cases.txt, the file the README's speed table lists); the same
// calculation done by the reference model's plain loops, for the ratio; and what one log line
// costs on an empty log and on a log of 100,000 lines.
//
//   build/ci/bench/bench_modcalc            (run with QT_QPA_PLATFORM=offscreen or a display)
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "literalmodel.h"
#include "windowdriver.h"

namespace {

struct Case
{
    const char *key;
    std::array<int, 4> fields;
};

QStringList texts(const std::array<int, 4> &fields)
{
    QStringList list;
    for (int value : fields)
        list << QString::number(value);
    return list;
}

void calculateTexts(benchmark::State &state, const QString &key, const QStringList &fields)
{
    WindowDriver driver;
    driver.select(key);
    driver.setFields(fields);
    auto *calc = driver.widget<QPushButton>("calcButton");
    for (auto _ : state) {
        calc->click();
        state.PauseTiming();
        driver.log()->clear();
        state.ResumeTiming();
    }
}

// The same inputs scaled down until the plain loops finish in reasonable time; the fast code
// runs on exactly the same inputs, so the two rows of a pair compare directly.
const Case loopCases[] = {
    {"power", {1, 1000003, 20000000, 2147483629}},
    {"isPrime", {100000007, 0, 0, 0}},
    {"order", {3, 1000003, 1000002, 0}},
    {"primitiv", {100002, 100003, 0, 0}},
    {"rsa_crypt", {123456789, 20000000, 2147483629, 0}},
    {"pocklington", {10000019, 2, 0, 0}},
};

void calculate(benchmark::State &state, const Case &c)
{
    calculateTexts(state, QString::fromLatin1(c.key), texts(c.fields));
}

void literalLoops(benchmark::State &state, const Case &c)
{
    const QString key = QString::fromLatin1(c.key);
    for (auto _ : state)
        benchmark::DoNotOptimize(literalLog(key, c.fields));
}

void printLine(benchmark::State &state, int linesBefore)
{
    WindowDriver driver;
    QString filler;
    for (int i = 0; i < linesBefore; ++i)
        filler += QStringLiteral("1*3 ^ %1 % 7 = 4\n").arg(i);
    driver.log()->setPlainText(filler);
    const QString line = QStringLiteral("1*3 ^ 4 % 7 = 4\n");
    for (auto _ : state)
        driver.window().print(line);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The inputs that make each calculation do the most work within the 32-bit range, a press a
    // line: "key f1 f2 ...".
    QFile worstCases(QStringLiteral(MODCALC_WORST_CASES));
    if (!worstCases.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_modcalc: cannot read %s\n", MODCALC_WORST_CASES);
        return 2;
    }
    for (const QString &line : QString::fromUtf8(worstCases.readAll()).split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString key = words.takeFirst();
        benchmark::RegisterBenchmark(("worst/" + key.toStdString()).c_str(),
            [key, words](benchmark::State &state) { calculateTexts(state, key, words); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Case &c : loopCases) {
        benchmark::RegisterBenchmark((std::string("fast/") + c.key).c_str(), calculate, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("loops/") + c.key).c_str(), literalLoops, c)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("print/empty log", printLine, 0)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("print/100000-line log", printLine, 100000)
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
