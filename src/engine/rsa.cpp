// SPDX-License-Identifier: GPL-3.0-or-later
// Textbook RSA: encryption with the public key, signature and decryption with the private
// exponent derived from p, q and the public exponent.
#include "calculations.h"

#include "calculationstopped.h"
#include "intmath.h"
#include "numbertext.h"

#include <string>

namespace modcalc {

namespace {

using numbertext::concat;

struct PrivateKey
{
    int n;
    int d;
};

// Signature and decryption share this. n and phi are the exact products of the keyed p and q: one
// that leaves 32 bits stops the calculation before any line, since a wrapped modulus would belong
// to no key that was keyed. Then the inverse prints its table (or its gcd text). Without an
// inverse there is no key, and reporting the message as signed or decrypted would be false.
PrivateKey derivePrivateKey(Trace &trace, int p, int q, int publicExponent)
{
    const int64_t n = int64_t(p) * q;
    if (!intmath::fitsInt32(n))
        throw CalculationStopped(stopReason::modulusNotInteger(p, q));
    const int64_t phi = (int64_t(p) - 1) * (int64_t(q) - 1);
    if (!intmath::fitsInt32(phi))
        throw CalculationStopped(stopReason::totientNotInteger(p, q));
    const int d = calculateInverse(trace, publicExponent, static_cast<int>(phi));
    if (d == 0)
        throw CalculationStopped(stopReason::noPrivateExponent);
    return {static_cast<int>(n), d};
}

// x^exponent reduced by modulus with the truncating remainder (the sign of x^exponent), also
// for exponents 0 and 1. A negative exponent or a zero modulus stops the calculation before the
// operation prints its line.
int64_t rsaPower(int x, int exponent, int modulus)
{
    return intmath::powRem(1, x, exponent, modulus);
}

std::string formula(int base, int exponent, int modulus, int64_t result)
{
    return concat(base, '^', exponent, " % ", modulus, " = ", result, '\n');
}

} // namespace

int64_t calculateRSACrypt(Trace &trace, int message, int exponent, int modulus)
{
    const int64_t result = rsaPower(message, exponent, modulus);
    trace.print(concat("Message ", message, " ^ ", exponent, " % ", modulus, " = ", result, '\n'));
    return result;
}

int64_t calculateRSASign(Trace &trace, int message, int p, int q, int publicExponent)
{
    const PrivateKey key = derivePrivateKey(trace, p, q, publicExponent);
    const int64_t result = rsaPower(message, key.d, key.n);
    trace.print(
        concat("Message ", message, " is signed with ", formula(message, key.d, key.n, result)));
    return result;
}

int64_t calculateRSADecrypt(Trace &trace, int cryptogram, int p, int q, int publicExponent)
{
    const PrivateKey key = derivePrivateKey(trace, p, q, publicExponent);
    const int64_t result = rsaPower(cryptogram, key.d, key.n);
    trace.print(concat("Cryptogram ", cryptogram, " is decrypted with ",
        formula(cryptogram, key.d, key.n, result)));
    return result;
}

} // namespace modcalc
