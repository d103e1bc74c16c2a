// SPDX-License-Identifier: GPL-3.0-or-later
// Multiplicative order and the smallest primitive element.
#include "calculations.h"

#include "calculationstopped.h"
#include "intmath.h"

#include <vector>

namespace modcalc {

namespace {

// calculateOrder with the divisors of euler already known, so a search over many elements
// factors euler only once.
int orderAmongDivisors(
    Trace &trace, int element, int modulus, int euler, const std::vector<uint32_t> &eulerDivisors)
{
    // A zero modulus stops the calculation whatever the other arguments, before the gcd test.
    if (modulus == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    if (gcd(element, modulus) != 1)
        return 0;
    const int half = euler / 2;
    if (half <= 0)
        return euler;

    // The exponents worth trying are 1 and the divisors of euler up to euler / 2: the order of
    // an element divides the group order, so every other exponent would print nothing anyway.
    // euler itself is never tried.
    for (const uint32_t d : eulerDivisors) {
        if (d > static_cast<uint32_t>(half))
            break;
        const int exponent = static_cast<int>(d);
        if (calculatePower(trace, 1, element, exponent, modulus) == 1)
            return exponent;
    }
    return euler;
}

} // namespace

int calculateOrder(Trace &trace, int element, int modulus, int euler)
{
    // Only a search (euler >= 2) needs the divisors; smaller Euler values answer at once.
    const std::vector<uint32_t> eulerDivisors
        = euler >= 2 ? intmath::divisors(static_cast<uint32_t>(euler)) : std::vector<uint32_t> {};
    return orderAmongDivisors(trace, element, modulus, euler, eulerDivisors);
}

int calculatePrimitivElement(Trace &trace, int euler, int modulus)
{
    trace.print("Number of Primitive Elements = Euler(Euler(Prime)).\n");
    trace.print("% of Primitives Elements = Above Number / Euler(Prim).\n");
    if (euler <= 1)
        return 0;

    const std::vector<uint32_t> eulerDivisors = intmath::divisors(static_cast<uint32_t>(euler));
    // 64-bit counter: euler may be INT_MAX, and the loop must end after trying it.
    for (int64_t candidate = 2; candidate <= euler; ++candidate) {
        const int element = static_cast<int>(candidate);
        if (orderAmongDivisors(trace, element, modulus, euler, eulerDivisors) == euler)
            return element;
    }
    return 0;
}

} // namespace modcalc
