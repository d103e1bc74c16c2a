// SPDX-License-Identifier: GPL-3.0-or-later
// Pocklington's primality certificate for N = prime * factor + 1: the gcd, Fermat and size
// conditions, each printing one line.
#include "calculations.h"

#include "calculationstopped.h"
#include "intmath.h"
#include "numbertext.h"

#include <cmath>
#include <optional>

namespace modcalc {

namespace {

using numbertext::concat;

// N = prime * factor + 1 in 32-bit arithmetic; each condition forms it for itself. Through
// calculatePocklington it is exact (the product is checked first), but the conditions keep
// their own 32-bit rules for the callers that test them one by one.
int32_t pocklingtonN(int prime, int factor)
{
    return intmath::wrapAdd(intmath::wrapMul(prime, factor), 1);
}

} // namespace

// The theorem certifies N only through a prime factor of N - 1: with a composite in its place the
// three conditions can all hold for a composite N (40 and 3 would "certify" 121), so nothing is
// tested then. Nor when N = prime * factor + 1 leaves 32 bits: the wrapped N that the conditions
// would test is not prime * factor + 1 (77261 and 55592 would "certify" 126217 = 7 * 13 * 19 * 73).
bool calculatePocklington(Trace &trace, int prime, int factor)
{
    if (!isPrime(prime))
        throw CalculationStopped(stopReason::notPrime(prime));
    if (!intmath::fitsInt32(int64_t(prime) * factor + 1))
        throw CalculationStopped(stopReason::pocklingtonNotInteger(prime, factor));
    return pocklingtonFirstTest(trace, prime, factor) && pocklingtonSecondTest(trace, prime, factor)
        && pocklingtonThirdTest(trace, prime, factor);
}

// gcd(factor^e - 1, N) = 1 with e = (prime * factor) / prime. The line shows factor^e - 1
// itself while that fits in 64 bits; beyond, it shows r - 1 with r the truncating remainder of
// the power by N, which is congruent to it and so has the same gcd with N. Either way the
// verdict is exact.
bool pocklingtonFirstTest(Trace &trace, int prime, int factor)
{
    const int32_t e = intmath::div32(intmath::wrapMul(prime, factor), prime);
    const int32_t n = pocklingtonN(prime, factor);
    if (n == 0)
        throw CalculationStopped(stopReason::divisionByZero);

    int64_t shown = 0; // v - 1, or r - 1
    if (e < 0) {
        // A negative power is a fraction (or +-1): its truncation is -1, 0 or 1.
        const double v = std::pow(static_cast<double>(factor), static_cast<double>(e));
        const int64_t whole = intmath::truncateToInt64(v);
        shown = whole == INT64_MIN ? INT64_MAX : whole - 1;
    } else {
        const std::optional<int64_t> v = intmath::exactPower(factor, e);
        if (v && *v != INT64_MIN)
            shown = *v - 1;
        else
            shown = intmath::powRem(1, factor, e, n) - 1;
    }
    const int64_t g = static_cast<int64_t>(intmath::gcd(shown, n));
    trace.print(concat("gcd of ", shown, ' ', n, " is ", g, '\n'));
    return g == 1;
}

// factor^(N - 1) rem N = 1. For N - 1 below 2 no multiplication is made and the value stays the
// unreduced factor.
bool pocklingtonSecondTest(Trace &trace, int prime, int factor)
{
    const int64_t n = pocklingtonN(prime, factor);
    const int64_t e = n - 1;
    const int64_t w = e >= 2 ? intmath::powRem(1, factor, e, n) : int64_t(factor);
    trace.print(concat(factor, " ^ ", e, " % ", n, " = ", w, '\n'));
    return w == 1;
}

// prime > sqrt(N), compared in double precision; a negative N has no root and fails.
bool pocklingtonThirdTest(Trace &trace, int prime, int factor)
{
    const double root = std::sqrt(static_cast<double>(pocklingtonN(prime, factor)));
    trace.print(concat(prime, " > ", numbertext::general6(root), '\n'));
    return static_cast<double>(prime) > root;
}

} // namespace modcalc
