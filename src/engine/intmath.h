// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Integer helpers behind every calculation. The calculator's numbers are 32-bit two's-complement
// values whose sums, differences, products and shifts wrap, and whose remainders are truncating
// (the sign of the dividend). C++ leaves signed overflow, INT_MIN % -1 and division by zero
// undefined, so all such arithmetic goes through here. Standard C++ only, like every calculation.
// The helpers that divide or raise to a power stop the calculation by throwing
// modcalc::CalculationStopped (calculationstopped.h) on a zero divisor or modulus and on a
// negative exponent; the others never throw.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "calculationstopped.h"

namespace intmath {

using modcalc::CalculationStopped;
namespace stopReason = modcalc::stopReason;

// --- 32-bit wrap-around, computed on the unsigned pattern so it never overflows a signed type.
constexpr int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Bits shifted past bit 31 are lost; shift must be 0..31.
constexpr int32_t wrapShl(int32_t a, int shift)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << shift);
}

// Whether an exactly computed value is one of the calculator's 32-bit numbers.
constexpr bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// --- Truncating division and remainder. A zero divisor stops the calculation.
constexpr int32_t rem32(int32_t a, int32_t b)
{
    if (b == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    if (b == -1)
        return 0; // INT_MIN % -1 would trap
    return a % b;
}
constexpr int64_t rem64(int64_t a, int64_t b)
{
    if (b == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    if (b == -1)
        return 0;
    return a % b;
}
// INT_MIN / -1 wraps to INT_MIN, like the rest of the 32-bit arithmetic.
constexpr int32_t div32(int32_t a, int32_t b)
{
    if (b == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    if (b == -1)
        return wrapSub(0, a);
    return a / b;
}

// Magnitude of any 64-bit value, INT64_MIN included.
constexpr uint64_t magnitude(int64_t v)
{
    return v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Greatest common divisor of the magnitudes (never negative); gcd(a, 0) = |a|, gcd(0, 0) = 0.
uint64_t gcd(int64_t a, int64_t b);

// The truncating remainder of the exact value factor * base^exponent by modulus: its magnitude is
// |factor * base^exponent| mod |modulus| and it carries the sign of factor * base^exponent (or is
// 0). That is exactly what repeated "v = (v * base) % modulus" steps produce, computed here by
// square-and-multiply. base^0 is 1. |modulus| must not exceed 2^32.
// Throws on a negative exponent and on a zero modulus.
int64_t powRem(int64_t factor, int64_t base, int64_t exponent, int64_t modulus);

// Number of significant base-2 digits of v >= 1 (1 for 1, 2 for 2 and 3, ...).
int bitLength(uint32_t v);

// Every divisor of n >= 1 in ascending order, from one trial-division factorisation.
std::vector<uint32_t> divisors(uint32_t n);

// Primality of n by trial division up to its square root; n < 2 is not prime.
bool isPrime(int64_t n);

// The smallest positive a with value * a = 1 (mod modulus), for modulus >= 1 and value coprime
// to it (a = 1 when modulus is 1), by the extended Euclidean algorithm. Every intermediate stays
// below the modulus in magnitude.
int64_t positiveInverse(int64_t value, int64_t modulus);

// x * y exactly, as its high and low 64-bit halves.
std::pair<uint64_t, uint64_t> wideProduct(uint64_t x, uint32_t y);

// The truncating remainder by n of the exact value u * v + w * z, which with u and w as large as
// 2^62 needs up to 95 bits. Throws on a zero n.
int32_t remainderOfSum(int64_t u, int32_t v, int64_t w, int32_t z, int32_t n);

// base^exponent (exponent >= 0) when it fits in a signed 64-bit integer, else nothing. 0^0 is 1.
std::optional<int64_t> exactPower(int64_t base, int64_t exponent);

// The fraction-dropping conversion of a double to a signed 64-bit integer, defined everywhere:
// out of range the value saturates and a NaN gives 0.
int64_t truncateToInt64(double value);

} // namespace intmath
