// SPDX-License-Identifier: GPL-3.0-or-later
// gcd, primality and the traced modular power.
#include "calculations.h"

#include "intmath.h"
#include "numbertext.h"

namespace modcalc {

using numbertext::concat;

// Thin layer between the catalogue and intmath for gcd, primality and the modular power. Only the
// power writes to the trace: one line with its operands and result.
int64_t gcd(int a, int b)
{
    return static_cast<int64_t>(intmath::gcd(a, b));
}

bool isPrime(int n)
{
    return intmath::isPrime(n);
}

int64_t calculatePower(Trace &trace, int factor, int base, int exponent, int modulus)
{
    const int64_t result = intmath::powRem(factor, base, exponent, modulus);
    // Printed after the computation, since the line ends with the result.
    trace.print(concat(factor, '*', base, " ^ ", exponent, " % ", modulus, " = ", result, '\n'));
    return result;
}

} // namespace modcalc
