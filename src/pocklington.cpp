// SPDX-License-Identifier: GPL-3.0-or-later
// Pocklington's primality certificate for N = prime * factor + 1: the gcd, Fermat and size
// conditions, each printing one line.
#include "mainwindow.h"

#include "intmath.h"

#include <cmath>
#include <optional>

namespace {

// N = prime * factor + 1 in 32-bit arithmetic; each condition forms it for itself.
int32_t pocklingtonN(int prime, int factor)
{
    return intmath::wrapAdd(intmath::wrapMul(prime, factor), 1);
}

// base^exponent (exponent >= 0) when it fits in a signed 64-bit integer, else nothing.
// 0^0 is 1. Bases -1, 0 and 1 never overflow, so they are answered without a loop; for any
// other base the product overflows within 63 steps.
std::optional<int64_t> exactPower(int64_t base, int64_t exponent)
{
    if (exponent == 0 || base == 1)
        return 1;
    if (base == 0)
        return 0;
    if (base == -1)
        return (exponent & 1) ? -1 : 1;
    int64_t v = 1;
    for (int64_t k = 0; k < exponent; ++k) {
        if (__builtin_mul_overflow(v, base, &v))
            return std::nullopt;
    }
    return v;
}

// The fraction-dropping conversion of a double to a signed 64-bit integer. Out of range the
// value saturates and a NaN gives 0, so the conversion is always defined.
int64_t truncateToInt64(double value)
{
    constexpr double two63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= two63)
        return INT64_MAX;
    if (value < -two63)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace

// The theorem certifies N only through a prime factor of N - 1: with a composite in its place the
// three conditions can all hold for a composite N (40 and 3 would "certify" 121), so nothing is
// tested then.
int MainWindow::calculatePocklington(int prime, int factor)
{
    if (calculateIsPrime(prime) == 0)
        throw CalculationStopped(QString::number(prime).toStdString() + " is not prime");
    if (PocklingtonFirstTest(prime, factor) == 0)
        return 0;
    if (PocklingtonSecondTest(prime, factor) == 0)
        return 0;
    return PocklingtonThirdTest(prime, factor);
}

// gcd(factor^e - 1, N) = 1 with e = (prime * factor) / prime. The line shows factor^e - 1
// itself while that fits in 64 bits; beyond, it shows r - 1 with r the truncating remainder of
// the power by N, which is congruent to it and so has the same gcd with N. Either way the
// verdict is exact.
int MainWindow::PocklingtonFirstTest(int prime, int factor)
{
    const int32_t e = intmath::div32(intmath::wrapMul(prime, factor), prime);
    const int32_t n = pocklingtonN(prime, factor);
    if (n == 0)
        throw CalculationStopped(stopReason::divisionByZero);

    int64_t shown = 0; // v - 1, or r - 1
    if (e < 0) {
        // A negative power is a fraction (or +-1): its truncation is -1, 0 or 1.
        const double v = std::pow(static_cast<double>(factor), static_cast<double>(e));
        const int64_t whole = truncateToInt64(v);
        shown = whole == INT64_MIN ? INT64_MAX : whole - 1;
    } else {
        const std::optional<int64_t> v = exactPower(factor, e);
        if (v && *v != INT64_MIN)
            shown = *v - 1;
        else
            shown = intmath::powRem(1, factor, e, n) - 1;
    }
    const int64_t g = static_cast<int64_t>(intmath::gcd(shown, n));
    print(QLatin1String("gcd of ") + QString::number(shown) + QLatin1Char(' ') + QString::number(n)
        + QLatin1String(" is ") + QString::number(g) + QLatin1Char('\n'));
    return g == 1 ? 1 : 0;
}

// factor^(N - 1) rem N = 1. For N - 1 below 2 no multiplication is made and the value stays the
// unreduced factor.
int MainWindow::PocklingtonSecondTest(int prime, int factor)
{
    const int64_t n = pocklingtonN(prime, factor);
    const int64_t e = n - 1;
    const int64_t w = e >= 2 ? intmath::powRem(1, factor, e, n) : int64_t(factor);
    print(QString::number(factor) + QLatin1String(" ^ ") + QString::number(e) + QLatin1String(" % ")
        + QString::number(n) + QLatin1String(" = ") + QString::number(w) + QLatin1Char('\n'));
    return w == 1 ? 1 : 0;
}

// prime > sqrt(N), compared in double precision; a negative N has no root and fails.
int MainWindow::PocklingtonThirdTest(int prime, int factor)
{
    const double root = std::sqrt(static_cast<double>(pocklingtonN(prime, factor)));
    print(QString::number(prime) + QLatin1String(" > ") + QString::number(root, 'g', 6)
        + QLatin1Char('\n'));
    return static_cast<double>(prime) > root ? 1 : 0;
}
