// SPDX-License-Identifier: GPL-3.0-or-later
// Rabin encryption with the doubled-bits redundancy, the mirror test that recognises it, and
// decryption through the four square roots.
#include "mainwindow.h"

#include "intmath.h"

#include <utility>

namespace {

QString decimalAndBase2(int64_t v)
{
    return QString::number(v) + QLatin1String(" / ") + intmath::base2(v);
}

// Bit length of a positive value; 0 and negative values count as having none.
int significantBits(int32_t v)
{
    return v >= 1 ? intmath::bitLength(static_cast<uint32_t>(v)) : 0;
}

// The smallest positive a with p * a = 1 (mod m), for m >= 1 and p coprime to m (a = 1 when m is
// 1), by the extended Euclidean algorithm. Every value stays below m in magnitude.
int64_t smallestInverse(int64_t p, int64_t m)
{
    if (m == 1)
        return 1;
    int64_t previousR = (p % m + m) % m, currentR = m;
    int64_t previousA = 1, currentA = 0;
    while (currentR != 0) {
        const int64_t quotient = previousR / currentR;
        const int64_t nextR = previousR - quotient * currentR;
        const int64_t nextA = previousA - quotient * currentA;
        previousR = currentR;
        currentR = nextR;
        previousA = currentA;
        currentA = nextA;
    }
    return (previousA % m + m) % m;
}

// x * y as its high and low 64-bit halves.
std::pair<uint64_t, uint64_t> wideProduct(uint64_t x, uint32_t y)
{
    const uint64_t low = (x & 0xffffffffu) * y;
    const uint64_t high = (x >> 32) * y;
    const uint64_t sum = low + (high << 32); // wraps; the carry goes to the high half
    return {(high >> 32) + (sum < low ? 1 : 0), sum};
}

int sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

// The truncating remainder by n of the exact value u * v + w * z. With u and w as large as 2^62
// that value needs up to 95 bits: its residue comes from modular arithmetic, its sign from
// comparing the two products exactly.
int32_t remainderOfSum(int64_t u, int32_t v, int64_t w, int32_t z, int32_t n)
{
    if (n == 0)
        throw CalculationStopped(stopReason::divisionByZero);
    const uint64_t m = intmath::magnitude(n);
    // Floor residue of one product, in 0 .. m - 1, from its exact truncating remainder.
    auto residue = [n, m](int64_t x, int32_t y) {
        const int64_t r = intmath::powRem(x, y, 1, n);
        return r < 0 ? static_cast<uint64_t>(r + static_cast<int64_t>(m))
                     : static_cast<uint64_t>(r);
    };
    const uint64_t floorResidue = (residue(u, v) + residue(w, z)) % m;
    if (floorResidue == 0)
        return 0;

    const int first = sign(u) * sign(v);
    const int second = sign(w) * sign(z);
    int total = first != 0 ? first : second;
    if (first != 0 && second != 0 && first != second) {
        const auto a
            = wideProduct(intmath::magnitude(u), static_cast<uint32_t>(intmath::magnitude(v)));
        const auto b
            = wideProduct(intmath::magnitude(w), static_cast<uint32_t>(intmath::magnitude(z)));
        total = a > b ? first : second; // equal products would sum to 0, whose residue is 0
    }
    return total > 0
        ? static_cast<int32_t>(floorResidue)
        : static_cast<int32_t>(static_cast<int64_t>(floorResidue) - static_cast<int64_t>(m));
}

} // namespace

// The message gets its own base-2 digits appended (the doubled number), which is then squared
// modulo the modulus. Bits pushed past bit 31 by the doubling are lost.
int MainWindow::calculateRabinCrypt(int message, int modulus)
{
    const int32_t doubled
        = intmath::wrapAdd(message, intmath::wrapShl(message, significantBits(message)));
    const int64_t square = int64_t(doubled) * doubled; // at most 2^62
    const int64_t cryptogram = intmath::rem64(square, modulus); // a zero modulus stops here
    print(QLatin1String("Number: ") + decimalAndBase2(message) + QLatin1Char('\n'));
    print(QLatin1String("Doubled Number: ") + decimalAndBase2(doubled) + QLatin1Char('\n'));
    print(QString::number(doubled) + QLatin1Char('*') + QString::number(doubled) + QLatin1Char('%')
        + QString::number(modulus) + QLatin1Char('=') + decimalAndBase2(cryptogram)
        + QLatin1Char('\n'));
    return static_cast<int>(cryptogram);
}

// A value is mirrored when its even number of digits splits into two equal halves. An odd
// digit count is rejected silently; 0 and negative values are split with an empty back half,
// so 0 counts as mirrored and a negative value does not.
int MainWindow::isMirrored(int value)
{
    const int bits = significantBits(value);
    if (bits % 2 != 0)
        return 0;
    const int half = bits / 2;
    const int32_t front = value >> half;
    const int32_t back = value ^ intmath::wrapShl(front, half);
    print(QLatin1String("number: ") + decimalAndBase2(value) + QLatin1Char('\n'));
    print(QLatin1String("front: ") + decimalAndBase2(front) + QLatin1Char('\n'));
    print(QLatin1String("back: ") + decimalAndBase2(back) + QLatin1Char('\n'));
    return front == back ? 1 : 0;
}

// The front half of a value with an even number of digits; 0 for an odd count, and 0 and
// negative values unchanged.
int MainWindow::halfNumber(int value)
{
    if (value <= 0)
        return value;
    const int bits = significantBits(value);
    if (bits % 2 != 0)
        return 0;
    return value >> (bits / 2);
}

// Bezout coefficients by bounded search (or exactly, when the search finds none), square roots
// modulo p and q by one power each (valid for primes that are 3 mod 4, and checked), the four
// roots by the Chinese remainder theorem in exact arithmetic, and the first mirrored root among
// x, y, ix, iy stripped to its front half (-1 when none is mirrored).
int MainWindow::calculateRabinDeCrypt(int cryptogram, int p, int q)
{
    // Pairs (a, k) with p*a - q*k = 1. A run for one a stops once the difference is no longer
    // positive or k reaches 1000.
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
    int64_t b = -k;
    // The 32-bit difference can also reach 1 through wrap-around; such a pair is no identity, and
    // roots combined with it would be wrong. Past the search's bounds (primes above about a
    // thousand) the pair is found exactly instead.
    if (!found || int64_t(p) * a + int64_t(q) * b != 1) {
        if (q == 0)
            throw CalculationStopped(stopReason::divisionByZero);
        if (intmath::gcd(p, q) != 1)
            throw CalculationStopped(
                QStringLiteral("%1 and %2 are not coprime").arg(p).arg(q).toStdString());
        a = static_cast<int32_t>(smallestInverse(p, static_cast<int64_t>(intmath::magnitude(q))));
        b = (1 - int64_t(p) * a) / q; // exact; beyond 32 bits only for q = 1 or -1
    }
    // The identity line keeps 32-bit products and sum, like every other 32-bit line.
    const int32_t P = intmath::wrapMul(p, a);
    const int32_t Q = intmath::wrapMul(q, static_cast<int32_t>(static_cast<uint64_t>(b)));
    print(QString::number(p) + QLatin1String(" * ") + QString::number(a) + QLatin1String(" + ")
        + QString::number(q) + QLatin1String(" * ") + QString::number(b) + QLatin1String(" = ")
        + QString::number(intmath::wrapAdd(P, Q)) + QLatin1Char('\n'));

    const auto r
        = static_cast<int32_t>(calculatePower(1, cryptogram, intmath::wrapAdd(p, 1) >> 2, p));
    const auto s
        = static_cast<int32_t>(calculatePower(1, cryptogram, intmath::wrapAdd(q, 1) >> 2, q));
    // The power gives a square root only when the cryptogram is a square modulo a prime that is
    // 3 mod 4; anything else would be combined into a meaningless result.
    const auto checkRoot = [cryptogram](int64_t root, int32_t modulus) {
        if (intmath::rem64(root * root - cryptogram, modulus) != 0)
            throw CalculationStopped(QStringLiteral("no square root of %1 modulo %2 found")
                                         .arg(cryptogram)
                                         .arg(modulus)
                                         .toStdString());
    };
    checkRoot(r, p);
    checkRoot(s, q);
    print(QLatin1String("a ") + QString::number(a) + QLatin1String(" / b ") + QString::number(b)
        + QLatin1Char('\n'));
    print(QLatin1String("r ") + QString::number(r) + QLatin1String(" / s ") + QString::number(s)
        + QLatin1Char('\n'));

    // x = q*b*r + p*a*s and y = p*a*s - q*b*r exactly (a 32-bit n does not keep the products
    // from needing more), each reduced by n and lifted into range once.
    const int32_t n = intmath::wrapMul(p, q);
    const int64_t pa = int64_t(p) * a;
    const int64_t qb = int64_t(q) * b;
    int32_t x = remainderOfSum(qb, r, pa, s, n);
    int32_t y = remainderOfSum(pa, s, -qb, r, n);
    using intmath::wrapAdd, intmath::wrapSub;
    if (x < 0)
        x = wrapAdd(x, n);
    if (y < 0)
        y = wrapAdd(y, n);
    const int32_t ix = wrapSub(n, x);
    const int32_t iy = wrapSub(n, y);
    print(QLatin1String("x: ") + decimalAndBase2(x) + QLatin1Char('\n'));
    print(QLatin1String("ix: ") + decimalAndBase2(ix) + QLatin1Char('\n'));
    print(QLatin1String("y: ") + decimalAndBase2(y) + QLatin1Char('\n'));
    print(QLatin1String("iy: ") + decimalAndBase2(iy) + QLatin1Char('\n'));

    for (const int32_t root : {x, y, ix, iy}) {
        if (isMirrored(root))
            return halfNumber(root);
    }
    return -1;
}
