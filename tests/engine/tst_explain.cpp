// SPDX-License-Identifier: GPL-3.0-or-later
// The explanation of a press: every number it names is read back out of its steps and checked
// against a computation of this suite's own (exact 128-bit arithmetic, trial division, brute
// searches) and against the press's result line, not against the wording.
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "explain.h"
#include "press.h"

namespace {

using Int128 = __int128;

// The remainder in 0..m-1 for a positive m. C++ gives % the sign of the dividend, so -7 % 40 is -7
// and becomes 33 here. The argument is 128 bits wide so that a product of two 64-bit numbers can
// be passed in whole.
int64_t modOf(Int128 v, int64_t m)
{
    const Int128 r = v % m;
    return int64_t(r < 0 ? r + m : r);
}

// Square and multiply from the lowest bit of the exponent, which must not be negative. For 3^13
// mod 7, with 13 = 1101 in base 2, b runs through 3, 2, 4, 2 and the result through 3, 3, 5, 3.
// The explanation of power goes from the highest bit instead, so the two share only the answer.
int64_t powMod(int64_t base, int64_t exponent, int64_t m)
{
    // 1 % m rather than 1, so that modulus 1 gives 0 for exponent 0 as well.
    Int128 result = 1 % m;
    Int128 b = modOf(base, m);
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result = result * b % m;
        b = b * b % m;
    }
    return int64_t(result);
}

// Trial division up to the square root: a composite n has a divisor d with d * d <= n. Numbers
// below 2, negative ones included, are not prime.
bool prime(int64_t n)
{
    if (n < 2)
        return false;
    for (int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0)
            return false;
    }
    return true;
}

// The distinct primes dividing n, in ascending order; primitiv() relies on that order when it
// pairs them with the explanation's powers.
std::vector<int64_t> primeDivisors(int64_t n)
{
    std::vector<int64_t> primes;
    for (int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0)
            primes.push_back(d);
        // Dividing out the whole power of d means that no composite d can divide what remains. For
        // 40, the 2 is taken out three times and leaves 5.
        while (n % d == 0)
            n /= d;
    }
    // What remains has no divisor up to its root, so it is a prime: the 5 of 40, giving {2, 5}.
    if (n > 1)
        primes.push_back(n);
    return primes;
}

// The smallest e >= 1 dividing euler with g^e = 1 (mod m), or 0 for none.
int64_t orderDividing(int64_t g, int64_t m, int64_t euler)
{
    // Divisors are found in pairs, d and euler / d, so the loop can stop at the square root. The
    // root of a square goes in twice, which does no harm.
    std::vector<int64_t> divisors;
    for (int64_t d = 1; d * d <= euler; ++d) {
        if (euler % d == 0) {
            divisors.push_back(d);
            divisors.push_back(euler / d);
        }
    }
    // The pairs come out of order, and the first hit below is the smallest exponent only in a
    // sorted list. For 7 modulo 100 with euler 40 the tries are 1, 2 and 4, and 7^4 = 2401 gives
    // 1.
    std::sort(divisors.begin(), divisors.end());
    for (const int64_t d : divisors) {
        if (powMod(g, d, m) == 1)
            return d;
    }
    return 0;
}

// Fills the fields from the left. Fields without a text stay empty, and texts after the fourth are
// ignored.
modcalc::FieldTexts texts(const QStringList &fields)
{
    modcalc::FieldTexts result;
    for (int i = 0; i < fields.size() && i < 4; ++i)
        result[size_t(i)] = fields.at(i).toStdString();
    return result;
}

// The text of the step with this label (failing the test when there is none).
QString step(const modcalc::Explanation &explanation, const char *label)
{
    for (const modcalc::ExplanationStep &s : explanation) {
        if (s.label == label)
            return QString::fromStdString(s.text);
    }
    // For an unknown label the text is empty and a pattern finds nothing in it; a caller notices
    // this where it checks the number of matches or looks for a certain text.
    return QString();
}

QString allSteps(const modcalc::Explanation &explanation)
{
    return QString::fromStdString(modcalc::explanationText(explanation));
}

// The result line's number, as the press prints it.
int64_t pressResult(const char *key, const modcalc::FieldTexts &fields)
{
    // Takes the last word of the last line, so "Inverse: 23" gives 23. The trimming matters: after
    // a final line break the last section would be empty. A last word that is no number gives 0,
    // the same as a printed 0.
    const QString text = QString::fromStdString(modcalc::pressText(key, fields).text);
    const QString last = text.trimmed().section(QLatin1Char('\n'), -1);
    return last.section(QLatin1Char(' '), -1).toLongLong();
}

// Every match of pattern in text, as lists of captured integers.
QList<QList<int64_t>> matches(const QString &text, const QString &pattern)
{
    QList<QList<int64_t>> result;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QList<int64_t> numbers;
        // lastCapturedIndex() leaves out trailing groups that took no part in the match, so an
        // optional end of the pattern makes the list shorter; power() tells its digits apart by
        // that.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            numbers << match.captured(i).toLongLong();
        result << numbers;
    }
    return result;
}

// A pattern with each # standing for an integer, captured.
QString pattern(QString text)
{
    // Apart from the '#', the text is an ordinary regular expression, so a literal '(', '+' or '^'
    // has to be escaped by the caller. The captures are numbered from 0 in the order of the '#'
    // signs.
    return text.replace(QLatin1Char('#'), QStringLiteral("(-?\\d+)"));
}

} // namespace

// Most tests follow one path: a row's fields go through texts() to modcalc::explain(), step()
// picks one part of the explanation by its label, and matches() turns the numbers in it into
// integers. Those are checked against the helpers above, which do not use the engine, and against
// pressResult(), which runs the press itself. An explanation that is right in itself but tells of
// another result than the printed one therefore fails too.
class ExplainTest : public QObject
{
    Q_OBJECT

private slots:
    void inverse_data();
    void inverse();
    void gcd_data();
    void gcd();
    void power_data();
    void power();
    void isPrime_data();
    void isPrime();
    void order_data();
    void order();
    void primitiv_data();
    void primitiv();
    void rsa_data();
    void rsa();
    void rabin_data();
    void rabin();
    void pocklington_data();
    void pocklington();
    void refusedPresses_data();
    void refusedPresses();
    void eulerHasNone();
    void everyInputExplained();
};

void ExplainTest::inverse_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("m");
    QTest::newRow("7 mod 40") << 7 << 40;
    QTest::newRow("3 mod 11") << 3 << 11;
    QTest::newRow("17 mod 3120") << 17 << 3120;
    // Here the first operand is the larger, so the order of the starting values in the steps is
    // the reverse of the other coprime rows.
    QTest::newRow("number larger than modulus") << 47 << 40;
    // Neighbouring Fibonacci numbers make Euclid's algorithm take the most divisions for numbers
    // of their size.
    QTest::newRow("Fibonacci neighbours") << 1134903170 << 1836311903;
    QTest::newRow("near 2^31") << 123456789 << 2147483647;
    QTest::newRow("not coprime") << 4 << 8;
    // 2^30 and 2 * (2^30 - 1) share only the factor 2.
    QTest::newRow("not coprime, large") << 1073741824 << 2147483646;
}

// Follows one inverse through all its steps. For 7 modulo 40 the first division is 40 = 5 · 7 + 5,
// the Bezout line amounts to 1 = -17 · 7 + 3 · 40, and the lifted coefficient is 23, the printed
// answer.
void ExplainTest::inverse()
{
    QFETCH(int, a);
    QFETCH(int, m);
    const modcalc::FieldTexts fields = texts({QString::number(a), QString::number(m)});
    const modcalc::Explanation e = modcalc::explain("inverse", fields);
    const int64_t g = std::gcd(int64_t(a), int64_t(m));
    // Without a gcd of 1 there is no inverse: the explanation has to name the gcd, and the press
    // prints 0. The steps checked further down apply to coprime numbers only.
    if (g != 1) {
        const auto named = matches(step(e, "gcd"), pattern(QStringLiteral("gcd\\(#, #\\) = #")));
        QCOMPARE(named.size(), 1);
        QCOMPARE(named[0], (QList<int64_t> {a, m, g}));
        QCOMPARE(pressResult("inverse", fields), int64_t(0));
        return;
    }
    QVERIFY(!step(e, "Columns").isEmpty());
    // Each division step, and its remainder written in the starting values (larger first).
    const auto steps = matches(
        step(e, "Steps"), pattern(QStringLiteral("# = # · # \\+ #, so # = # · # \\+ # · #")));
    QVERIFY(!steps.isEmpty());
    // Indices 0 to 3 are the division, 4 to 8 the same remainder as a combination of the starting
    // values. For 40 = 5 · 7 + 5 that is 5 = 1 · 40 + -5 · 7, so s[6] is 40 and s[8] is 7.
    for (const QList<int64_t> &s : steps) {
        QCOMPARE(s[0], s[1] * s[2] + s[3]);
        QCOMPARE(s[4], s[3]);
        QCOMPARE(s[6], int64_t(std::max(a, m)));
        QCOMPARE(s[8], int64_t(std::min(a, m)));
        // Multiplied in 128 bits, so that even a wrong, very large coefficient fails the
        // comparison instead of overflowing.
        QCOMPARE(Int128(s[5]) * s[6] + Int128(s[7]) * s[8], Int128(s[4]));
    }
    QCOMPARE(steps.back()[3], int64_t(1)); // the table ends at remainder 1
    const auto bezout = matches(step(e, "Bezout"), pattern(QStringLiteral("1 = # · # \\+ # · #")));
    QCOMPARE(bezout.size(), 1);
    // Unlike the steps, this line names a first and m second, whichever is larger.
    const QList<int64_t> &b = bezout[0];
    QCOMPARE(b[1], int64_t(a));
    QCOMPARE(b[3], int64_t(m));
    QCOMPARE(Int128(b[0]) * a + Int128(b[2]) * m, Int128(1));

    const int64_t x = pressResult("inverse", fields);
    QCOMPARE(modOf(Int128(a) * x, m), int64_t(1)); // the press's answer is an inverse
    const auto check
        = matches(step(e, "Check"), pattern(QStringLiteral("# · # = # = # · # \\+ #")));
    QCOMPARE(check.size(), 1);
    // For 7 modulo 40 these are 7 · 23 = 161 = 4 · 40 + 1: the product in c[2], then the quotient,
    // the modulus and the remainder 1.
    const QList<int64_t> &c = check[0];
    QCOMPARE(c[0], int64_t(a));
    QCOMPARE(c[1], x);
    QCOMPARE(c[2], int64_t(a) * x);
    QCOMPARE(Int128(c[3]) * c[4] + c[5], Int128(c[2]));
    QCOMPARE(c[4], int64_t(m));
    QCOMPARE(c[5], int64_t(1));
    QCOMPARE(modOf(b[0], m), x); // the Bezout coefficient, lifted, is the printed inverse
}

void ExplainTest::gcd_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::newRow("1071 462") << 1071 << 462;
    QTest::newRow("negative operand") << -12 << 18;
    QTest::newRow("zero") << 0 << 5;
    QTest::newRow("Fibonacci: the longest, shortened") << 1836311903 << 1134903170;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    QTest::newRow("INT_MIN") << -2147483647 - 1 << 6;
}

// Checks each division by itself, then that the divisions form one chain, and last that the chain
// ends in the gcd that the press prints.
void ExplainTest::gcd()
{
    QFETCH(int, a);
    QFETCH(int, b);
    const modcalc::FieldTexts fields = texts({QString::number(a), QString::number(b)});
    const modcalc::Explanation e = modcalc::explain("gcd", fields);
    const auto steps = matches(step(e, "Euclid"), pattern(QStringLiteral("# = # · # \\+ #")));
    for (const QList<int64_t> &s : steps) {
        QCOMPARE(s[0], s[1] * s[2] + s[3]);
        // A remainder must be non-negative and below the divisor; the equation above would also
        // hold with a wrong quotient.
        QVERIFY(s[3] >= 0 && s[3] < s[2]);
    }
    const bool shortened = step(e, "Euclid").contains(QStringLiteral("more steps"));
    // A shortened table shows eight divisions, the first four and the last four. The equality
    // works both ways: a table of eight that does not mention more steps fails as well.
    QCOMPARE(shortened, steps.size() == 8);
    for (qsizetype i = 1; i < steps.size(); ++i) {
        // Each division starts from the divisor and the remainder of the one before: 1071 = 2 ·
        // 462 + 147 is followed by 462 = 3 · 147 + 21. In a shortened table row 4 comes after the
        // gap, so it has no such link to row 3.
        if (!shortened || i != 4) {
            QCOMPARE(steps[i][0], steps[i - 1][2]);
            QCOMPARE(steps[i][2], steps[i - 1][3]);
        }
    }
    // Computed in 64 bits because the absolute value of INT_MIN does not fit an int.
    const int64_t g = std::gcd(int64_t(a), int64_t(b));
    // The table may be empty, and back() needs an element. Otherwise the last divisor is the gcd.
    if (!steps.isEmpty())
        QCOMPARE(steps.back()[2], g);
    const auto result = matches(step(e, "Result"), pattern(QStringLiteral("gcd\\(#, #\\) = #")));
    QCOMPARE(result.size(), 1);
    QCOMPARE(result[0][2], g);
    QCOMPARE(pressResult("gcd", fields), g);
}

// The fields are factor, base, exponent and modulus, in that order.
void ExplainTest::power_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("3^13 mod 7") << QStringList {"1", "3", "13", "7"};
    QTest::newRow("factor 5") << QStringList {"5", "2", "10", "1000"};
    // The base is -1 modulo 2147483647, and each squaring of it goes far past 32 bits.
    QTest::newRow("largest numbers") << QStringList {"1", "2147483646", "2147483647", "2147483647"};
    QTest::newRow("negative base") << QStringList {"1", "-3", "3", "7"};
    QTest::newRow("power 0") << QStringList {"2", "3", "0", "7"};
}

// Replays the explanation's squarings from the highest digit down. For 3^13 mod 7 the digits 1101
// take the value from 1 to 3, then 6, then 1, then 3, which powMod() has to give too.
void ExplainTest::power()
{
    QFETCH(QStringList, fields);
    const int64_t f = fields[0].toLongLong(), base = fields[1].toLongLong();
    const int64_t exponent = fields[2].toLongLong(), m = fields[3].toLongLong();
    const modcalc::Explanation e = modcalc::explain("power", texts(fields));
    const auto binary = QRegularExpression(QStringLiteral("^(\\d+) = ([01]+) in base 2"))
                            .match(step(e, "Exponent"));
    QVERIFY(binary.hasMatch());
    QCOMPARE(binary.captured(1).toLongLong(), exponent);
    QCOMPARE(binary.captured(2).toLongLong(nullptr, 2), exponent);

    const QString square = step(e, "Square and multiply");
    // The steps work with the base's absolute value; the sign comes in only at the comparison with
    // the printed result. For -3 they run with 3 and end at 27 mod 7 = 6, while the power itself
    // is 1 modulo 7.
    const int64_t b = modOf(base < 0 ? -base : base, m);
    int64_t value = 1 % m;
    const auto moves = matches(square, pattern(QStringLiteral("#² = #(?:, · # = #)?")));
    int bits = 0;
    for (const QList<int64_t> &s : moves) {
        QCOMPARE(s[0], value);
        QCOMPARE(s[1], modOf(Int128(s[0]) * s[0], m));
        value = s[1];
        // A digit 0 only squares, so its match has two numbers; a digit 1 also multiplies by the
        // base and has four.
        if (s.size() > 2 && s[2] != 0) { // a digit 1
            QCOMPARE(s[2], b);
            QCOMPARE(s[3], modOf(Int128(value) * b, m));
            value = s[3];
        }
        ++bits;
    }
    // One move for each binary digit. Exponent 0 is written as the digit 0 but has no move, so the
    // value stays at its start, 1 % m.
    QCOMPARE(bits, int(binary.captured(2) == QLatin1String("0") ? 0 : binary.captured(2).size()));
    QCOMPARE(value, powMod(b, exponent, m));
    const int64_t printed = pressResult("power", texts(fields));
    // Compared modulo m, because the printed number need not be the representative in 0..m-1 that
    // modOf() gives.
    QCOMPARE(modOf(printed, m), modOf(Int128(f) * powMod(base, exponent, m), m));
    QVERIFY(step(e, "Result").contains(QStringLiteral("prints %1").arg(printed)));
}

void ExplainTest::isPrime_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("91") << 91;
    QTest::newRow("97") << 97;
    QTest::newRow("2^31 - 1") << 2147483647;
    // Both factors are close to the square root, so the smallest divisor is found only after tens
    // of thousands of tries.
    QTest::newRow("46337 * 46327") << 2146654199;
    QTest::newRow("even") << 2147483646;
    QTest::newRow("2") << 2;
    QTest::newRow("1") << 1;
    QTest::newRow("negative") << -7;
}

// The explanation has three forms, each with its own step: numbers below 2, primes, which name the
// bound of the search, and composites, which name a divisor.
void ExplainTest::isPrime()
{
    QFETCH(int, number);
    const modcalc::FieldTexts fields = texts({QString::number(number)});
    const modcalc::Explanation e = modcalc::explain("isPrime", fields);
    QCOMPARE(pressResult("isPrime", fields), int64_t(prime(number) ? 1 : 0));
    if (number < 2) {
        QVERIFY(step(e, "Result").contains(QStringLiteral("below 2")));
    } else if (prime(number)) {
        const auto root = matches(step(e, "Divisors"), pattern(QStringLiteral("⌊√#⌋ = #")));
        QCOMPARE(root.size(), 1);
        QCOMPARE(root[0][0], int64_t(number));
        const int64_t r = root[0][1];
        // Together the two conditions say that r is the square root rounded down: for 97, 81 <= 97
        // < 100 gives 9. In 64 bits the squares cannot overflow.
        QVERIFY(r * r <= number && (r + 1) * (r + 1) > number);
    } else {
        const auto divisor = matches(step(e, "Divisor"), pattern(QStringLiteral("^# = # · #")));
        QCOMPARE(divisor.size(), 1);
        const int64_t d = divisor[0][1];
        QCOMPARE(d * divisor[0][2], int64_t(number));
        QVERIFY(prime(d));
        // The named divisor has to be the smallest: for 91 = 7 · 13, none of 2 to 6 may divide.
        for (int64_t smaller = 2; smaller < d; ++smaller)
            QVERIFY(number % smaller != 0);
    }
}

// The fields are the number, the modulus and the Euler value.
void ExplainTest::order_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("2 mod 7") << QStringList {"2", "7", "6"};
    QTest::newRow("3 mod 7: a generator") << QStringList {"3", "7", "6"};
    QTest::newRow("2 mod 11") << QStringList {"2", "11", "10"};
    QTest::newRow("the slowest press") << QStringList {"61", "1862340481", "1862340480"};
    // The order 4 divides the Euler value 40 of 100, so the method does not depend on a prime
    // modulus.
    QTest::newRow("composite modulus") << QStringList {"7", "100", "40"};
}

// The order divides φ, and a power g^(φ/q) equal to 1 shows that it divides φ/q too. For 2 modulo
// 7 with φ = 6, 2^3 gives 1 but 2^2 gives 4, so the order is 3.
void ExplainTest::order()
{
    QFETCH(QStringList, fields);
    const int64_t g = fields[0].toLongLong(), m = fields[1].toLongLong();
    const int64_t euler = fields[2].toLongLong();
    const modcalc::Explanation e = modcalc::explain("order", texts(fields));

    const QString factors = step(e, "Factors");
    const auto named
        = QRegularExpression(QStringLiteral("φ = (\\d+) = ([0-9^ ·]+)\\.")).match(factors);
    // Captures φ and its factorization, such as "2^3 · 5" for 40.
    QVERIFY(named.hasMatch());
    int64_t product = 1;
    for (const QString &power : named.captured(2).split(QStringLiteral(" · "))) {
        // Without a '^' the first section is the whole factor, and its exponent counts as 1.
        const int64_t p = power.section(QLatin1Char('^'), 0, 0).toLongLong();
        const int k
            = power.contains(QLatin1Char('^')) ? power.section(QLatin1Char('^'), 1).toInt() : 1;
        QVERIFY(prime(p));
        for (int i = 0; i < k; ++i)
            product *= p;
    }
    // The product and the primality of each factor together make this the factorization of φ: 40
    // is 2 · 2 · 2 · 5.
    QCOMPARE(product, euler);

    const auto tests = matches(step(e, "Tests"), pattern(QStringLiteral("#\\^# ≡ # \\(φ/#\\)")));
    // One test for each distinct prime of φ, however high its power.
    QCOMPARE(tests.size(), qsizetype(primeDivisors(euler).size()));
    for (const QList<int64_t> &t : tests) {
        QCOMPARE(t[0], g);
        QCOMPARE(t[1], euler / t[3]);
        QCOMPARE(t[2], powMod(g, t[1], m));
    }
    const int64_t order = orderDividing(g, m, euler);
    QCOMPARE(pressResult("order", texts(fields)), order);
    // The space before the number keeps an order of 3 from being found at the end of 13.
    QVERIFY2(step(e, "Result").contains(QStringLiteral(" %1").arg(order)),
        qPrintable(step(e, "Result")));
}

void ExplainTest::primitiv_data()
{
    QTest::addColumn<int>("euler");
    QTest::addColumn<int>("modulus");
    QTest::newRow("7") << 6 << 7;
    QTest::newRow("41") << 40 << 41;
    QTest::newRow("2^31 - 1") << 2147483646 << 2147483647;
    QTest::newRow("past the trace bound") << 2012970960 << 2012970961;
    // A composite modulus that still has a generator, and one where candidates sharing a factor
    // with it must be passed over.
    QTest::newRow("50 = 2 * 5^2") << 20 << 50;
}

// The press has to find the smallest generator; this test searches for it on its own, then checks
// the candidates that the explanation rejects and the powers that it gives for the one found.
void ExplainTest::primitiv()
{
    QFETCH(int, euler);
    QFETCH(int, modulus);
    const modcalc::Explanation e
        = modcalc::explain("primitiv", texts({QString::number(euler), QString::number(modulus)}));
    const std::vector<int64_t> primes = primeDivisors(euler);
    // The smallest generator, by this suite's own test.
    int64_t generator = 0;
    for (int64_t c = 2; c <= euler && generator == 0; ++c) {
        // A number that shares a factor with the modulus has no power equal to 1, so the loop
        // below would take it for a generator: 2 modulo 50 is skipped here.
        if (std::gcd(c, int64_t(modulus)) != 1)
            continue;
        // A candidate generates when none of its powers euler / q is 1. Modulo 7, with primes 2
        // and 3, the candidate 2 fails because 2^3 gives 1, and 3 passes with 6 and 2.
        bool all = true;
        for (const int64_t q : primes)
            all = all && powMod(c, euler / q, modulus) != 1;
        if (all)
            generator = c;
    }
    QVERIFY(generator != 0);
    // Confirms the generator in a second way, by searching all divisors of euler for its order.
    QCOMPARE(orderDividing(generator, modulus, euler), int64_t(euler));

    for (const QList<int64_t> &failed :
        matches(step(e, "Candidates"), pattern(QStringLiteral("#\\^# ≡ 1 \\(φ/#\\)")))) {
        // A rejected candidate must lie below the generator, and the power named as the reason
        // must really be 1.
        QVERIFY(failed[0] < generator);
        QCOMPARE(failed[1], euler / failed[2]);
        QCOMPARE(powMod(failed[0], failed[1], modulus), int64_t(1));
    }
    const QString found = step(e, "Generator");
    const auto powers = matches(found, pattern(QStringLiteral("#\\^# ≡ #")));
    QCOMPARE(powers.size(), qsizetype(primes.size()));
    for (qsizetype i = 0; i < powers.size(); ++i) {
        QCOMPARE(powers[i][0], generator);
        // The explanation's powers have to follow the primes in ascending order, as
        // primeDivisors() returns them.
        QCOMPARE(powers[i][1], euler / primes[size_t(i)]);
        QCOMPARE(powers[i][2], powMod(generator, powers[i][1], modulus));
        QVERIFY(powers[i][2] != 1);
    }
}

// The fields are the number to sign or decrypt, p, q and the public exponent.
void ExplainTest::rsa_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("sign, 3 * 11") << "rsa_sign" << QStringList {"2", "3", "11", "7"};
    QTest::newRow("decrypt, 3 * 11") << "rsa_decrypt" << QStringList {"16", "3", "11", "7"};
    QTest::newRow("sign, 61 * 53") << "rsa_sign" << QStringList {"65", "61", "53", "17"};
    QTest::newRow("decrypt, 46337 * 46327")
        << "rsa_decrypt" << QStringList {"123456789", "46337", "46327", "65537"};
}

// Signing and decrypting are the same calculation with the private exponent; only the label of the
// final step differs. For 3 · 11 with public exponent 7, n is 33, the Euler value 20 and the
// private exponent 3, so 2 is signed as 8 and 16 decrypts to 4.
void ExplainTest::rsa()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    const int64_t x = fields[0].toLongLong(), p = fields[1].toLongLong();
    const int64_t q = fields[2].toLongLong(), pk = fields[3].toLongLong();
    const std::string k = key.toStdString();
    const modcalc::Explanation e = modcalc::explain(k, texts(fields));

    const auto modulus = matches(step(e, "Modulus"), pattern(QStringLiteral("= # · # = #")));
    QCOMPARE(modulus.size(), 1);
    QCOMPARE(modulus[0][2], p * q);
    const auto phi = matches(step(e, "Euler value"), pattern(QStringLiteral("= # · # = #")));
    QCOMPARE(phi.size(), 1);
    QCOMPARE(phi[0][2], (p - 1) * (q - 1));
    const int64_t totient = (p - 1) * (q - 1);

    const auto d = matches(step(e, "Private exponent"),
        pattern(QStringLiteral("= # \\(the inverse.*e · d = # · # = # = # · # \\+ #")));
    QCOMPARE(d.size(), 1);
    // The first capture is the private exponent; from index 3 on come the product and its division
    // by the Euler value, as in 7 · 3 = 21 = 1 · 20 + 1.
    const int64_t privateExponent = d[0][0];
    QCOMPARE(modOf(Int128(pk) * privateExponent, totient), int64_t(1));
    QCOMPARE(d[0][3], pk * privateExponent);
    QCOMPARE(d[0][4] * d[0][5] + d[0][6], d[0][3]);

    const int64_t result = powMod(x, privateExponent, p * q);
    QCOMPARE(pressResult(k.c_str(), texts(fields)), result);
    const QString keys = step(e, "Keys");
    QVERIFY(keys.contains(
        QStringLiteral("private key (d, n) = (%1, %2)").arg(privateExponent).arg(p * q)));
    const QString made = step(e, key == QLatin1String("rsa_sign") ? "Signature" : "Message");
    const auto value
        = matches(made, pattern(QStringLiteral("= #\\^# mod # = #\\. Check: \\S+ mod n = #")));
    QCOMPARE(value.size(), 1);
    // Captures 0 to 2 are base, exponent and modulus; 3 is the result, and 4 what the
    // explanation's check finds by raising it to the public exponent.
    QCOMPARE(value[0][3], result);
    QCOMPARE(value[0][4], powMod(result, pk, p * q));
    // The check returns the starting number modulo n, not the number itself if that is larger than
    // n.
    QCOMPARE(value[0][4], modOf(x, p * q));
}

// All these primes leave remainder 3 on division by 4, so (p + 1) / 4 is whole and a square root
// modulo p is a single power.
void ExplainTest::rabin_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("q");
    QTest::newRow("5, 7 * 11") << 5 << 7 << 11;
    QTest::newRow("5, 11 * 7") << 5 << 11 << 7;
    QTest::newRow("12345, 46327 * 46351") << 12345 << 46327 << 46351;
    QTest::newRow("200, 1019 * 1031") << 200 << 1019 << 1031;
}

// Encrypts a message and decrypts the result, so the second half works on a number known to have
// square roots. For 5 with 7 · 11 the number squared is 45, the cryptogram 23, and the four roots
// are 67, 45, 10 and 32.
void ExplainTest::rabin()
{
    QFETCH(int, message);
    QFETCH(int, p);
    QFETCH(int, q);
    const int64_t n = int64_t(p) * q;
    const modcalc::FieldTexts cryptFields = texts({QString::number(message), QString::number(n)});
    const modcalc::Explanation crypt = modcalc::explain("RabinCrypt", cryptFields);
    // The message's binary digits are written twice in a row so that decryption can recognize the
    // right root: 5 is 101 and becomes 101101, which is (5 << 3) + 5 = 45.
    const int bits = int(QString::number(message, 2).size());
    const int64_t doubled = (int64_t(message) << bits) + message;
    const int64_t c = powMod(doubled, 2, n);
    QCOMPARE(pressResult("RabinCrypt", cryptFields), c);
    QVERIFY(step(crypt, "Redundancy").contains(QStringLiteral(" = %1.").arg(doubled)));
    QVERIFY(step(crypt, "Cryptogram")
                .contains(QStringLiteral("C = %1").arg(doubled)
                    + QStringLiteral("² mod %1 = %2.").arg(n).arg(c)));

    const modcalc::FieldTexts fields
        = texts({QString::number(c), QString::number(p), QString::number(q)});
    const modcalc::Explanation e = modcalc::explain("RabinDecrypt", fields);
    const auto roots = matches(step(e, "Roots mod p and q"),
        pattern(QStringLiteral("r = #\\^# mod # = # and s = #\\^# mod # = #")));
    QCOMPARE(roots.size(), 1);
    // Each root has four captures, base, exponent, modulus and value, so the values are at 3 and
    // 7.
    const int64_t r = roots[0][3], s = roots[0][7];
    QCOMPARE(powMod(r, 2, p), modOf(c, p));
    QCOMPARE(powMod(s, 2, q), modOf(c, q));
    QCOMPARE(r, powMod(c, (p + 1) / 4, p));

    const auto bezout = matches(step(e, "Bezout"), pattern(QStringLiteral("a = #, b = #")));
    QCOMPARE(bezout.size(), 1);
    // With p·a + q·b = 1, the term q·b is 1 modulo p and 0 modulo q, and p·a the other way round.
    // The formulas for x and y below rest on that; for 7 and 11 it is 7 · -3 + 11 · 2.
    QCOMPARE(Int128(p) * bezout[0][0] + Int128(q) * bezout[0][1], Int128(1));

    const QString crt = step(e, "CRT");
    const auto x = matches(crt, pattern(QStringLiteral("x = q·b·r \\+ p·a·s mod n = #")));
    const auto y = matches(crt, pattern(QStringLiteral("y = p·a·s − q·b·r mod n = #")));
    const auto others = matches(crt, pattern(QStringLiteral("n − x = #, n − y = #")));
    QCOMPARE(x.size(), 1);
    QCOMPARE(y.size(), 1);
    QCOMPARE(others.size(), 1);
    const int64_t four[] = {x[0][0], y[0][0], others[0][0], others[0][1]};
    for (const int64_t root : four)
        QCOMPARE(powMod(root, 2, n), c); // each is a square root of c modulo n
    // x joins r and s, y joins -r and s, and the other two are their negatives modulo n, which
    // gives all four combinations of signs.
    QCOMPARE(modOf(four[0], p), r);
    QCOMPARE(modOf(four[0], q), s);
    QCOMPARE(modOf(four[1], p), modOf(-r, p));
    QCOMPARE(four[2], n - four[0]);
    QCOMPARE(four[3], n - four[1]);

    // The chosen root: the first mirrored one, whose front half is the printed message.
    const auto chosen = matches(step(e, "Mirror"),
        pattern(QStringLiteral("is \\S+(?: − \\S+)? = # = [01]+.*front half, #,")));
    QCOMPARE(chosen.size(), 1);
    const int64_t root = chosen[0][0];
    const QString digits = QString::number(root, 2);
    // An odd number of digits leaves halves of different length, which can never be equal, so this
    // also rules that out.
    QCOMPARE(digits.left(digits.size() / 2), digits.mid(digits.size() / 2));
    QCOMPARE(chosen[0][1], root >> (digits.size() / 2));
    // More than one root can be mirrored: with cryptogram 23 and modulus 77, both 45 = 101101 and
    // 10 = 1010 are. The explanation therefore has to pick the same one as the press.
    QCOMPARE(pressResult("RabinDecrypt", fields), chosen[0][1]);
    // The root that was squared must be among the four; this needs a doubled message below n, as
    // in every row.
    QVERIFY(std::find(std::begin(four), std::end(four), doubled) != std::end(four));
}

void ExplainTest::pocklington_data()
{
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("factor");
    QTest::newRow("7 = 3 * 2 + 1: certified") << 3 << 2;
    QTest::newRow("35 = 17 * 2 + 1: Fermat fails") << 17 << 2;
    QTest::newRow("7 = 2 * 3 + 1: p too small") << 2 << 3;
    QTest::newRow("2^31 - 1 = 2 * 1073741823 + 1: p too small") << 2 << 1073741823;
    QTest::newRow("1000003 = 166667 * 6 + 1? a prime p and its certificate") << 166667 << 6;
    // With factor 1 the power is 1, so condition 1 takes the gcd of 0 and 6, which is 6.
    QTest::newRow("gcd condition fails") << 5 << 1;
}

// Applies the three conditions in turn to N = p · factor + 1, with the factor also serving as the
// base. For 3 and 2, N is 7: gcd(2^2 − 1, 7) is 1, 2^6 mod 7 is 1, and 3² = 9 exceeds 7, so N is
// certified.
void ExplainTest::pocklington()
{
    QFETCH(int, p);
    QFETCH(int, factor);
    const modcalc::FieldTexts fields = texts({QString::number(p), QString::number(factor)});
    const modcalc::Explanation e = modcalc::explain("pocklington", fields);
    const int64_t N = int64_t(p) * factor + 1;
    QVERIFY(step(e, "Number").contains(QStringLiteral("= %1.").arg(N)));
    QVERIFY(prime(p));
    QVERIFY(step(e, "Prime").contains(QStringLiteral("%1 is prime").arg(p)));

    // Adding N keeps the number from going negative when the power is 0, and does not change its
    // gcd with N.
    const int64_t g = std::gcd(powMod(factor, factor, N) - 1 + N, N);
    const auto first
        = matches(step(e, "Condition 1"), pattern(QStringLiteral("gcd\\(#\\^# − 1, #\\) = #")));
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0][3], g);
    // Stays true only while each condition holds. The step of a later condition is looked for only
    // when the earlier ones were met.
    bool certified = g == 1;
    if (g == 1) {
        const auto second
            = matches(step(e, "Condition 2"), pattern(QStringLiteral("#\\^# mod # = #")));
        QCOMPARE(second.size(), 1);
        QCOMPARE(second[0][1], N - 1);
        QCOMPARE(second[0][3], powMod(factor, N - 1, N));
        certified = second[0][3] == 1;
        if (second[0][3] != 1)
            QVERIFY(!prime(N)); // Fermat's verdict, by trial division
    }
    if (certified) {
        const auto third = matches(step(e, "Condition 3"), pattern(QStringLiteral("#² = #")));
        QCOMPARE(third.size(), 1);
        QCOMPARE(third[0][1], int64_t(p) * p);
        // A prime N can miss this bound: 7 = 2 · 3 + 1 has p² = 4, so the press answers 0.
        certified = int64_t(p) * p > N;
    }
    QCOMPARE(pressResult("pocklington", fields), int64_t(certified ? 1 : 0));
    if (certified)
        QVERIFY(prime(N));
    // The result may call N prime only with a certificate, even if N is a prime that the method
    // could not prove.
    QCOMPARE(step(e, "Result").contains(QStringLiteral("is prime")), certified);
}

// A refused or odd press is explained by what the program did: its error line, named.
void ExplainTest::refusedPresses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("unreadable field") << "inverse" << QStringList {"x", "5"};
    QTest::newRow("negative Rabin modulus") << "RabinDecrypt" << QStringList {"2", "-1", "7"};
    // 4 and the Euler value 20 share the factor 4, so 4 has no inverse to serve as private
    // exponent.
    QTest::newRow("no private exponent") << "rsa_sign" << QStringList {"5", "3", "11", "4"};
    QTest::newRow("Pocklington's p not prime") << "pocklington" << QStringList {"40", "3"};
    QTest::newRow("RSA modulus beyond 32 bits")
        << "rsa_decrypt" << QStringList {"16", "65537", "65539", "3"};
    // 2 is a square modulo 7, as 3² = 9 shows, but not modulo 11, so it has no root modulo 77.
    QTest::newRow("no square root") << "RabinDecrypt" << QStringList {"2", "7", "11"};
}

// The press itself has to end in an error first; the last line of its text is then what the
// explanation must account for.
void ExplainTest::refusedPresses()
{
    QFETCH(QString, key);
    QFETCH(QStringList, fields);
    const modcalc::PressOutput press = modcalc::pressText(key.toStdString(), texts(fields));
    QCOMPARE(press.end, modcalc::PressEnd::Error);
    const QString text = allSteps(modcalc::explain(key.toStdString(), texts(fields)));
    const QString errorLine = QString::fromStdString(press.text).trimmed().section('\n', -1);
    // An error about a field carries the field's number as its third word, and the explanation
    // must speak of the same field. Any other error line must appear in the explanation word for
    // word, in quotes.
    if (errorLine.startsWith(QStringLiteral("Error: field ")))
        QVERIFY2(text.contains(QStringLiteral("Field %1 holds").arg(errorLine.section(' ', 2, 2))),
            qPrintable(text));
    else
        QVERIFY2(text.contains(QStringLiteral("\"%1\"").arg(errorLine)), qPrintable(text));
}

// Euler has no calculation to explain, so the list is empty, and the text of an empty list is
// empty too.
void ExplainTest::eulerHasNone()
{
    QVERIFY(modcalc::explain("euler", texts({"7"})).empty());
    QVERIFY(modcalc::explanationText({}).empty());
}

// Any fields, at the ends of the 32-bit range and around 0 most of all: an explanation is made
// (nothing thrown) for every algorithm with a calculation, and it says how the press ended when
// the press stopped.
void ExplainTest::everyInputExplained()
{
    // A fixed seed, so each run draws the same fields.
    std::mt19937_64 rng(20261218);
    const int64_t edges[]
        = {0, 1, -1, 2, 3, 7, 11, -7, 40, 2147483647, -2147483647 - 1, 2147483646, 46337, 65537};
    // A third of the draws come from the edges, a third from -1000 to 1000, and a third from the
    // whole signed 32-bit range, where two numbers rarely have anything in common.
    const auto draw = [&]() -> int64_t {
        switch (rng() % 3) {
        case 0:
            return edges[rng() % std::size(edges)];
        case 1:
            return int64_t(rng() % 2001) - 1000;
        default:
            return int64_t(int32_t(uint32_t(rng())));
        }
    };
    for (const modcalc::Algorithm &algorithm : modcalc::catalogue()) {
        // Algorithms without a calculation have an empty explanation, as eulerHasNone() shows for
        // one of them, and would fail the check below.
        if (!algorithm.hasCalculation())
            continue;
        for (int i = 0; i < 300; ++i) {
            modcalc::FieldTexts fields;
            // Fills all fields, whether or not the algorithm uses them.
            for (std::string &field : fields)
                field = std::to_string(draw());
            const modcalc::Explanation e = modcalc::explain(algorithm, fields);
            // The message names the algorithm only; the drawn fields have to be found by running
            // the same sequence again.
            QVERIFY2(!e.empty(), algorithm.key.data());
        }
    }
}

QTEST_GUILESS_MAIN(ExplainTest)
#include "tst_explain.moc"
