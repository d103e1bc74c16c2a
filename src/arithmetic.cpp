// SPDX-License-Identifier: GPL-3.0-or-later
// gcd, primality and the traced modular power.
#include "mainwindow.h"

#include "intmath.h"

// Passes the window's gcd, primality and modular power calculations on to intmath, fitting the
// results to the types the window uses. Only the power also prints a line.
int64_t MainWindow::gcd(int a, int b)
{
    return static_cast<int64_t>(intmath::gcd(a, b));
}

int MainWindow::calculateIsPrime(int n)
{
    return intmath::isPrime(n) ? 1 : 0;
}

int64_t MainWindow::calculatePower(int factor, int base, int exponent, int modulus)
{
    const int64_t result = intmath::powRem(factor, base, exponent, modulus);
    // Built after the power is computed, because the line ends with the result.
    print(QString::number(factor) + QLatin1Char('*') + QString::number(base) + QLatin1String(" ^ ")
        + QString::number(exponent) + QLatin1String(" % ") + QString::number(modulus)
        + QLatin1String(" = ") + QString::number(result) + QLatin1Char('\n'));
    return result;
}
