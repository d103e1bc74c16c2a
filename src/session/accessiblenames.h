// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader says for each control, on every face: the one table the desktop's
// widgets and the page's elements are named from (the page reads it through the module), and
// what a press is announced as.

#include <span>
#include <string>
#include <string_view>

#include "sessiondocument.h"

namespace modcalc {

// A control named by the form's object name (the page's element id).
struct ControlName
{
    std::string_view id; // "clearButton"
    std::string_view name; // "Clear"
    std::string_view description; // what it does
};

// The controls whose texts say little ("c", ">", "n"), the log, the history and the list of
// algorithms. The digits are named by their digit.
std::span<const ControlName> controlNames();

// The calculate button's name: "Calculate inverse".
std::string calculateName(std::string_view key);
// A field's name: its caption, or "Field 3, not used" for a field the algorithm does not read
// (caption "x"); number counts from 1.
std::string fieldName(int number, std::string_view caption);

// What a press is announced as: what it calculated, then its last line: "gcd of 3 and 101: 1",
// "power of 1, 3, -2 and 7: Error: negative exponent"; a press that read no field: "euler: 4";
// lastLine empty (it printed nothing): the algorithm alone.
std::string pressAnnouncement(const SessionPress &press, std::string_view lastLine);

} // namespace modcalc
