// SPDX-License-Identifier: GPL-3.0-or-later
// One press without a window: which failures become an "Error: ..." line and which are faults
// that must reach the caller (the fuzz target and the monkey find them only then).
#include <QTest>

#include <new>
#include <stdexcept>
#include <string>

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

} // namespace

Q_DECLARE_METATYPE(Thrown)

class PressTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheStopIsAnErrorLine_data();
    void onlyTheStopIsAnErrorLine();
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

QTEST_GUILESS_MAIN(PressTest)
#include "tst_press.moc"
