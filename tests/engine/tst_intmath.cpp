// SPDX-License-Identifier: GPL-3.0-or-later
// The integer helpers on their own, without a window: 32-bit wrap-around, truncating division,
// gcd, the modular power, divisors, primality, bit length, and the exact arithmetic behind the
// Rabin and Pocklington calculations.
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "intmath.h"

using namespace intmath;

// Runs the integer helpers over tables of inputs and expected results, row by row. Qt Test calls a
// slot named with the suffix _data first, and the slot of the same name without it then runs once
// per row, fetching the columns by name. Where a table alone would prove little, powers, divisors
// and primes are also compared with a slower calculation written here. Calls that must stop go
// through one wrapper that turns the exception into text, so the reason is compared like any other
// value. The metatype declaration lets a vector of divisors be a table column.
Q_DECLARE_METATYPE(std::vector<uint32_t>)

namespace {

// The reason a helper stopped the calculation with, or "" when it returned normally.
template<typename Operation> QString reasonStopped(Operation operation)
{
    try {
        // The value the operation returns is dropped; only the way it ended matters. An exception
        // of another type is not caught here and reaches the test framework.
        operation();
    } catch (const CalculationStopped &stop) {
        return QString::fromUtf8(stop.what());
    }
    // An operation that returns normally yields an empty string, which differs from each reason
    // the tables expect, so a missing stop fails the comparison.
    return QString();
}

// factor * base^exponent reduced by modulus the slow way: one multiplication and one truncating
// remainder per unit of the exponent. Only for values small enough that nothing overflows.
int64_t repeatedMultiplication(int64_t factor, int64_t base, int64_t exponent, int64_t modulus)
{
    // Reducing before the loop makes exponent 0 give factor % modulus and keeps the value below
    // the modulus in magnitude. The truncating remainder keeps the sign of the exact product at
    // each step: for -2 * 3^2 % 7 the value goes -2, -6, then -18 % 7 = -4.
    int64_t value = factor % modulus;
    for (int64_t k = 0; k < exponent; ++k)
        value = value * base % modulus;
    return value;
}

// Divisor lists are compared as text, so a failure shows both lists.
QString listed(const std::vector<uint32_t> &numbers)
{
    QStringList texts;
    for (const uint32_t n : numbers)
        texts << QString::number(n);
    return texts.join(QLatin1String(", "));
}

// Collects divisors in pairs, d and n / d, so that trying d up to the square root is enough. For
// 12 the pairs come as 1, 12, 2, 6, 3, 4, which is why the list is sorted before it is returned.
// For 0 the loop does not run and the list is empty.
std::vector<uint32_t> divisorsByTrialDivision(uint32_t n)
{
    std::vector<uint32_t> found;
    // The counter has 64 bits because d * d must be able to exceed any 32-bit n. In 32 bits 65536
    // * 65536 would wrap to 0, and for n near 2^32 the loop would not end at the square root.
    for (uint64_t d = 1; d * d <= n; ++d) {
        if (n % d == 0) {
            found.push_back(uint32_t(d));
            // A square root is its own partner and must be listed once: 49 gives 1, 49 and a
            // single 7.
            if (d * d != n)
                found.push_back(uint32_t(n / d));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The class has no fields, so no test depends on what another left behind. Inside it, slot names
// such as gcd or powRem hide the helpers of the same name, so those calls need the intmath::
// prefix; wrapAdd, div32 and the like have no namesake here and are found through the using
// directive.
class IntMathTest : public QObject
{
    Q_OBJECT

private slots:
    void wrap_data();
    void wrap();

    void division_data();
    void division();
    void remainder64_data();
    void remainder64();
    void zeroDivisorStops_data();
    void zeroDivisorStops();

    void magnitude_data();
    void magnitude();
    void gcd_data();
    void gcd();

    void powRem_data();
    void powRem();
    // Has no _data partner, so it runs once and loops over its cases itself, as does
    // isPrimeAgreesWithSieve.
    void powRemAgreesWithRepeatedMultiplication();
    void powRemStops_data();
    void powRemStops();

    void divisors_data();
    void divisors();
    void divisorsAgreeWithTrialDivision_data();
    void divisorsAgreeWithTrialDivision();

    void isPrime_data();
    void isPrime();
    void isPrimeAgreesWithSieve();

    void bitLength_data();
    void bitLength();

    void positiveInverse_data();
    void positiveInverse();
    void wideProduct_data();
    void wideProduct();
    void remainderOfSum_data();
    void remainderOfSum();
    void exactPower_data();
    void exactPower();
    void truncateToInt64_data();
    void truncateToInt64();
};

void IntMathTest::wrap_data()
{
    // Qt Test checks the type of each streamed value against its column while the table is built,
    // which is why other tables here cast to qint64 or add a u suffix. A plain string literal is
    // accepted for a QString column.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("add small") << "add" << 2 << 3 << 5;
    QTest::newRow("add negative") << "add" << -7 << 3 << -4;
    QTest::newRow("add past INT_MAX") << "add" << INT_MAX << 1 << INT_MIN;
    // The exact sum is 2^32 - 2; taking away 2^32 leaves -2.
    QTest::newRow("add INT_MAX twice") << "add" << INT_MAX << INT_MAX << -2;
    QTest::newRow("add past INT_MIN") << "add" << INT_MIN << -1 << INT_MAX;
    QTest::newRow("add INT_MIN twice") << "add" << INT_MIN << INT_MIN << 0;
    QTest::newRow("sub small") << "sub" << 2 << 3 << -1;
    QTest::newRow("sub past INT_MIN") << "sub" << INT_MIN << 1 << INT_MAX;
    QTest::newRow("sub past INT_MAX") << "sub" << INT_MAX << -1 << INT_MIN;
    // The exact result 2^31 is one above INT_MAX, so it wraps back to INT_MIN: negating INT_MIN
    // leaves it unchanged.
    QTest::newRow("0 - INT_MIN") << "sub" << 0 << INT_MIN << INT_MIN;
    QTest::newRow("0 - INT_MAX") << "sub" << 0 << INT_MAX << -INT_MAX;
    QTest::newRow("mul small") << "mul" << -6 << 7 << -42;
    QTest::newRow("mul by 0") << "mul" << INT_MIN << 0 << 0;
    QTest::newRow("mul 65536 squared") << "mul" << 65536 << 65536 << 0;
    // (2^16 + 1)(2^16 + 3) = 2^32 + 4 * 2^16 + 3. The first term drops out, leaving 262144 + 3 =
    // 262147.
    QTest::newRow("mul 65537 * 65539") << "mul" << 65537 << 65539 << 262147;
    // (2^31 - 1)^2 = 2^62 - 2^32 + 1, and only the 1 lies in the low 32 bits.
    QTest::newRow("mul INT_MAX squared") << "mul" << INT_MAX << INT_MAX << 1;
    QTest::newRow("mul INT_MIN by -1") << "mul" << INT_MIN << -1 << INT_MIN;
    QTest::newRow("mul INT_MIN by INT_MIN") << "mul" << INT_MIN << INT_MIN << 0;
    QTest::newRow("mul -1 by -1") << "mul" << -1 << -1 << 1;
    // 46341 is the smallest positive number whose square exceeds INT_MAX. The square is
    // 2147488281, and subtracting 2^32 gives -2147479015.
    QTest::newRow("mul 46341 squared") << "mul" << 46341 << 46341 << -2147479015;
    QTest::newRow("shl by 0") << "shl" << -5 << 0 << -5;
    QTest::newRow("shl small") << "shl" << 3 << 4 << 48;
    QTest::newRow("shl negative") << "shl" << -3 << 2 << -12;
    QTest::newRow("shl 1 into the sign bit") << "shl" << 1 << 31 << INT_MIN;
    // Of the two set bits of 3, the upper one is shifted out and the lower one lands in the sign
    // bit, so the result equals that of 1 shifted by 31.
    QTest::newRow("shl 3 by 31") << "shl" << 3 << 31 << INT_MIN;
    QTest::newRow("shl 0x40000000 by 1") << "shl" << 0x40000000 << 1 << INT_MIN;
    QTest::newRow("shl INT_MIN by 1") << "shl" << INT_MIN << 1 << 0;
    QTest::newRow("shl INT_MAX by 1") << "shl" << INT_MAX << 1 << -2;
    QTest::newRow("shl -1 by 31") << "shl" << -1 << 31 << INT_MIN;
}

void IntMathTest::wrap()
{
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, expected);

    int result = 0;
    // A row with an unknown operation name reaches QFAIL, which reports the name and leaves the
    // slot. Otherwise the initial 0 would be compared, and a mistyped row expecting 0 would pass.
    if (operation == "add")
        result = wrapAdd(a, b);
    else if (operation == "sub")
        result = wrapSub(a, b);
    else if (operation == "mul")
        result = wrapMul(a, b);
    else if (operation == "shl")
        result = wrapShl(a, b);
    else
        QFAIL(qPrintable(operation));
    QCOMPARE(result, expected);
}

// Truncating: the quotient rounds toward zero, the remainder has the sign of the dividend.
void IntMathTest::division_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("quotient");
    QTest::addColumn<int>("remainder");

    QTest::newRow("7 / 2") << 7 << 2 << 3 << 1;
    QTest::newRow("-7 / 2") << -7 << 2 << -3 << -1;
    QTest::newRow("7 / -2") << 7 << -2 << -3 << 1;
    QTest::newRow("-7 / -2") << -7 << -2 << 3 << -1;
    QTest::newRow("7 / -3") << 7 << -3 << -2 << 1;
    QTest::newRow("0 / 5") << 0 << 5 << 0 << 0;
    QTest::newRow("0 / -1") << 0 << -1 << 0 << 0;
    QTest::newRow("5 / 7") << 5 << 7 << 0 << 5;
    QTest::newRow("-5 / 7") << -5 << 7 << 0 << -5;
    QTest::newRow("5 / 1") << 5 << 1 << 5 << 0;
    QTest::newRow("5 / -1") << 5 << -1 << -5 << 0;
    QTest::newRow("INT_MAX / -1") << INT_MAX << -1 << -INT_MAX << 0;
    // The exact quotient 2^31 does not fit in 32 bits, and the built-in operators have undefined
    // behaviour for this pair. The helpers must give the wrapped quotient INT_MIN and remainder 0.
    QTest::newRow("INT_MIN / -1") << INT_MIN << -1 << INT_MIN << 0;
    QTest::newRow("INT_MIN / 1") << INT_MIN << 1 << INT_MIN << 0;
    QTest::newRow("INT_MIN / INT_MAX") << INT_MIN << INT_MAX << -1 << -1;
    QTest::newRow("INT_MAX / INT_MIN") << INT_MAX << INT_MIN << 0 << INT_MAX;
    QTest::newRow("INT_MIN / INT_MIN") << INT_MIN << INT_MIN << 1 << 0;
    QTest::newRow("INT_MIN / 2") << INT_MIN << 2 << -1073741824 << 0;
    // 3 * 715827882 = 2147483646, two short of 2^31, so the remainder is -2. Rounding down instead
    // would give -715827883 and 1.
    QTest::newRow("INT_MIN / 3") << INT_MIN << 3 << -715827882 << -2;
    QTest::newRow("INT_MAX / 2") << INT_MAX << 2 << 1073741823 << 1;
    // 16777219 is 2^24 + 3, which single precision cannot hold: it rounds to 16777220, and half of
    // that is 8388610. The row therefore fails if the division ever goes through float.
    QTest::newRow("16777219 / 2") << 16777219 << 2 << 8388609 << 1;
}

void IntMathTest::division()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, quotient);
    QFETCH(int, remainder);

    QCOMPARE(div32(a, b), quotient);
    QCOMPARE(rem32(a, b), remainder);
    // The same rows serve rem64, since widening both operands to 64 bits does not change the
    // remainder.
    QCOMPARE(rem64(a, b), int64_t(remainder));
}

void IntMathTest::remainder64_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("remainder");

    // The remainder is 0 mathematically, but the quotient 2^63 does not fit in 64 bits, so the
    // built-in % is undefined for this pair.
    QTest::newRow("INT64_MIN % -1") << qint64(INT64_MIN) << qint64(-1) << qint64(0);
    QTest::newRow("INT64_MIN % INT64_MAX") << qint64(INT64_MIN) << qint64(INT64_MAX) << qint64(-1);
    QTest::newRow("INT64_MAX % INT64_MIN")
        << qint64(INT64_MAX) << qint64(INT64_MIN) << qint64(INT64_MAX);
    QTest::newRow("2^62 % -(2^31)") << (qint64(1) << 62) << -(qint64(1) << 31) << qint64(0);
    // 2^62 is a multiple of 2^31, so only the 5 is left, with the sign of the dividend.
    QTest::newRow("-(2^62 + 5) % 2^31")
        << -((qint64(1) << 62) + 5) << (qint64(1) << 31) << qint64(-5);
    // The square is 2^62 - 2^32 + 1; the first two terms are multiples of 2^32.
    QTest::newRow("(2^31 - 1)^2 % 2^32")
        << qint64(INT_MAX) * INT_MAX << (qint64(1) << 32) << qint64(1);
}

void IntMathTest::remainder64()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, remainder);

    QCOMPARE(rem64(a, b), remainder);
}

void IntMathTest::zeroDivisorStops_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("a");

    for (const char *operation : {"div32", "rem32", "rem64", "remainderOfSum"}) {
        // These four dividends fit in 32 bits, so the casts in the test for div32 and rem32 lose
        // nothing. A dividend of 0 is included because 0 / 0 must stop as well.
        for (const qint64 a : {qint64(0), qint64(5), qint64(INT_MIN), qint64(INT_MAX)}) {
            QTest::addRow("%s(%lld, 0)", operation, static_cast<long long>(a))
                << QString::fromLatin1(operation) << a;
        }
    }
    // Added outside the loop because this dividend would be cut to 32 bits for div32 and rem32.
    QTest::newRow("rem64(INT64_MIN, 0)") << "rem64" << qint64(INT64_MIN);
}

void IntMathTest::zeroDivisorStops()
{
    QFETCH(QString, operation);
    QFETCH(qint64, a);

    // The branches all have to return int64_t, because a lambda without a declared return type
    // must deduce the same one from each return statement.
    const QString reason = reasonStopped([&] {
        if (operation == "div32")
            return int64_t(div32(int32_t(a), 0));
        if (operation == "rem32")
            return int64_t(rem32(int32_t(a), 0));
        // The arguments form the sum a * 1 + 1 * 1, with the last one, 0, as the divisor.
        if (operation == "remainderOfSum")
            return int64_t(intmath::remainderOfSum(a, 1, 1, 1, 0));
        return rem64(a, 0);
    });
    QCOMPARE(reason, QStringLiteral("division by zero"));
}

void IntMathTest::magnitude_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("0") << qint64(0) << quint64(0);
    QTest::newRow("-1") << qint64(-1) << quint64(1);
    QTest::newRow("INT_MIN") << qint64(INT_MIN) << quint64(2147483648u);
    QTest::newRow("INT64_MAX") << qint64(INT64_MAX) << quint64(INT64_MAX);
    // 2^63 is one more than INT64_MAX, so the result has to be unsigned.
    QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << (quint64(1) << 63);
}

void IntMathTest::magnitude()
{
    QFETCH(qint64, value);
    QFETCH(quint64, expected);

    // The cast gives both sides of QCOMPARE the same type, whichever unsigned type the helper
    // returns.
    QCOMPARE(quint64(intmath::magnitude(value)), expected);
}

void IntMathTest::gcd_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<quint64>("expected");

    // Names each row after its operands, so the same pair must not be entered twice if a failure
    // is to point to one row.
    auto row = [](qint64 a, qint64 b, quint64 expected) {
        QTest::addRow("gcd(%lld, %lld)", static_cast<long long>(a), static_cast<long long>(b))
            << a << b << expected;
    };
    row(12, 18, 6);
    row(18, 12, 6);
    row(12, -18, 6);
    row(-12, 18, 6);
    row(-12, -18, 6);
    row(17, 5, 1);
    row(7, 7, 7);
    row(-7, -7, 7);
    row(12, 0, 12);
    row(0, 12, 12);
    row(-12, 0, 12);
    row(0, -5, 5);
    // With one operand 0 the result is the magnitude of the other, so two zeros give 0.
    row(0, 0, 0);
    row(-1, 7, 1);
    row(INT_MIN, 0, 2147483648u);
    row(0, INT_MIN, 2147483648u);
    row(INT_MIN, INT_MIN, 2147483648u);
    row(INT_MIN, INT_MAX, 1);
    row(INT_MIN, 6, 2);
    // The magnitudes are 2^31 and 2^30, and the smaller divides the larger.
    row(INT_MIN, -1073741824, 1073741824);
    row(INT_MAX, INT_MAX - 1, 1);
    // The result 2^63 is representable only as an unsigned 64-bit number.
    row(INT64_MIN, 0, quint64(1) << 63);
    row(INT64_MIN, INT64_MIN, quint64(1) << 63);
    row(INT64_MIN, 3, 1);
    row(INT64_MAX, INT64_MAX, quint64(INT64_MAX));
}

void IntMathTest::gcd()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(quint64, expected);

    QCOMPARE(quint64(intmath::gcd(a, b)), expected);
}

// The exact value factor * base^exponent, reduced by the truncating remainder: its sign is the
// sign of that value (or 0), whatever the sign of the modulus.
void IntMathTest::powRem_data()
{
    QTest::addColumn<qint64>("factor");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("exponent");
    QTest::addColumn<qint64>("modulus");
    QTest::addColumn<qint64>("expected");

    auto row = [](const char *name, qint64 factor, qint64 base, qint64 exponent, qint64 modulus,
                   qint64 expected) {
        QTest::newRow(name) << factor << base << exponent << modulus << expected;
    };
    row("3^4 % 7", 1, 3, 4, 7, 4);
    row("3 * 10^1 % 7", 3, 10, 1, 7, 2);
    row("exponent 0 leaves the factor", 2, 3, 0, 7, 2);
    row("exponent 0, factor reduced", 9, 3, 0, 7, 2);
    row("exponent 0, base 0", 1, 0, 0, 7, 1);
    row("0^5", 1, 0, 5, 7, 0);
    row("factor 0", 0, 5, 3, 7, 0);
    // (-3)^3 = -27 and -27 % 7 = -6; the result is not moved into the range 0 to 6.
    row("negative base, odd exponent", 1, -3, 3, 7, -6);
    row("negative base, even exponent", 1, -3, 2, 7, 2);
    row("negative factor", -2, 3, 2, 7, -4);
    row("negative factor and base", -2, -3, 3, 7, 5);
    // 27 % -7 = 6: the exact value is positive, so the negative modulus does not affect the sign.
    row("negative modulus", 1, 3, 3, -7, 6);
    row("negative everything", -1, -3, 3, -7, 6);
    row("remainder 0 has no sign", -1, -7, 3, 7, 0);
    row("modulus 1", 1, 5, 3, 1, 0);
    row("modulus -1", -1, -5, 3, -1, 0);
    // The empty product 1 must still be reduced: 1 % 1 = 0.
    row("modulus 1, exponent 0", 1, 5, 0, 1, 0);
    row("Fermat 2^p % p", 1, 2, 2147483647, 2147483647, 2);
    row("Fermat 3^(p-1) % p", 1, 3, 2147483646, 2147483647, 1);
    row("7^((p-1)/2) % p is -1 mod p", 1, 7, 1073741823, 2147483647, 2147483646);
    // INT_MIN is -(INT_MAX + 1), which leaves -1 modulo INT_MAX, and (-1)^3 = -1.
    row("INT_MIN^3 % INT_MAX", 1, INT_MIN, 3, INT_MAX, -1);
    row("INT_MIN^INT_MAX % INT_MIN", 1, INT_MIN, INT_MAX, INT_MIN, 0);
    // INT_MAX leaves -1 modulo 2^31 and the exponent is odd, so the residue is -1. The exact power
    // is positive, though, so the expected result is the positive representative 2^31 - 1.
    row("INT_MAX^INT_MAX % INT_MIN", 1, INT_MAX, INT_MAX, INT_MIN, 2147483647);
    row("-1^INT_MAX % -2", -1, -1, INT_MAX, -2, 1);
    // The exact value is -(2^93). An odd power of 2 leaves 2 modulo 3, and the sign makes it -2.
    row("INT_MIN * INT_MIN^2 % 3", INT_MIN, INT_MIN, 2, 3, -2);
    row("modulus 2^32", 1, 3, 40, qint64(1) << 32, 689956897);
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1 is above INT64_MAX, so even a single product of reduced
    // operands does not fit in a signed 64-bit number.
    row("modulus 2^32, largest operands", 1, 4294967295, 2, qint64(1) << 32, 1);
    row("modulus -(2^32), odd power", 1, -4294967295, 3, -(qint64(1) << 32), -4294967295);
    // 2^63 = 8^21 leaves 1 modulo 7, so the negative factor leaves -1.
    row("factor INT64_MIN", INT64_MIN, 1, 1, 7, -1);
    // The low 32 bits of 2^40 are all zero, so an exponent cut to 32 bits would give 2^0 = 1
    // instead.
    row("exponent beyond 32 bits", 1, 2, qint64(1) << 40, 1000000007, 819855989);
    row("exponent INT64_MAX", 1, 3, INT64_MAX, 1000000007, 123764908);
}

void IntMathTest::powRem()
{
    QFETCH(qint64, factor);
    QFETCH(qint64, base);
    QFETCH(qint64, exponent);
    QFETCH(qint64, modulus);
    QFETCH(qint64, expected);

    QCOMPARE(intmath::powRem(factor, base, exponent, modulus), expected);
}

void IntMathTest::powRemAgreesWithRepeatedMultiplication()
{
    const int64_t factors[] = {-3, -1, 0, 1, 2, 5};
    // The largest magnitude is 1024, so the slow calculation never multiplies more than 1023 by 8
    // and cannot overflow. Both signs and the moduli 1 and -1, where the remainder must be 0, are
    // covered.
    const int64_t moduli[] = {-13, -8, -1, 1, 2, 9, 16, 97, 1024};
    std::vector<int64_t> exponents;
    // The exponents from 0 to 130 are complete. The three larger ones add particular bit patterns:
    // 1023 is ten ones, 1024 a single one, and 4097 = 2^12 + 1 two ones far apart.
    for (int64_t e = 0; e <= 130; ++e)
        exponents.push_back(e);
    for (const int64_t e : {1023, 1024, 4097})
        exponents.push_back(e);

    for (const int64_t modulus : moduli) {
        for (const int64_t factor : factors) {
            for (int64_t base = -8; base <= 8; ++base) {
                for (const int64_t exponent : exponents) {
                    const int64_t expected
                        = repeatedMultiplication(factor, base, exponent, modulus);
                    const int64_t actual = intmath::powRem(factor, base, exponent, modulus);
                    // Compared by hand because the loops cover 123012 cases (9 moduli, 6 factors,
                    // 17 bases, 134 exponents); the message is built only for a mismatch, and it
                    // names the operands.
                    if (actual != expected) {
                        QFAIL(qPrintable(QStringLiteral("%1 * %2^%3 %% %4: %5, expected %6")
                                             .arg(factor)
                                             .arg(base)
                                             .arg(exponent)
                                             .arg(modulus)
                                             .arg(actual)
                                             .arg(expected)));
                    }
                }
            }
        }
    }
}

// A negative exponent is reported before a zero modulus.
void IntMathTest::powRemStops_data()
{
    QTest::addColumn<qint64>("exponent");
    QTest::addColumn<qint64>("modulus");
    QTest::addColumn<QString>("reason");

    QTest::newRow("negative exponent") << qint64(-1) << qint64(7) << "negative exponent";
    // INT64_MIN has no positive counterpart in 64 bits, so negating it would not give a usable
    // exponent.
    QTest::newRow("INT64_MIN exponent") << qint64(INT64_MIN) << qint64(7) << "negative exponent";
    QTest::newRow("negative exponent, zero modulus")
        << qint64(-2) << qint64(0) << "negative exponent";
    QTest::newRow("zero modulus") << qint64(3) << qint64(0) << "division by zero";
    // No multiplication is needed for exponent 0, yet the zero modulus must still stop the
    // calculation.
    QTest::newRow("zero modulus, exponent 0") << qint64(0) << qint64(0) << "division by zero";
    QTest::newRow("zero modulus, exponent 1") << qint64(1) << qint64(0) << "division by zero";
}

void IntMathTest::powRemStops()
{
    QFETCH(qint64, exponent);
    QFETCH(qint64, modulus);
    QFETCH(QString, reason);

    QCOMPARE(reasonStopped([&] { return intmath::powRem(1, 3, exponent, modulus); }), reason);
}

void IntMathTest::divisors_data()
{
    QTest::addColumn<uint>("n");
    QTest::addColumn<std::vector<uint32_t>>("expected");

    // The expected lists are in ascending order without repeats, and the comparison is by text, so
    // the helper must return that same order.
    QTest::newRow("1") << 1u << std::vector<uint32_t> {1};
    QTest::newRow("2") << 2u << std::vector<uint32_t> {1, 2};
    QTest::newRow("prime 97") << 97u << std::vector<uint32_t> {1, 97};
    QTest::newRow("square of a prime") << 49u << std::vector<uint32_t> {1, 7, 49};
    QTest::newRow("12") << 12u << std::vector<uint32_t> {1, 2, 3, 4, 6, 12};
    QTest::newRow("power of 2") << 64u << std::vector<uint32_t> {1, 2, 4, 8, 16, 32, 64};
    // 1009 is far above the square root of 6054, which is about 78, so trying divisors up to the
    // root never reaches it directly. The u on the last factor makes the whole product unsigned,
    // as the column requires.
    QTest::newRow("prime factor above the square root")
        << 2 * 3 * 1009u << std::vector<uint32_t> {1, 2, 3, 6, 1009, 2018, 3027, 6054};
    QTest::newRow("2^31 - 1") << 2147483647u << std::vector<uint32_t> {1, 2147483647};
    QTest::newRow("largest 32-bit prime") << 4294967291u << std::vector<uint32_t> {1, 4294967291u};
    // 65521 is the largest prime below 2^16, so here the only divisor other than 1 and n lies
    // exactly at the square root, close to the top of the 32-bit range.
    QTest::newRow("65521 squared") << 4293001441u << std::vector<uint32_t> {1, 65521, 4293001441u};
    // 2^32 - 1 = 3 * 5 * 17 * 257 * 65537, five different primes, hence 2^5 = 32 divisors.
    QTest::newRow("2^32 - 1") << 4294967295u
                              << std::vector<uint32_t> {1, 3, 5, 15, 17, 51, 85, 255, 257, 771,
                                     1285, 3855, 4369, 13107, 21845, 65535, 65537, 196611, 327685,
                                     983055, 1114129, 3342387, 5570645, 16711935, 16843009,
                                     50529027, 84215045, 252645135, 286331153, 858993459,
                                     1431655765, 4294967295u};
}

void IntMathTest::divisors()
{
    QFETCH(uint, n);
    QFETCH(std::vector<uint32_t>, expected);

    QCOMPARE(listed(intmath::divisors(n)), listed(expected));
}

// Numbers with many divisors and many prime factors, against plain trial division up to the
// square root. The count is known independently of both.
void IntMathTest::divisorsAgreeWithTrialDivision_data()
{
    QTest::addColumn<uint>("n");
    QTest::addColumn<int>("count");

    // The count is the product of each prime's exponent plus one. 2^31 - 2 = 2 * 3^2 * 7 * 11 * 31
    // * 151 * 331, which gives 2 * 3 * 2^5 = 192.
    QTest::newRow("2^31 - 2") << 2147483646u << 192;
    QTest::newRow("2^31") << 2147483648u << 32;
    QTest::newRow("720720") << 720720u << 240;
    QTest::newRow("735134400") << 735134400u << 1344;
    QTest::newRow("most divisors below 2^31") << 2095133040u << 1600;
    // 3491888400 = 2^4 * 3^3 * 5^2 * 7 * 11 * 13 * 17 * 19, which gives 5 * 4 * 3 * 2^5 = 1920.
    QTest::newRow("most divisors below 2^32") << 3491888400u << 1920;
    QTest::newRow("2^32 - 5 (prime)") << 4294967291u << 2;
    QTest::newRow("3^20") << 3486784401u << 21;
}

void IntMathTest::divisorsAgreeWithTrialDivision()
{
    QFETCH(uint, n);
    QFETCH(int, count);

    const std::vector<uint32_t> found = intmath::divisors(n);
    // Checked before the lists, so an error common to both calculations would still show up
    // against the tabled count.
    QCOMPARE(int(found.size()), count);
    QCOMPARE(listed(found), listed(divisorsByTrialDivision(n)));
}

void IntMathTest::isPrime_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<bool>("prime");

    auto row = [](qint64 n, bool prime) {
        QTest::addRow("%lld", static_cast<long long>(n)) << n << prime;
    };
    row(INT64_MIN, false);
    row(INT_MIN, false);
    row(-7, false);
    row(-2, false);
    row(-1, false);
    row(0, false);
    row(1, false);
    row(2, true);
    row(3, true);
    row(4, false);
    row(9, false);
    row(25, false);
    row(49, false);
    row(91, false);
    row(97, true);
    // 561 = 3 * 11 * 17 passes the Fermat test for every base that shares no factor with it, so
    // that test alone would call it prime.
    row(561, false); // a Carmichael number
    // 46337 is the largest prime whose square, 2147117569, stays below 2^31. The LL suffix makes
    // the multiplication 64-bit.
    row(46337LL * 46337, false);
    row(2147483647, true);
    row(2147483646, false);
    row(2147483629, true);
    // The product 2147673613 is just above INT_MAX, and its smallest factor is 46337.
    row(46337LL * 46349, false);
    row(65521LL * 65521, false);
    row(4294967291LL, true);
    row(4294967297LL, false); // 641 * 6700417
    // Both factors are primes near 10^9, so no small divisor reveals that the product is
    // composite.
    row(1000000007LL * 998244353, false);
    // 2^63 - 1 is divisible by 7, because 2^63 = 8^21 leaves 1 modulo 7.
    row(INT64_MAX, false);
}

void IntMathTest::isPrime()
{
    QFETCH(qint64, n);
    QFETCH(bool, prime);

    QCOMPARE(intmath::isPrime(n), prime);
}

void IntMathTest::isPrimeAgreesWithSieve()
{
    constexpr int limit = 20000;
    // One extra element lets each number serve as its own index, up to and including the limit.
    std::vector<bool> composite(limit + 1, false);
    // A composite number up to 20000 has a factor of at most 141, since 142^2 = 20164. Marking can
    // begin at p * p, because smaller multiples of p have a smaller factor and are already marked.
    for (int p = 2; p * p <= limit; ++p) {
        for (int multiple = p * p; multiple <= limit; multiple += p)
            composite[size_t(multiple)] = true;
    }
    // Starts at 2 because the sieve leaves 0 and 1 unmarked, although neither is prime.
    for (int n = 2; n <= limit; ++n) {
        // The two flags have opposite meanings, so equality is the mismatch: either a composite
        // was called prime or a prime was rejected.
        if (intmath::isPrime(n) == composite[size_t(n)])
            QFAIL(qPrintable(QStringLiteral("isPrime(%1)").arg(n)));
    }
}

void IntMathTest::bitLength_data()
{
    QTest::addColumn<uint>("v");
    QTest::addColumn<int>("bits");

    QTest::newRow("1") << 1u << 1;
    QTest::newRow("2") << 2u << 2;
    QTest::newRow("3") << 3u << 2;
    QTest::newRow("4") << 4u << 3;
    // The result is the position of the highest set bit, counted from 1: 255 needs 8 bits, and
    // 256, a one followed by eight zeros, needs 9.
    QTest::newRow("255") << 255u << 8;
    QTest::newRow("256") << 256u << 9;
    QTest::newRow("2^31 - 1") << 2147483647u << 31;
    QTest::newRow("2^31") << 2147483648u << 32;
    QTest::newRow("2^32 - 1") << 4294967295u << 32;
}

void IntMathTest::bitLength()
{
    QFETCH(uint, v);
    QFETCH(int, bits);

    QCOMPARE(intmath::bitLength(v), bits);
}

void IntMathTest::positiveInverse_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("modulus");
    QTest::addColumn<qint64>("inverse");

    QTest::newRow("3 mod 7") << qint64(3) << qint64(7) << qint64(5);
    // -3 is congruent to 4 modulo 7, and 4 * 2 = 8 leaves 1. The inverse is positive even for a
    // negative value.
    QTest::newRow("negative value") << qint64(-3) << qint64(7) << qint64(2);
    QTest::newRow("value above the modulus") << qint64(2819) << qint64(2447) << qint64(717);
    QTest::newRow("3 mod 1543") << qint64(3) << qint64(1543) << qint64(1029);
    // Modulo 1 all numbers are congruent, and the expected representative is 1, not 0, so the
    // result stays positive.
    QTest::newRow("modulus 1") << qint64(5) << qint64(1) << qint64(1);
    QTest::newRow("0 mod 1") << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("modulus 2") << qint64(INT_MAX) << qint64(2) << qint64(1);
    // 3 * 715827883 = 2147483649 = 2^31 + 1.
    QTest::newRow("3 mod 2^31") << qint64(3) << qint64(2147483648) << qint64(715827883);
    QTest::newRow("INT_MAX mod 2^31")
        << qint64(INT_MAX) << qint64(2147483648) << qint64(2147483647);
    // INT_MIN leaves -1 modulo INT_MAX. -1 is its own inverse, and its positive representative is
    // INT_MAX - 1.
    QTest::newRow("INT_MIN mod INT_MAX")
        << qint64(INT_MIN) << qint64(INT_MAX) << qint64(2147483646);
    QTest::newRow("INT_MAX mod INT_MAX - 1") << qint64(INT_MAX) << qint64(INT_MAX - 1) << qint64(1);
}

void IntMathTest::positiveInverse()
{
    QFETCH(qint64, value);
    QFETCH(qint64, modulus);
    QFETCH(qint64, inverse);

    QCOMPARE(intmath::positiveInverse(value, modulus), inverse);
}

void IntMathTest::wideProduct_data()
{
    QTest::addColumn<quint64>("x");
    QTest::addColumn<quint32>("y");
    QTest::addColumn<quint64>("high");
    QTest::addColumn<quint64>("low");

    QTest::newRow("0 * 0") << quint64(0) << quint32(0) << quint64(0) << quint64(0);
    QTest::newRow("1 * 1") << quint64(1) << quint32(1) << quint64(0) << quint64(1);
    // The low half alone: nothing may carry, although the sum equals the first partial product.
    QTest::newRow("(2^32 - 1)^2") << quint64(UINT32_MAX) << quint32(UINT32_MAX) << quint64(0)
                                  << quint64(0xfffffffe00000001);
    // (2^33 - 1)(2^32 - 1) = 2^65 - 3 * 2^32 + 1. Taking out one 2^64 for the high half leaves
    // 2^64 - 3 * 2^32 + 1, which is 0xfffffffd00000001.
    QTest::newRow("carry into the high half")
        << quint64(0x1ffffffff) << quint32(UINT32_MAX) << quint64(1) << quint64(0xfffffffd00000001);
    // (2^64 - 1)(2^32 - 1) = (2^32 - 2) * 2^64 + (2^64 - 2^32 + 1), so the high half never needs
    // more than 32 bits.
    QTest::newRow("largest") << quint64(UINT64_MAX) << quint32(UINT32_MAX) << quint64(0xfffffffe)
                             << quint64(0xffffffff00000001);
    QTest::newRow("UINT64_MAX * 1")
        << quint64(UINT64_MAX) << quint32(1) << quint64(0) << quint64(UINT64_MAX);
    QTest::newRow("2^63 * 2") << (quint64(1) << 63) << quint32(2) << quint64(1) << quint64(0);
    QTest::newRow("2^62 * 2^31") << (quint64(1) << 62) << quint32(1u << 31) << (quint64(1) << 29)
                                 << quint64(0);
}

void IntMathTest::wideProduct()
{
    QFETCH(quint64, x);
    QFETCH(quint32, y);
    QFETCH(quint64, high);
    QFETCH(quint64, low);

    const auto product = intmath::wideProduct(x, y);
    // The pair holds the high 64 bits first: the product is first * 2^64 + second.
    QCOMPARE(product.first, high);
    QCOMPARE(product.second, low);
}

void IntMathTest::remainderOfSum_data()
{
    QTest::addColumn<qint64>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<qint64>("w");
    QTest::addColumn<int>("z");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("remainder");

    const qint64 two62 = qint64(1) << 62;
    QTest::newRow("12 + 30 by 7") << qint64(3) << 4 << qint64(5) << 6 << 7 << 0;
    // The helper reduces u * v + w * z by n: 3 * 4 - 5 * 6 = -18, and -18 % 7 = -4.
    QTest::newRow("12 - 30 by 7") << qint64(3) << 4 << qint64(-5) << 6 << 7 << -4;
    QTest::newRow("-12 + 30 by 7") << qint64(-3) << 4 << qint64(5) << 6 << 7 << 4;
    QTest::newRow("negative n keeps the sum's sign")
        << qint64(3) << 4 << qint64(-5) << 6 << -7 << -4;
    QTest::newRow("one product zero") << qint64(1) << 5 << qint64(0) << 0 << INT_MIN << 5;
    // Sums of products beyond 64 bits: the sign comes from comparing them exactly.
    QTest::newRow("2^62 (INT_MAX) - 2^62 (INT_MAX - 1)")
        << two62 << INT_MAX << -two62 << INT_MAX - 1 << 1000 << 904;
    QTest::newRow("2^62 (INT_MAX - 1) - 2^62 INT_MAX")
        << two62 << INT_MAX - 1 << -two62 << INT_MAX << 1000 << -904;
    // The products are 3 * 2^62 and -(3 * 2^62 + 3). They differ only by 3, so a comparison that
    // looked at the high halves alone would miss the sign.
    QTest::newRow("products differing in the low half")
        << two62 << 3 << -(two62 + 1) << 3 << 7 << -3;
    QTest::newRow("equal products cancel") << two62 << 3 << -two62 << 3 << 1000 << 0;
    // The sum is 2^93 + 2^62 * (2^31 - 1) = 2^94 - 2^62. Modulo 2^31 - 1, 2^31 counts as 1, so
    // this leaves 2 - 1 = 1.
    QTest::newRow("both negative factors") << -two62 << INT_MIN << two62 << INT_MAX << INT_MAX << 1;
    QTest::newRow("by INT_MIN") << two62 << INT_MIN << two62 << INT_MIN << INT_MIN << 0;
    // The large factor is INT_MAX^2 and the sum is that factor once. INT_MAX leaves 65 modulo 97,
    // and 65^2 = 4225 leaves 54.
    QTest::newRow("INT_MAX^2 (INT_MAX - (INT_MAX - 1)) by 97")
        << qint64(4611686014132420609) << INT_MAX << qint64(-4611686014132420609) << INT_MAX - 1
        << 97 << 54;
}

void IntMathTest::remainderOfSum()
{
    QFETCH(qint64, u);
    QFETCH(int, v);
    QFETCH(qint64, w);
    QFETCH(int, z);
    QFETCH(int, n);
    QFETCH(int, remainder);

    QCOMPARE(intmath::remainderOfSum(u, v, w, z, n), remainder);
}

void IntMathTest::exactPower_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("exponent");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("power");

    QTest::newRow("0^0") << qint64(0) << qint64(0) << true << qint64(1);
    QTest::newRow("0^5") << qint64(0) << qint64(5) << true << qint64(0);
    QTest::newRow("7^0") << qint64(7) << qint64(0) << true << qint64(1);
    // Bases 0, 1 and -1 fit for any exponent, so a huge exponent must not be taken as a sign of
    // overflow.
    QTest::newRow("1^INT_MAX") << qint64(1) << qint64(INT_MAX) << true << qint64(1);
    QTest::newRow("-1^INT_MAX") << qint64(-1) << qint64(INT_MAX) << true << qint64(-1);
    QTest::newRow("-1^(INT_MAX - 1)") << qint64(-1) << qint64(INT_MAX - 1) << true << qint64(1);
    QTest::newRow("2^62") << qint64(2) << qint64(62) << true << (qint64(1) << 62);
    // In rows that do not fit, the last column is only a filler; the test does not read it.
    QTest::newRow("2^63") << qint64(2) << qint64(63) << false << qint64(0);
    // The signed range reaches one further on the negative side: (-2)^63 is exactly INT64_MIN,
    // while 2^63 is one too large.
    QTest::newRow("-2^63") << qint64(-2) << qint64(63) << true << qint64(INT64_MIN);
    QTest::newRow("-2^64") << qint64(-2) << qint64(64) << false << qint64(0);
    QTest::newRow("3^39") << qint64(3) << qint64(39) << true << qint64(4052555153018976267);
    QTest::newRow("3^40") << qint64(3) << qint64(40) << false << qint64(0);
    QTest::newRow("INT_MAX^2") << qint64(INT_MAX) << qint64(2) << true
                               << qint64(4611686014132420609);
    QTest::newRow("INT_MAX^3") << qint64(INT_MAX) << qint64(3) << false << qint64(0);
    QTest::newRow("INT_MIN^2") << qint64(INT_MIN) << qint64(2) << true << (qint64(1) << 62);
    QTest::newRow("INT_MIN^3") << qint64(INT_MIN) << qint64(3) << false << qint64(0);
    QTest::newRow("2^INT_MAX") << qint64(2) << qint64(INT_MAX) << false << qint64(0);
}

void IntMathTest::exactPower()
{
    QFETCH(qint64, base);
    QFETCH(qint64, exponent);
    QFETCH(bool, fits);
    QFETCH(qint64, power);

    const std::optional<int64_t> result = intmath::exactPower(base, exponent);
    QCOMPARE(result.has_value(), fits);
    // QCOMPARE leaves the slot on a mismatch, so the optional is dereferenced only after it is
    // known to hold a value.
    if (fits)
        QCOMPARE(*result, power);
}

void IntMathTest::truncateToInt64_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("whole");

    // 2^63 is exact as a double, whereas INT64_MAX is not and would round up to this same value.
    const double two63 = 9223372036854775808.0;
    QTest::newRow("2.9") << 2.9 << qint64(2);
    QTest::newRow("-2.9") << -2.9 << qint64(-2);
    // Truncation gives 0 here, where rounding down would give -1.
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    // Doubles just below 2^63 are 1024 apart, so this is 2^63 - 1024, the largest double that
    // converts without clamping.
    QTest::newRow("below 2^63") << std::nextafter(two63, 0.0) << qint64(9223372036854774784);
    QTest::newRow("2^63") << two63 << qint64(INT64_MAX);
    QTest::newRow("-2^63") << -two63 << qint64(INT64_MIN);
    // Values outside the range are clamped to the nearer limit, infinities included, and NaN gives
    // 0. A plain cast of such values is undefined in C++.
    QTest::newRow("below -2^63") << std::nextafter(-two63, -1e300) << qint64(INT64_MIN);
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << qint64(INT64_MAX);
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << qint64(INT64_MIN);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void IntMathTest::truncateToInt64()
{
    QFETCH(double, value);
    QFETCH(qint64, whole);

    QCOMPARE(intmath::truncateToInt64(value), whole);
}

// This main creates no application object, which is enough for tests that use no event loop. The
// moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_APPLESS_MAIN(IntMathTest)
#include "tst_intmath.moc"
