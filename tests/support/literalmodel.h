// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A second, deliberately naive implementation of every calculation, used as the reference the
// real window is compared against. It runs the slow loops exactly as the calculations are meant
// to be understood (repeated multiplication, trial division by every candidate, scanning every
// possible divisor, the step-by-step inverse table, the bounded Bezout search ...), so it is only
// usable for small inputs. It shares no code with src/: its integer helpers are its own.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The whole log text that one press of calculate writes to an empty log for the algorithm with
// this key, with fields[k] as the value of input field k + 1 (fields that the algorithm does not
// read are ignored): the trace lines and the result line, or the lines printed before an early
// stop and the "Error: ..." line. "euler" writes nothing; a key the model does not know is a
// fatal error.
QString literalLog(const QString &key, const std::array<int, 4> &fields);

// The keys the model knows, written out here on their own, in the order of the next-algorithm
// button.
QStringList literalKeys();

namespace literal {

// 32-bit two's-complement wrap-around, computed on the unsigned pattern (never signed overflow).
constexpr int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

} // namespace literal
