// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Numbers as the log shows them and field texts as the calculator reads them, in plain C++: the
// same texts that Qt's QString::number and QString::toInt give (a differential test compares the
// two), so the calculations need no Qt.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numbertext {

// Base-2 digits without leading zeros, 0 as "0". A negative value shows as the 64-digit
// two's-complement pattern of its 64-bit sign extension (Qt 6 alone would print a minus sign).
std::string base2(int64_t v);

// General format with six significant digits, as QString::number(v, 'g', 6) gives it: trailing
// zeros dropped, the exponent form ("1e+06", "1.5e-05") below 1e-4 and from 1e6 on, halves
// rounded away from zero on the exact binary value (printf would round them to even), and no
// sign on zero or NaN ("nan", "inf", "-inf").
std::string general6(double v);

// The value of a field text when it is a whole number in the 32-bit range, else nothing:
// optional white space (space, tab, line feed, vertical tab, form feed, carriage return) around
// an optional "+" or "-" and at least one decimal digit. These are QString::toInt's rules in
// Qt 6, except that Qt 6 stops reading at a U+0000 and Qt 5 also takes other Unicode spaces and
// U+2212 as the minus sign; the calculator follows one rule on both. An empty text is no number.
std::optional<int32_t> parseInt32(std::string_view text);

// Concatenates text pieces and integers into one string: a trace line is built from literal
// pieces and numbers with no separator other than those inside the literals. Integers are in
// base 10 with a minus sign for negative values and nothing else: no plus sign, leading zeros,
// spaces or digit grouping.
inline void appendPiece(std::string &to, std::string_view piece)
{
    to += piece;
}
inline void appendPiece(std::string &to, char piece)
{
    to += piece;
}
template<std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void appendPiece(
    std::string &to, T number)
{
    // Straight into the line, without a string of its own per number: a table of a thousand rows
    // is mostly this.
    char digits[24];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}
template<typename... Pieces> std::string concat(const Pieces &...pieces)
{
    std::string text;
    (appendPiece(text, pieces), ...);
    return text;
}

} // namespace numbertext
