// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The saved session: a plain-text document a person can read without the calculator. A title
// line with the date, then each press under a header that names its time, algorithm and inputs,
// followed by its lines exactly as the log shows them; text that no press printed goes in as it
// is, without a header. A press of another day than the title's has its date in its header; an
// empty line parts each press from what comes before and after it; where the program was started
// again and went on with the session, a line says so. The desktop window's save and the page's
// Save button both write it.
//
//   modcalc session of 2026-12-17
//
//   ── 2026-12-16 21:20:03  inverse  Number 7, Euler 40 ──
//   40,7,1,0,0,1,0,0
//   ...
//   Inverse: 23
//
//   --- modcalc started again at 2026-12-17 09:12:05 ---
//
//   ── 09:12:30  gcd  a 12, b 18 ──
//   6

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "press.h"

namespace modcalc {

// A local date and time as the records write them.
struct LocalTime
{
    std::string date; // "YYYY-MM-DD"
    std::string time; // "HH:MM:SS"
};

// One field a press read: the caption under it and its text as typed.
struct SessionField
{
    std::string caption;
    std::string text;
};

// One press of calculate as the log recorded it.
struct SessionPress
{
    std::string date; // local date, "YYYY-MM-DD"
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

// Where the program was started again and went on with the session: the presses and text after
// it are that run's.
struct SessionRestart
{
    LocalTime started;
};

using SessionEntry = std::variant<SessionPress, SessionText, SessionRestart>;

// The header line of a press, without its line break: "── 21:20:03  inverse  Number 7, Euler 40
// ──". An empty field shows as "(empty)"; line breaks in a field's text show as spaces. With
// titleDate, a press of another day has its date before its time: "── 2026-12-16 21:20:03 …".
std::string sessionPressHeader(const SessionPress &press, std::string_view titleDate = {});
// The line that marks a restart, without its line break: "--- modcalc started again at
// 2026-12-17 09:12:05 ---".
std::string sessionRestartLine(const SessionRestart &restart);

// The document written a piece at a time, as it is read, so that a long session is never held
// whole: the title, then each entry's part in order. The parts keep what the reading has passed
// (the entry before, a restart not yet followed by anything) to part them right.
class SessionDocumentWriter
{
public:
    // A document titled with date, or one without a title (date empty): the entries alone.
    explicit SessionDocumentWriter(std::string_view date);
    // "modcalc session of <date>" and the empty line after it; empty without a title.
    std::string title() const;
    // The entry's part: a press's header and lines, or the text, each ending with a line break,
    // and an empty line before a press or a restart's line, and before whatever follows them. A
    // restart's line waits for the entry after it: one followed by nothing (or by another
    // restart) is left out, as nothing was done in that run.
    std::string part(const SessionEntry &entry);

private:
    enum class Last {
        Nothing,
        Text,
        Block, // a press, or a restart's line
    };
    std::string separated(Last next);

    std::string m_date;
    Last m_last = Last::Nothing;
    std::optional<SessionRestart> m_restart;
};

// The whole document: the writer's title, then every entry's part.
std::string sessionDocument(std::string_view date, std::span<const SessionEntry> entries);

// A press in one short line, for a list of presses: "inverse 7, 40 → 23", "gcd 12, 18 → 6",
// "power 1, 3, -2, 7 → Error"; "euler" for a press that calculated nothing.
std::string sessionPressSummary(const SessionPress &press);

} // namespace modcalc
