// SPDX-License-Identifier: GPL-3.0-or-later
// How long one press of calculate takes, printing included, for the worst inputs of each
// algorithm; the same calculation done by the reference model's plain loops, for the ratio; and
// what one log line costs on an empty log and on a log of 100,000 lines.
//
//   build/ci/bench/bench_modcalc            (run with QT_QPA_PLATFORM=offscreen or a display)
#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <array>

#include "literalmodel.h"
#include "windowdriver.h"

namespace {

struct Case
{
    const char *key;
    std::array<int, 4> fields;
};

// The inputs that make each calculation do the most work within the 32-bit range.
const Case worstCases[] = {
    {"power", {1, 2147483646, 2147483647, 2147483629}}, // exponent 2^31 - 1
    {"isPrime", {2147483647, 0, 0, 0}}, // largest prime
    {"order", {7, 2147483647, 2147483646, 0}}, // full order, every divisor tried
    {"primitiv", {2147483646, 2147483647, 0, 0}}, // largest prime modulus
    {"inverse", {1134903170, 1836311903, 0, 0}}, // Fibonacci pair: longest table
    {"rsa_crypt", {123456789, 2147483647, 2147483629, 0}}, // exponent 2^31 - 1
    {"rsa_sign", {123456789, 46337, 46349, 65537}}, // n close to 2^31
    {"rsa_decrypt", {123456789, 46337, 46349, 65537}},
    {"pocklington", {1073741789, 2, 0, 0}}, // N close to 2^31
    {"RabinCrypt", {32767, 2147395599, 0, 0}},
    {"RabinDecrypt", {619946027, 46327, 46351, 0}}, // message 1234; longest Bezout search
};

QStringList texts(const std::array<int, 4> &fields)
{
    QStringList list;
    for (int value : fields)
        list << QString::number(value);
    return list;
}

void calculate(benchmark::State &state, const Case &c)
{
    WindowDriver driver;
    driver.select(QString::fromLatin1(c.key));
    driver.setFields(texts(c.fields));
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

    for (const Case &c : worstCases)
        benchmark::RegisterBenchmark((std::string("worst/") + c.key).c_str(), calculate, c)
            ->Unit(benchmark::kMillisecond);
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
