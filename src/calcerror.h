// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// Thrown by an operation at any depth to end the running calculation early.
// MainWindow::compute() catches it, prints "Error: <reason>" on a line of its own and skips the
// result line; the lines printed before it stay in the log.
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

namespace stopReason {
inline constexpr const char *divisionByZero = "division by zero";
inline constexpr const char *negativeExponent = "negative exponent";
inline constexpr const char *noPrivateExponent = "no private exponent";
inline constexpr const char *noInverseInStepBound = "no inverse found in 1000 steps";
} // namespace stopReason
