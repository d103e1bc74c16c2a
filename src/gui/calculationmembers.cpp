// SPDX-License-Identifier: GPL-3.0-or-later
// The calculations as members of the window, printing to its log: the names the calculator's
// operations have always had, kept so that each can still be called on its own, as the tests do.
#include "mainwindow.h"

#include "calculations.h"
#include "logtrace.h"

// Forwards the window's calculation members to the engine, so no arithmetic happens here. Where
// the engine function takes a Trace, the member builds a LogTrace on this window for the length of
// the call; gcd, calculateIsPrime and halfNumber need none. Yes-or-no answers come back as 1 or 0.
// No member catches anything, so a CalculationStopped thrown by the engine reaches the caller.
int64_t MainWindow::gcd(int a, int b)
{
    return modcalc::gcd(a, b);
}

int MainWindow::calculateIsPrime(int n)
{
    return modcalc::isPrime(n) ? 1 : 0;
}

int64_t MainWindow::calculatePower(int factor, int base, int exponent, int modulus)
{
    LogTrace log(*this);
    return modcalc::calculatePower(log, factor, base, exponent, modulus);
}

int MainWindow::calculateOrder(int element, int modulus, int euler)
{
    LogTrace log(*this);
    return modcalc::calculateOrder(log, element, modulus, euler);
}

int MainWindow::calculatePrimitivElement(int euler, int modulus)
{
    LogTrace log(*this);
    return modcalc::calculatePrimitivElement(log, euler, modulus);
}

int MainWindow::calculateInverse(int number, int modulus)
{
    LogTrace log(*this);
    return modcalc::calculateInverse(log, number, modulus);
}

int64_t MainWindow::calculateRSACrypt(int message, int exponent, int modulus)
{
    LogTrace log(*this);
    return modcalc::calculateRSACrypt(log, message, exponent, modulus);
}

// The inverse prints its working before the signature line. With p = 3, q = 11 and public exponent
// 7, n is 33, phi is 20 and d is 3 (7 * 3 = 21), so message 4 gives 64 % 33 = 31.
int64_t MainWindow::calculateRSASign(int message, int p, int q, int publicExponent)
{
    LogTrace log(*this);
    return modcalc::calculateRSASign(log, message, p, q, publicExponent);
}

int64_t MainWindow::calculateRSADecrypt(int cryptogram, int p, int q, int publicExponent)
{
    LogTrace log(*this);
    return modcalc::calculateRSADecrypt(log, cryptogram, p, q, publicExponent);
}

int MainWindow::calculatePocklington(int prime, int factor)
{
    LogTrace log(*this);
    return modcalc::calculatePocklington(log, prime, factor) ? 1 : 0;
}

int MainWindow::PocklingtonFirstTest(int prime, int factor)
{
    LogTrace log(*this);
    return modcalc::pocklingtonFirstTest(log, prime, factor) ? 1 : 0;
}

int MainWindow::PocklingtonSecondTest(int prime, int factor)
{
    LogTrace log(*this);
    return modcalc::pocklingtonSecondTest(log, prime, factor) ? 1 : 0;
}

int MainWindow::PocklingtonThirdTest(int prime, int factor)
{
    LogTrace log(*this);
    return modcalc::pocklingtonThirdTest(log, prime, factor) ? 1 : 0;
}

// Message 5 (101) is doubled to 45 (101101); with modulus 77 the result is 2025 % 77 = 23.
int MainWindow::calculateRabinCrypt(int message, int modulus)
{
    LogTrace log(*this);
    return modcalc::calculateRabinCrypt(log, message, modulus);
}

int MainWindow::isMirrored(int value)
{
    LogTrace log(*this);
    return modcalc::isMirrored(log, value) ? 1 : 0;
}

int MainWindow::halfNumber(int value)
{
    return modcalc::halfNumber(value);
}

// Undoes the doubling: 23 with 7 and 11 gives x = 67, rejected for its seven bits, then y = 45,
// whose front half 5 is returned. -1 means that no root is mirrored.
int MainWindow::calculateRabinDeCrypt(int cryptogram, int p, int q)
{
    LogTrace log(*this);
    return modcalc::calculateRabinDeCrypt(log, cryptogram, p, q);
}
