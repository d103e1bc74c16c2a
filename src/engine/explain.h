// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The explanation of a press: the method behind the trace in labelled steps, made from the same
// numbers as the calculation but never printed into the trace itself. Every face shows it on
// request (the command line's --explain, the window's explanation pane, the page). It is short:
// a long trace's explanation names its key steps only, and it costs well under a millisecond for
// any 32-bit input (bench/bench_explain.cpp measures the slowest).

#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "press.h"

namespace modcalc {

struct ExplanationStep
{
    std::string label; // what the step is: "Bezout", "Check", "Result" ...
    std::string text; // the step with its numbers, one paragraph (UTF-8)
};

using Explanation = std::vector<ExplanationStep>;

// The explanation of pressing calculate for this algorithm with these field texts; empty for an
// algorithm without a calculation (euler). Inputs the press refuses or answers oddly are
// explained too: what the program did and why (an unreadable field, an error line, Inverse: 0).
Explanation explain(const Algorithm &algorithm, const FieldTexts &fields);

// The algorithm found by key; throws std::invalid_argument for a key that is no algorithm's.
Explanation explain(std::string_view key, const FieldTexts &fields);

// The steps as text, one "label: text" line each (nothing for an empty explanation).
std::string explanationText(const Explanation &explanation);

} // namespace modcalc
