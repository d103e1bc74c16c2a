// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calculations, one source file per family. Each writes its working to a Trace as it goes
// and returns its result; the caller prints the result line (press.h). They take and give the
// calculator's 32-bit numbers, wrap and take remainders through intmath.h, and stop a
// calculation early by throwing CalculationStopped (calculationstopped.h). A calculation that calls
// another (signature calls the inverse) writes the other's lines at the point of the call.

#include <cstdint>

#include "trace.h"

namespace modcalc {

// Elementary arithmetic (arithmetic.cpp)
int64_t gcd(int a, int b);
bool isPrime(int n);
int64_t calculatePower(Trace &trace, int factor, int base, int exponent, int modulus);

// Multiplicative order and primitive element (order.cpp)
int calculateOrder(Trace &trace, int element, int modulus, int euler);
int calculatePrimitivElement(Trace &trace, int euler, int modulus);

// Modular inverse (inverse.cpp)
int calculateInverse(Trace &trace, int number, int modulus);

// RSA (rsa.cpp)
int64_t calculateRSACrypt(Trace &trace, int message, int exponent, int modulus);
int64_t calculateRSASign(Trace &trace, int message, int p, int q, int publicExponent);
int64_t calculateRSADecrypt(Trace &trace, int cryptogram, int p, int q, int publicExponent);

// Pocklington's primality certificate (pocklington.cpp)
bool calculatePocklington(Trace &trace, int prime, int factor);
bool pocklingtonFirstTest(Trace &trace, int prime, int factor);
bool pocklingtonSecondTest(Trace &trace, int prime, int factor);
bool pocklingtonThirdTest(Trace &trace, int prime, int factor);

// Rabin cryptosystem (rabin.cpp)
int calculateRabinCrypt(Trace &trace, int message, int modulus);
bool isMirrored(Trace &trace, int value);
int halfNumber(int value);
int calculateRabinDeCrypt(Trace &trace, int cryptogram, int p, int q);

} // namespace modcalc
