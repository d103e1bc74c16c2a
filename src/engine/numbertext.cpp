// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace numbertext {

std::string base2(int64_t v)
{
    uint64_t bits = static_cast<uint64_t>(v);
    if (bits == 0)
        return "0";
    std::string digits;
    for (; bits != 0; bits >>= 1)
        digits.insert(digits.begin(), (bits & 1) ? '1' : '0');
    return digits;
}

std::string general6(double v)
{
    constexpr int precision = 6;
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    if (v == 0)
        return "0";

    // Every significant digit of the exact binary value (a double has at most 767), so that the
    // rounding below sees the true digit after the sixth rather than an already rounded one.
    std::array<char, 800> exact {};
#if defined(__cpp_lib_to_chars)
    const auto written = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(v),
        std::chars_format::scientific, 767);
    const std::string_view scientific(exact.data(), size_t(written.ptr - exact.data()));
#else
    // The libc++ of emscripten's toolchain (the web build) has no floating-point to_chars; its
    // printf gives the same exact digits, and that build never leaves the C locale, so the
    // decimal point is the one character after the first digit.
    const int length = std::snprintf(exact.data(), exact.size(), "%.767e", std::fabs(v));
    const std::string_view scientific(exact.data(), size_t(std::max(length, 0)));
#endif
    const size_t e = scientific.find('e');
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
        scientific.data() + scientific.size(), exponent);

    std::string digits; // d.ddddd without the point
    digits += scientific[0];
    digits += scientific.substr(2, precision - 1);
    if (scientific[2 + precision - 1] >= '5') {
        int i = precision - 1;
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++digits[size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = v < 0 ? "-" : "";
    if (exponent < -4 || exponent >= precision) {
        text += digits[0];
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        text += digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        text += digits.substr(0, size_t(exponent) + 1) + '.' + digits.substr(size_t(exponent) + 1);
    }
    return text;
}

std::optional<int32_t> parseInt32(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t first = 0;
    size_t end = text.size();
    while (first < end && isSpace(text[first]))
        ++first;
    while (end > first && isSpace(text[end - 1]))
        --end;
    bool negative = false;
    if (first < end && (text[first] == '+' || text[first] == '-'))
        negative = text[first++] == '-';
    if (first == end)
        return std::nullopt;
    int64_t magnitude = 0;
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (size_t i = first; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    if (!negative && magnitude == limit)
        return std::nullopt;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

} // namespace numbertext
