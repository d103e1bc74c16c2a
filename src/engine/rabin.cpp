// SPDX-License-Identifier: GPL-3.0-or-later
// Rabin encryption with the doubled-bits redundancy, the mirror test that recognises it, and
// decryption through the four square roots.
#include "calculations.h"

#include "calculationstopped.h"
#include "intmath.h"
#include "numbertext.h"

#include <string>

namespace modcalc {

namespace {

using numbertext::concat;

std::string decimalAndBase2(int64_t v)
{
    return concat(v, " / ", numbertext::base2(v));
}

// Bit length of a positive value; 0 and negative values count as having none.
int significantBits(int32_t v)
{
    return v >= 1 ? intmath::bitLength(static_cast<uint32_t>(v)) : 0;
}

// p * a + q * b = 1. b is 64-bit: for q = 1 or -1 the exact pair needs more than 32 bits.
struct BezoutPair
{
    int32_t a;
    int64_t b;
};

// Bounded search first: pairs (a, k) with p*a - q*k = 1, a run for one a stopping once the
// difference is no longer positive or k reaches 1000. The 32-bit difference can also reach 1
// through wrap-around; such a pair is no identity, and roots combined with it would be wrong.
// Then, and past the search's bounds (primes above about a thousand), the pair is found exactly.
BezoutPair bezoutPair(int32_t p, int32_t q)
{
    int32_t a = 1;
    int32_t k = 1;
    bool found = false;
    while (!found && a < 1000) {
        const int32_t pa = intmath::wrapMul(p, a);
        for (k = 1;; ++k) {
            const int32_t t = intmath::wrapSub(pa, intmath::wrapMul(q, k));
            if (t == 1) {
                found = true;
                break;
            }
            if (t <= 0 || k == 1000)
                break;
        }
        if (!found)
            ++a;
    }
    if (found && int64_t(p) * a - int64_t(q) * k == 1)
        return {a, -int64_t(k)};

    if (q == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    if (intmath::gcd(p, q) != 1)
        throw CalculationStopped(stopReason::notCoprime(p, q));
    a = static_cast<int32_t>(
        intmath::positiveInverse(p, static_cast<int64_t>(intmath::magnitude(q))));
    return {a, (1 - int64_t(p) * a) / q}; // exact
}

// The power gives a square root of the cryptogram only when it is a square modulo a prime that
// is 3 mod 4.
int32_t rootCandidate(Trace &trace, int32_t cryptogram, int32_t prime)
{
    return static_cast<int32_t>(
        calculatePower(trace, 1, cryptogram, intmath::wrapAdd(prime, 1) >> 2, prime));
}

// Anything but a true root would be combined into a meaningless result.
void requireSquareRoot(int32_t cryptogram, int64_t root, int32_t modulus)
{
    if (intmath::rem64(root * root - cryptogram, modulus) != 0)
        throw CalculationStopped(stopReason::noSquareRoot(cryptogram, modulus));
}

} // namespace

// The message gets its own base-2 digits appended (the doubled number), which is then squared
// modulo the modulus. Bits pushed past bit 31 by the doubling are lost.
int calculateRabinCrypt(Trace &trace, int message, int modulus)
{
    const int32_t doubled
        = intmath::wrapAdd(message, intmath::wrapShl(message, significantBits(message)));
    const int64_t square = int64_t(doubled) * doubled; // at most 2^62
    const int64_t cryptogram = intmath::rem64(square, modulus); // a zero modulus stops here
    trace.print(concat("Number: ", decimalAndBase2(message), '\n'));
    trace.print(concat("Doubled Number: ", decimalAndBase2(doubled), '\n'));
    trace.print(
        concat(doubled, '*', doubled, '%', modulus, '=', decimalAndBase2(cryptogram), '\n'));
    return static_cast<int>(cryptogram);
}

// A value is mirrored when its even number of digits splits into two equal halves. An odd
// digit count is rejected silently; 0 and negative values are split with an empty back half,
// so 0 counts as mirrored and a negative value does not.
bool isMirrored(Trace &trace, int value)
{
    const int bits = significantBits(value);
    if (bits % 2 != 0)
        return false;
    const int half = bits / 2;
    const int32_t front = value >> half;
    const int32_t back = value ^ intmath::wrapShl(front, half);
    trace.print(concat("number: ", decimalAndBase2(value), '\n'));
    trace.print(concat("front: ", decimalAndBase2(front), '\n'));
    trace.print(concat("back: ", decimalAndBase2(back), '\n'));
    return front == back;
}

// The front half of a value with an even number of digits; 0 for an odd count, and 0 and
// negative values unchanged.
int halfNumber(int value)
{
    if (value <= 0)
        return value;
    const int bits = significantBits(value);
    if (bits % 2 != 0)
        return 0;
    return value >> (bits / 2);
}

// n = p * q must be a 32-bit integer and not negative. Then the Bezout pair of p and q, square
// roots modulo p and q, the four roots modulo n by the Chinese remainder theorem, and the first
// mirrored root among x, y, ix, iy stripped to its front half (-1 when none is mirrored).
int calculateRabinDeCrypt(Trace &trace, int cryptogram, int p, int q)
{
    using intmath::wrapAdd, intmath::wrapMul, intmath::wrapSub;

    // Before anything else: roots modulo a wrapped n would be roots for no key that was keyed.
    if (!intmath::fitsInt32(int64_t(p) * q))
        throw CalculationStopped(stopReason::modulusNotInteger(p, q));

    const BezoutPair pair = bezoutPair(p, q);
    // The identity line keeps 32-bit products and sum, like every other 32-bit line.
    const int32_t identity = wrapAdd(
        wrapMul(p, pair.a), wrapMul(q, static_cast<int32_t>(static_cast<uint64_t>(pair.b))));
    trace.print(concat(p, " * ", pair.a, " + ", q, " * ", pair.b, " = ", identity, '\n'));

    const int32_t r = rootCandidate(trace, cryptogram, p);
    const int32_t s = rootCandidate(trace, cryptogram, q);
    requireSquareRoot(cryptogram, r, p);
    requireSquareRoot(cryptogram, s, q);
    trace.print(concat("a ", pair.a, " / b ", pair.b, '\n'));
    trace.print(concat("r ", r, " / s ", s, '\n'));

    // A negative n, which only p or q = -1 brings this far (any other negative p or q stops at
    // its negative exponent), has no roots to combine: they would be lifted by adding n, which
    // moves them away from the range instead of into it and past 32 bits for a large |n|, so a
    // number shown as a root need not square to the cryptogram (-1 and 2147441099 showed one for
    // 1825278790).
    if (int64_t(p) * q < 0)
        throw CalculationStopped(stopReason::modulusNegative(p, q));

    // x = q*b*r + p*a*s and y = p*a*s - q*b*r exactly (a 32-bit n does not keep the products
    // from needing more), each reduced by n and lifted into range once.
    const int32_t n = wrapMul(p, q); // exact, checked above
    const int64_t pa = int64_t(p) * pair.a;
    const int64_t qb = int64_t(q) * pair.b;
    auto liftIntoRange = [n](int32_t v) { return v < 0 ? wrapAdd(v, n) : v; };
    const int32_t x = liftIntoRange(intmath::remainderOfSum(qb, r, pa, s, n));
    const int32_t y = liftIntoRange(intmath::remainderOfSum(pa, s, -qb, r, n));
    const int32_t ix = wrapSub(n, x);
    const int32_t iy = wrapSub(n, y);
    trace.print(concat("x: ", decimalAndBase2(x), '\n'));
    trace.print(concat("ix: ", decimalAndBase2(ix), '\n'));
    trace.print(concat("y: ", decimalAndBase2(y), '\n'));
    trace.print(concat("iy: ", decimalAndBase2(iy), '\n'));

    for (const int32_t root : {x, y, ix, iy}) {
        if (isMirrored(trace, root))
            return halfNumber(root);
    }
    return -1;
}

} // namespace modcalc
