// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The saved session: a plain-text document a person can read without the calculator. A title
// line with the date, then each press under a header that names its time, algorithm and inputs,
// followed by its lines exactly as the log shows them; text that no press printed goes in as it
// is, without a header. The desktop window's save and the page's Save button both write it.
//
//   modcalc session of 2026-12-16
//
//   ── 21:20:03  inverse  Number 7, Euler 40 ──
//   40,7,1,0,0,1,0,0
//   ...
//   Inverse: 23

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "press.h"

namespace modcalc {

// One field a press read: the caption under it and its text as typed.
struct SessionField
{
    std::string caption;
    std::string text;
};

// One press of calculate as the log recorded it.
struct SessionPress
{
    std::string time; // local time, "HH:MM:SS"
    std::string key; // the algorithm's key
    std::vector<SessionField> fields; // the fields it read, in field order
    std::string lines; // what it printed, exactly as the log shows it
    PressEnd end = PressEnd::Result;
};

// Lines in the log that no press printed (text typed into the log, a notice).
struct SessionText
{
    std::string lines;
};

using SessionEntry = std::variant<SessionPress, SessionText>;

// The header line of a press, without its line break: "── 21:20:03  inverse  Number 7, Euler 40
// ──". An empty field shows as "(empty)"; line breaks in a field's text show as spaces.
std::string sessionPressHeader(const SessionPress &press);

// The whole document: "modcalc session of <date>", an empty line, then the entries in order.
// Every entry's lines start on a line of their own, and the document ends with a line break.
std::string sessionDocument(std::string_view date, std::span<const SessionEntry> entries);
// The document a piece at a time, for one written as it is read: its title with the empty line
// after it, and one entry's part (a press's header and lines, or the text, with a line break at
// its end). sessionDocument() is the title followed by every entry's part.
std::string sessionDocumentTitle(std::string_view date);
std::string sessionEntryText(const SessionEntry &entry);

// A press in one short line, for a list of presses: "inverse 7, 40 → 23", "gcd 12, 18 → 6",
// "power 1, 3, -2, 7 → Error"; "euler" for a press that calculated nothing.
std::string sessionPressSummary(const SessionPress &press);

} // namespace modcalc
