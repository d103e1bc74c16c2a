// SPDX-License-Identifier: GPL-3.0-or-later
// One press without a window: which failures become an "Error: ..." line and which are faults
// that must reach the caller (the fuzz target and the monkey find them only then).
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculationstopped.h"
#include "press.h"

namespace {

enum class Thrown { Stop, StopMidLine, LogicError, OutOfMemory };

// The calculation of the fake algorithm below: prints a line (or half of one), then throws.
Thrown thrown = Thrown::Stop;

int64_t printThenThrow(modcalc::Trace &trace, const modcalc::Arguments &)
{
    switch (thrown) {
    case Thrown::Stop:
        trace.print("a line\n");
        throw modcalc::CalculationStopped(modcalc::stopReason::divisionByZero);
    case Thrown::StopMidLine:
        trace.print("half a line");
        throw modcalc::CalculationStopped(modcalc::stopReason::divisionByZero);
    case Thrown::LogicError:
        trace.print("a line\n");
        throw std::logic_error("a fault in the calculation");
    case Thrown::OutOfMemory:
        trace.print("a line\n");
        throw std::bad_alloc();
    }
    return 0;
}

const modcalc::Algorithm throwing {
    "throwing", {"a", "x", "x", "x"}, 1, "Result: ", printThenThrow, ""};

class StringTrace final : public modcalc::Trace
{
public:
    void print(std::string_view text) override { printed += text; }
    std::string printed;
};

// An independent reckoning of a primitiv press past the bound: its own divisors, powers and
// order search, to name the generator and count the lines the press would print.
uint64_t powMod(uint64_t base, uint64_t exponent, uint64_t modulus)
{
    unsigned __int128 result = 1 % modulus;
    unsigned __int128 b = base % modulus;
    for (; exponent != 0; exponent >>= 1) {
        if (exponent & 1)
            result = result * b % modulus;
        b = b * b % modulus;
    }
    return uint64_t(result);
}

struct Search
{
    int64_t generator = 0;
    int64_t lines = 2; // the two lines before the search
};

// The exponents tried are 1 and the divisors of euler up to euler / 2, in ascending order, one
// line each, until a power is 1; a candidate whose powers never are is the generator.
Search searchGenerator(uint64_t euler, uint64_t modulus)
{
    std::vector<uint64_t> tried;
    for (uint64_t d = 1; d * d <= euler; ++d) {
        if (euler % d == 0) {
            tried.push_back(d);
            if (d != euler / d)
                tried.push_back(euler / d);
        }
    }
    std::sort(tried.begin(), tried.end());
    while (!tried.empty() && tried.back() > euler / 2)
        tried.pop_back();
    Search search;
    for (uint64_t candidate = 2; candidate <= euler; ++candidate) {
        if (std::gcd(candidate, modulus) != 1)
            continue;
        bool one = false;
        for (const uint64_t d : tried) {
            ++search.lines;
            if (powMod(candidate, d, modulus) == 1) {
                one = true;
                break;
            }
        }
        if (!one) {
            search.generator = int64_t(candidate);
            return search;
        }
    }
    return search;
}

} // namespace

Q_DECLARE_METATYPE(Thrown)

class PressTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheStopIsAnErrorLine_data();
    void onlyTheStopIsAnErrorLine();

    void boundStopsLinesNotTheResult_data();
    void boundStopsLinesNotTheResult();
};

void PressTest::onlyTheStopIsAnErrorLine_data()
{
    QTest::addColumn<Thrown>("what");
    QTest::addColumn<bool>("errorLine"); // false: the exception leaves the press
    QTest::addColumn<QString>("printed");

    QTest::newRow("stop") << Thrown::Stop << true << "a line\nError: division by zero\n";
    QTest::newRow("stop inside a line")
        << Thrown::StopMidLine << true << "half a line\nError: division by zero\n";
    QTest::newRow("logic error") << Thrown::LogicError << false << "a line\n";
    QTest::newRow("out of memory") << Thrown::OutOfMemory << false << "a line\n";
}

void PressTest::onlyTheStopIsAnErrorLine()
{
    QFETCH(Thrown, what);
    QFETCH(bool, errorLine);
    QFETCH(QString, printed);

    thrown = what;
    StringTrace log;
    bool escaped = false;
    try {
        QCOMPARE(modcalc::press(throwing, {"1", "", "", ""}, log), modcalc::PressEnd::Error);
    } catch (const modcalc::CalculationStopped &) {
        QFAIL("the press let its own stop through");
    } catch (const std::exception &) {
        escaped = true;
    }
    QCOMPARE(escaped, !errorLine);
    QCOMPARE(QString::fromStdString(log.printed), printed);
}

// Two prime moduli whose smallest generator lies past the bound of trace lines (each divisor of
// the Euler value costs a line per candidate): the lines stop at the bound, the search goes on.
void PressTest::boundStopsLinesNotTheResult_data()
{
    QTest::addColumn<int>("euler");
    QTest::addColumn<int>("modulus");
    QTest::addColumn<int>("generator"); // the smallest primitive root

    QTest::newRow("2012970961") << 2012970960 << 2012970961 << 82;
    QTest::newRow("1524322801") << 1524322800 << 1524322801 << 89;
}

void PressTest::boundStopsLinesNotTheResult()
{
    QFETCH(int, euler);
    QFETCH(int, modulus);
    QFETCH(int, generator);

    const Search search = searchGenerator(uint64_t(euler), uint64_t(modulus));
    QCOMPARE(search.generator, int64_t(generator));
    QVERIFY(search.lines > modcalc::maxTraceLines);

    const modcalc::PressOutput press
        = modcalc::pressText("primitiv", {std::to_string(euler), std::to_string(modulus), "", ""});
    QCOMPARE(press.end, modcalc::PressEnd::Result);
    const QStringList lines = QString::fromStdString(press.text).split('\n');
    QCOMPARE(lines.size(), modcalc::maxTraceLines + 3); // the note, the result, the empty tail
    QCOMPARE(lines.at(modcalc::maxTraceLines),
        QString::fromStdString(
            modcalc::traceBoundNote(modcalc::maxTraceLines, search.lines - modcalc::maxTraceLines))
            .chopped(1));
    QVERIFY(lines.at(modcalc::maxTraceLines)
                .contains(
                    QStringLiteral("; %1 more lines").arg(search.lines - modcalc::maxTraceLines)));
    QCOMPARE(lines.at(modcalc::maxTraceLines + 1),
        QStringLiteral("Primitve Element: %1").arg(generator));
}

QTEST_GUILESS_MAIN(PressTest)
#include "tst_press.moc"
