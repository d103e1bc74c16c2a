// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The algorithms of the calculator, in the order the next-algorithm button steps
// through them. Everything that shows, selects or runs an algorithm reads this one table: the
// window, the command line, the tests.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "trace.h"

namespace modcalc {

// The numbers of the four input fields, in field order (fields not read are 0).
using Arguments = std::array<int, 4>;

struct Algorithm
{
    // What the calculate button shows, and how the command line names the algorithm.
    std::string_view key;
    // The captions under input fields 1 to 4; "x" marks a field the calculation does not read.
    std::array<std::string_view, 4> captions;
    // The calculation reads fields 1 to fieldsRead, field k giving argument k.
    int fieldsRead;
    // The result line is this label, the result in decimal and a line break.
    std::string_view resultLabel;
    // nullptr: the algorithm has no calculation, and calculating prints nothing.
    int64_t (*calculate)(Trace &trace, const Arguments &arguments);
    // Written into input field 1 whenever the window enters the algorithm (empty: nothing).
    std::string_view firstFieldPreset;

    bool hasCalculation() const { return calculate != nullptr; }
};

// Every algorithm, in the order the next-algorithm button steps through them; the window starts
// with the first.
std::span<const Algorithm> catalogue();

// The algorithm with exactly this key (case-sensitive), or nullptr.
const Algorithm *findAlgorithm(std::string_view key);

} // namespace modcalc
