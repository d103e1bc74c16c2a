// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace modcalc {

// Where a calculation writes its working: the window's log, standard output, a string. A
// calculation hands over each piece of text in one call, exactly as it is to appear; nearly every
// piece is one line ending in "\n", but the inverse's gcd text has no line break, so whatever
// comes next continues its line.
class Trace
{
public:
    virtual ~Trace() = default;
    virtual void print(std::string_view text) = 0;
};

} // namespace modcalc
