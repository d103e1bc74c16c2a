// SPDX-License-Identifier: GPL-3.0-or-later
#include "intmath.h"

#include <algorithm>
#include <bit>

namespace intmath {

// Integer helpers without shared state. gcd() and powRem() compute on unsigned magnitudes, and
// powRem() restores the sign last; divisors() and isPrime() use trial division. gcd() returns 0
// only when both arguments are 0.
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
    uint64_t acc = magnitude(factor) % m;
    uint64_t b = magnitude(base) % m;
    // Square and multiply, lowest bit first: for 3^5 mod 7, acc goes 1, 3, 3, 5 while b goes 3, 2,
    // 4. A zero acc cannot change again, so the loop ends early.
    for (uint64_t e = static_cast<uint64_t>(exponent); e != 0 && acc != 0; e >>= 1) {
        if (e & 1)
            acc = acc * b % m;
        b = b * b % m;
    }
    if (acc == 0)
        return 0;
    // The sign is the exact product's, as with %: -2 * 3 with modulus 4 gives -2. The modulus's
    // sign plays no part.
    const bool negative = (factor < 0) != (base < 0 && (exponent & 1) != 0);
    return negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
}

int bitLength(uint32_t v)
{
    return std::bit_width(v);
}

// Both 0 and 1 give {1}.
std::vector<uint32_t> divisors(uint32_t n)
{
    std::vector<uint32_t> result {1};
    if (n <= 1)
        return result;
    uint32_t rest = n;
    auto addPrimePower = [&result](uint32_t p, int multiplicity) {
        // Only divisors found before this prime are multiplied: for 12, {1} gains 2 and 4, then 3,
        // 6 and 12.
        const size_t before = result.size();
        uint64_t power = 1;
        for (int k = 0; k < multiplicity; ++k) {
            power *= p;
            for (size_t i = 0; i < before; ++i)
                result.push_back(static_cast<uint32_t>(result[i] * power));
        }
    };
    for (uint32_t p = 2; uint64_t(p) * p <= rest; p += (p == 2 ? 1 : 2)) {
        int multiplicity = 0;
        while (rest % p == 0) {
            rest /= p;
            ++multiplicity;
        }
        if (multiplicity > 0)
            addPrimePower(p, multiplicity);
    }
    // With all factors up to its root divided out, a rest above 1 is prime.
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

} // namespace intmath
