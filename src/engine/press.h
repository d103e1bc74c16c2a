// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One press of the calculate button, without the window: read the fields the algorithm reads,
// run its calculation and print the result line or the "Error: ..." line. The window, the
// command line and the tests all press through here, so they print the same lines.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "trace.h"

namespace modcalc {

// The log receives at most this many trace lines of a press. A calculation that has more goes on
// without printing them, as long as all its lines would come to no more than traceWorkFactor
// times the bound: then the line traceBoundNote() ends its trace and the result line follows.
// Beyond that it is stopped with "Error: trace longer than <bound> lines". Each trace line stands
// for a bounded piece of work (one power at most), so the factor bounds the time of a press.
inline constexpr int maxTraceLines = 100000;
inline constexpr int traceWorkFactor = 10;

// The line in place of the trace lines past the bound (ending in "\n").
std::string traceBoundNote(int bound, int64_t leftOut);

// The texts of input fields 1 to 4, as typed (UTF-8).
using FieldTexts = std::array<std::string, 4>;

enum class PressEnd {
    Result, // the last line is the result line
    Error, // the last line is an "Error: ..." line
    NoCalculation, // the algorithm has none (euler): nothing was printed
};

struct PressOptions
{
    // Lower bounds keep runaway calculations cheap in tests and fuzzing.
    int traceLineLimit = maxTraceLines;
    // Whether the log that receives the lines ends inside a line (text typed into the log, say):
    // an error line then starts on a line of its own.
    bool logEndsMidLine = false;
};

// Prints the press's lines to the log, piece by piece as the calculation goes, exactly as the
// window's log receives them. Fields the algorithm reads: an empty text counts as 0; any other
// text that is not a 32-bit integer (numbertext::parseInt32) stops the press before the
// calculation with "Error: field K is not a 32-bit integer". A calculation that stops early
// leaves its lines so far, then the "Error: <reason>" line.
PressEnd press(const Algorithm &algorithm, const FieldTexts &fields, Trace &log,
    const PressOptions &options = {});

struct PressOutput
{
    std::string text; // every line the log receives, starting from an empty log
    PressEnd end;
};

// press() into a string, the algorithm found by key. Throws std::invalid_argument for a key that
// is no algorithm's (findAlgorithm() tells beforehand).
PressOutput pressText(
    std::string_view key, const FieldTexts &fields, const PressOptions &options = {});

} // namespace modcalc
