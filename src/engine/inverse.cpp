// SPDX-License-Identifier: GPL-3.0-or-later
// Modular inverse by the extended Euclidean algorithm, printed as a table of division steps.
#include "calculations.h"

#include "calculationstopped.h"
#include "intmath.h"
#include "numbertext.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace modcalc {

namespace {

constexpr int maxSteps = 1000;

std::string row(std::initializer_list<int> columns)
{
    std::string text;
    for (const int column : columns) {
        if (!text.empty())
            text += ',';
        numbertext::appendPiece(text, column);
    }
    text += '\n';
    return text;
}

// The number's coefficient is lifted into range once; it is not reduced further, so negative
// moduli and wrapped coefficients show as they come.
int raiseIfNegative(int coefficient, int modulus)
{
    return coefficient < 0 ? intmath::wrapAdd(coefficient, modulus) : coefficient;
}

} // namespace

int calculateInverse(Trace &trace, int number, int modulus)
{
    const int64_t divisor = gcd(number, modulus);
    if (divisor != 1) {
        // No line break: whatever comes next continues this line.
        trace.print(numbertext::concat("gcd(", number, ',', modulus, ") != 1 (", divisor, ')'));
        return 0;
    }

    trace.print(row({modulus, number, 1, 0, 0, 1, 0, 0}));

    int larger = modulus;
    int smaller = number;
    const bool exchanged = smaller > larger;
    if (exchanged)
        std::swap(larger, smaller);

    // s belongs to the larger starting value, t to the smaller one. The inverse is the number's
    // own coefficient: s when the number was the larger, t otherwise.
    int previousS = 1, previousT = 0;
    int currentS = 0, currentT = 1;
    for (int step = 1;; ++step) {
        // The previous step divided without remainder: the pair has reached (1, 0), or the
        // arguments were (0, 1). The coefficients of what is now the larger value answer.
        if (smaller == 0)
            return raiseIfNegative(exchanged ? previousS : previousT, modulus);

        const int quotient = intmath::div32(larger, smaller);
        const int remainder = intmath::rem32(larger, smaller);
        const int nextS = intmath::wrapSub(previousS, intmath::wrapMul(quotient, currentS));
        const int nextT = intmath::wrapSub(previousT, intmath::wrapMul(quotient, currentT));
        if (smaller >= remainder) {
            larger = smaller;
            smaller = remainder;
        } else {
            larger = remainder;
        }
        trace.print(row({larger, smaller, currentS, currentT, nextS, nextT, quotient, remainder}));

        if (remainder == 1)
            return raiseIfNegative(exchanged ? nextS : nextT, modulus);
        // Negative arguments can make the remainders repeat for ever; nothing was found.
        if (step == maxSteps)
            throw CalculationStopped(stopReason::noInverseInStepBound);
        previousS = currentS;
        currentS = nextS;
        previousT = currentT;
        currentT = nextT;
    }
}

} // namespace modcalc
