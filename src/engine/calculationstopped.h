// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace modcalc {

// Thrown by an operation at any depth to end the running calculation early. The press
// (press.h) catches it, and only it, prints "Error: <reason>" on a line of its own and skips the
// result line; the lines printed before it stay in the log. Anything else a calculation throws
// (std::bad_alloc, a logic error) is a fault, not a refusal, and goes past the press.
class CalculationStopped : public std::runtime_error
{
public:
    explicit CalculationStopped(const char *reason)
        : std::runtime_error(reason)
    {
    }
    explicit CalculationStopped(const std::string &reason)
        : std::runtime_error(reason)
    {
    }
};

// Every reason a calculation can stop for, fixed texts and built ones alike.
namespace stopReason {
inline constexpr const char *divisionByZero = "division by zero";
inline constexpr const char *negativeExponent = "negative exponent";
inline constexpr const char *noPrivateExponent = "no private exponent";
inline constexpr const char *noInverseInStepBound = "no inverse found in 1000 steps";

inline std::string notPrime(int number)
{
    return std::to_string(number) + " is not prime";
}
inline std::string notCoprime(int p, int q)
{
    return std::to_string(p) + " and " + std::to_string(q) + " are not coprime";
}
inline std::string noSquareRoot(int number, int modulus)
{
    return "no square root of " + std::to_string(number) + " modulo " + std::to_string(modulus)
        + " found";
}
inline std::string traceTooLong(int lines)
{
    return "trace longer than " + std::to_string(lines) + " lines";
}
inline std::string notInteger(const std::string &what)
{
    return what + " is not a 32-bit integer";
}
// field counts from 1
inline std::string fieldNotInteger(int field)
{
    return notInteger("field " + std::to_string(field));
}
// The products of keyed numbers that a result depends on, written with the numbers as keyed:
// the RSA and Rabin modulus p * q, the RSA totient (p - 1) * (q - 1), Pocklington's
// N = prime * factor + 1.
inline std::string modulusNotInteger(int p, int q)
{
    return notInteger(std::to_string(p) + " * " + std::to_string(q));
}
inline std::string totientNotInteger(int p, int q)
{
    // Appended piece by piece: g++ 12's optimiser warns (-Wrestrict) about "(" + a string.
    std::string product = "(";
    product += std::to_string(p);
    product += " - 1) * (";
    product += std::to_string(q);
    product += " - 1)";
    return notInteger(product);
}
// A Rabin modulus p * q below 0, written with the numbers as keyed.
inline std::string modulusNegative(int p, int q)
{
    return std::to_string(p) + " * " + std::to_string(q) + " is negative";
}
inline std::string pocklingtonNotInteger(int prime, int factor)
{
    return notInteger(std::to_string(prime) + " * " + std::to_string(factor) + " + 1");
}
} // namespace stopReason

} // namespace modcalc
