// SPDX-License-Identifier: GPL-3.0-or-later
#include "intmath.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace intmath {

// Euclid's algorithm on unsigned magnitudes, so INT64_MIN needs no special case. When |a| < |b|
// the first round only swaps the pair.
uint64_t gcd(int64_t a, int64_t b)
{
    uint64_t x = magnitude(a);
    uint64_t y = magnitude(b);
    while (y != 0) {
        const uint64_t r = x % y;
        x = y;
        y = r;
    }
    return x;
}

int64_t powRem(int64_t factor, int64_t base, int64_t exponent, int64_t modulus)
{
    if (exponent < 0)
        throw CalculationStopped(stopReason::negativeExponent);
    if (modulus == 0)
        throw CalculationStopped(stopReason::divisionByZero);

    // Work on magnitudes below |modulus| <= 2^32, so every product stays below 2^64.
    const uint64_t m = magnitude(modulus);
    // With a modulus of 1 or -1 this is already 0, so the loop is skipped and the result is 0 even
    // for exponent 0.
    uint64_t acc = magnitude(factor) % m;
    uint64_t b = magnitude(base) % m;
    // Throughout, acc * b^e stays congruent to |factor * base^exponent| mod m. For 3^5 mod 7, acc
    // goes 1, 3, 3, 5 while b goes 3, 2, 4. A zero acc can never change again, so the loop may
    // stop early.
    for (uint64_t e = static_cast<uint64_t>(exponent); e != 0 && acc != 0; e >>= 1) {
        if (e & 1)
            acc = acc * b % m;
        b = b * b % m;
    }
    if (acc == 0)
        return 0;
    // A negative base contributes its sign only under an odd exponent: (-2)^3 rem 5 has residue 3
    // and returns -3.
    const bool negative = (factor < 0) != (base < 0 && (exponent & 1) != 0);
    return negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
}

int bitLength(uint32_t v)
{
    return std::bit_width(v);
}

std::vector<uint32_t> divisors(uint32_t n)
{
    std::vector<uint32_t> result {1};
    if (n <= 1)
        return result;
    uint32_t rest = n;
    auto addPrimePower = [&result](uint32_t p, int multiplicity) {
        // Fixed before anything is appended, so each power of p multiplies only the divisors free
        // of p. For 12, {1} grows to {1, 2, 4}, then 3 adds 3, 6 and 12.
        const size_t before = result.size();
        uint64_t power = 1;
        for (int k = 0; k < multiplicity; ++k) {
            power *= p;
            for (size_t i = 0; i < before; ++i)
                result.push_back(static_cast<uint32_t>(result[i] * power));
        }
    };
    // The bound shrinks along with rest. A composite p never divides rest, because its prime
    // factors were divided out earlier.
    for (uint32_t p = 2; uint64_t(p) * p <= rest; p += (p == 2 ? 1 : 2)) {
        int multiplicity = 0;
        while (rest % p == 0) {
            rest /= p;
            ++multiplicity;
        }
        if (multiplicity > 0)
            addPrimePower(p, multiplicity);
    }
    // What remains has no divisor up to its square root, so it is a single prime.
    if (rest > 1)
        addPrimePower(rest, 1);
    std::sort(result.begin(), result.end());
    return result;
}

bool isPrime(int64_t n)
{
    if (n < 2)
        return false;
    if (n < 4)
        return true;
    if (n % 2 == 0)
        return false;
    // d <= n / d rather than d * d <= n: the square would overflow for n near INT64_MAX.
    for (int64_t d = 3; d <= n / d; d += 2) {
        if (n % d == 0)
            return false;
    }
    return true;
}

int64_t positiveInverse(int64_t value, int64_t modulus)
{
    // The loop below would end with 0 here, but the result must be positive.
    if (modulus == 1)
        return 1;
    int64_t previousR = (value % modulus + modulus) % modulus, currentR = modulus;
    int64_t previousA = 1, currentA = 0;
    // Each R stays congruent to its A times value, so when currentR reaches 0, previousR is the
    // gcd, 1, and previousA the inverse. For 3 mod 7, previousA ends at -2, which the return lifts
    // to 5.
    while (currentR != 0) {
        const int64_t quotient = previousR / currentR;
        const int64_t nextR = previousR - quotient * currentR;
        const int64_t nextA = previousA - quotient * currentA;
        previousR = currentR;
        currentR = nextR;
        previousA = currentA;
        currentA = nextA;
    }
    return (previousA % modulus + modulus) % modulus;
}

std::pair<uint64_t, uint64_t> wideProduct(uint64_t x, uint32_t y)
{
    const uint64_t low = (x & 0xffffffffu) * y;
    const uint64_t high = (x >> 32) * y;
    const uint64_t sum = low + (high << 32); // wraps; the carry goes to the high half
    // The sum wrapped exactly when it came out smaller than one of its addends.
    return {(high >> 32) + (sum < low ? 1 : 0), sum};
}

namespace {
int sign(int64_t v)
{
    return (v > 0) - (v < 0);
}
} // namespace

// The residue comes from modular arithmetic, the sign from comparing the two products exactly.
int32_t remainderOfSum(int64_t u, int32_t v, int64_t w, int32_t z, int32_t n)
{
    if (n == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    const uint64_t m = magnitude(n);
    // Floor residue of one product, in 0 .. m - 1, from its exact truncating remainder.
    auto residue = [n, m](int64_t x, int32_t y) {
        // Exponent 1 makes this x * y rem n, reduced without ever forming the wide product.
        const int64_t r = powRem(x, y, 1, n);
        return r < 0 ? static_cast<uint64_t>(r + static_cast<int64_t>(m))
                     : static_cast<uint64_t>(r);
    };
    const uint64_t floorResidue = (residue(u, v) + residue(w, z)) % m;
    if (floorResidue == 0)
        return 0;

    const int first = sign(u) * sign(v);
    const int second = sign(w) * sign(z);
    int total = first != 0 ? first : second;
    // Only opposite signs need the magnitudes; the pairs compare by high half first.
    if (first != 0 && second != 0 && first != second) {
        const auto a = wideProduct(magnitude(u), static_cast<uint32_t>(magnitude(v)));
        const auto b = wideProduct(magnitude(w), static_cast<uint32_t>(magnitude(z)));
        total = a > b ? first : second; // equal products would sum to 0, whose residue is 0
    }
    // A negative sum needs the residue moved below zero: 3 * 1 + (-10) * 1 by 5 has floor residue
    // 3 and returns -2.
    return total > 0
        ? static_cast<int32_t>(floorResidue)
        : static_cast<int32_t>(static_cast<int64_t>(floorResidue) - static_cast<int64_t>(m));
}

// Bases -1, 0 and 1 never overflow, so they are answered without a loop; for any other base the
// product overflows within 63 steps.
std::optional<int64_t> exactPower(int64_t base, int64_t exponent)
{
    // Tested before the zero base, so that 0^0 gives 1.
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

int64_t truncateToInt64(double value)
{
    constexpr double two63 = 9223372036854775808.0;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= two63)
        return INT64_MAX;
    // Strict, because -2^63 itself is representable and converts exactly.
    if (value < -two63)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace intmath
