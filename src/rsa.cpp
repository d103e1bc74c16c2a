// SPDX-License-Identifier: GPL-3.0-or-later
// Textbook RSA: encryption with the public key, signature and decryption with the private
// exponent derived from p, q and the public exponent.
#include "mainwindow.h"

#include "calcerror.h"
#include "intmath.h"

namespace {

struct PrivateKey
{
    int n;
    int d;
};

// Signature and decryption share this: n and phi wrap like every 32-bit product, and the
// inverse prints its table (or its gcd text) before anything else. Without an inverse there is
// no key, and reporting the message as signed or decrypted would be false.
PrivateKey derivePrivateKey(MainWindow &window, int p, int q, int publicExponent)
{
    const int n = intmath::wrapMul(p, q);
    const int phi = intmath::wrapMul(intmath::wrapSub(p, 1), intmath::wrapSub(q, 1));
    const int d = window.calculateInverse(publicExponent, phi);
    if (d == 0)
        throw CalculationStopped(stopReason::noPrivateExponent);
    return {n, d};
}

// x^exponent reduced by modulus with the truncating remainder (the sign of x^exponent), also
// for exponents 0 and 1. A negative exponent or a zero modulus stops the calculation before the
// operation prints its line.
int64_t rsaPower(int x, int exponent, int modulus)
{
    return intmath::powRem(1, x, exponent, modulus);
}

QString formula(int base, int exponent, int modulus, int64_t result)
{
    return QString::number(base) + QLatin1Char('^') + QString::number(exponent)
        + QStringLiteral(" % ") + QString::number(modulus) + QStringLiteral(" = ")
        + QString::number(result) + QLatin1Char('\n');
}

} // namespace

int64_t MainWindow::calculateRSACrypt(int message, int exponent, int modulus)
{
    const int64_t result = rsaPower(message, exponent, modulus);
    print(QStringLiteral("Message ") + QString::number(message) + QStringLiteral(" ^ ")
        + QString::number(exponent) + QStringLiteral(" % ") + QString::number(modulus)
        + QStringLiteral(" = ") + QString::number(result) + QLatin1Char('\n'));
    return result;
}

int64_t MainWindow::calculateRSASign(int message, int p, int q, int publicExponent)
{
    const PrivateKey key = derivePrivateKey(*this, p, q, publicExponent);
    const int64_t result = rsaPower(message, key.d, key.n);
    print(QStringLiteral("Message ") + QString::number(message) + QStringLiteral(" is signed with ")
        + formula(message, key.d, key.n, result));
    return result;
}

int64_t MainWindow::calculateRSADecrypt(int cryptogram, int p, int q, int publicExponent)
{
    const PrivateKey key = derivePrivateKey(*this, p, q, publicExponent);
    const int64_t result = rsaPower(cryptogram, key.d, key.n);
    print(QStringLiteral("Cryptogram ") + QString::number(cryptogram)
        + QStringLiteral(" is decrypted with ") + formula(cryptogram, key.d, key.n, result));
    return result;
}
