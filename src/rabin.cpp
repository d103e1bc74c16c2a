// SPDX-License-Identifier: GPL-3.0-or-later
// Rabin encryption with the doubled-bits redundancy, the mirror test that recognises it, and
// decryption through the four square roots.
#include "mainwindow.h"

#include "intmath.h"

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

// Bezout coefficients by bounded search, square roots modulo p and q by one power each (valid
// for primes that are 3 mod 4), the four roots by the Chinese remainder theorem, and the first
// mirrored root among x, y, ix, iy stripped to its front half (-1 when none is mirrored).
// Every product, sum and difference wraps at 32 bits.
int MainWindow::calculateRabinDeCrypt(int cryptogram, int p, int q)
{
    // Pairs (a, k) with p*a - q*k = 1. A run for one a stops once the difference is no longer
    // positive or k reaches 1000; when no a up to 999 succeeds, a ends at 1000 and k keeps the
    // value at which the run for 999 stopped.
    int32_t a = 1;
    int32_t k = 1;
    for (bool found = false; !found && a < 1000;) {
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
    const int32_t b = -k;
    const int32_t P = intmath::wrapMul(p, a);
    const int32_t Q = intmath::wrapMul(q, b);
    print(QString::number(p) + QLatin1String(" * ") + QString::number(a) + QLatin1String(" + ")
        + QString::number(q) + QLatin1String(" * ") + QString::number(b) + QLatin1String(" = ")
        + QString::number(intmath::wrapAdd(P, Q)) + QLatin1Char('\n'));

    const auto r
        = static_cast<int32_t>(calculatePower(1, cryptogram, intmath::wrapAdd(p, 1) >> 2, p));
    const auto s
        = static_cast<int32_t>(calculatePower(1, cryptogram, intmath::wrapAdd(q, 1) >> 2, q));
    print(QLatin1String("a ") + QString::number(a) + QLatin1String(" / b ") + QString::number(b)
        + QLatin1Char('\n'));
    print(QLatin1String("r ") + QString::number(r) + QLatin1String(" / s ") + QString::number(s)
        + QLatin1Char('\n'));

    using intmath::wrapAdd, intmath::wrapMul, intmath::wrapSub;
    const int32_t n = wrapMul(p, q);
    int32_t x = intmath::rem32(wrapAdd(wrapMul(Q, r), wrapMul(P, s)), n);
    int32_t y = intmath::rem32(wrapSub(wrapMul(P, s), wrapMul(Q, r)), n);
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
